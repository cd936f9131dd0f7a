#!/usr/bin/env bash
# The program on a screen of twice the density (Qt scale factor 2): both windows twice their size
# in device pixels, and the About window's portrait drawn from its 2× bitmap, not a pixel-doubled
# copy of the 1× one.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 120

ASSETS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../assets" && pwd)
ABOUT_TITLE='حول البرنامج'

start_xvfb 2048x1536x24
no_audio_server
export QT_SCALE_FACTOR=2
start_program
((WIN_W == 2 * MAIN_W && WIN_H == 2 * MAIN_H)) ||
    fail "at scale 2 the main window is $WIN_W x $WIN_H, not $((2 * MAIN_W)) x $((2 * MAIN_H))"
screenshot main-2x
MAIN_SHOT=$SHOT

# The About button, in device pixels.
control_centre 'نبذة'
click_at $((2 * X)) $((2 * Y))
find_window "$ABOUT_TITLE"
ABOUT=$FOUND
# The window moves to its place once it knows its frame, and paints after it shows: the portrait
# is read from where the window holds still, from the first screenshot that shows it.
window_settles "$ABOUT"
((WIN_W == 2 * ABOUT_W && WIN_H == 2 * ABOUT_H)) ||
    fail "at scale 2 the About window is $WIN_W x $WIN_H, not $((2 * ABOUT_W)) x $((2 * ABOUT_H))"

# The portrait's picture starts inside the box's 2-pixel border, at 10,10, in device pixels 20,20. The
# box's inside is 149 pixels high, so the picture's last rows are cut: compare the top 296 rows
# of its 300.
control_rect 'صورة المبرمج'
convert "$ASSETS/portrait@2x.png" -crop 200x296+0+0 +repage "$RIG_TMP/sharp.png"
convert "$ASSETS/portrait.png" -scale 200% -crop 200x296+0+0 +repage "$RIG_TMP/doubled.png"
portrait_shown() {
    screenshot about-2x
    convert "$SHOT" -crop "$(client_region $((2 * (CONTROL_X + 2))) $((2 * (CONTROL_Y + 2))) 200 296)" \
        +repage "$RIG_TMP/shown.png"
    difference "$RIG_TMP/sharp.png" "$RIG_TMP/shown.png" 200x296+0+0
    to_2x=$DIFF
    below "$to_2x" 0.01
}
poll 10 portrait_shown
difference "$RIG_TMP/doubled.png" "$RIG_TMP/shown.png" 200x296+0+0
to_doubled=$DIFF
note "portrait against portrait@2x.png: $to_2x; against the doubled 1× portrait: $to_doubled"
below "$to_2x" 0.01 || fail "the portrait is not the 2× bitmap (difference $to_2x); $SHOT"
above "$to_doubled" 0.02 || fail "the portrait looks pixel-doubled (difference $to_doubled); $SHOT"
note "passed; $MAIN_SHOT, $SHOT"
