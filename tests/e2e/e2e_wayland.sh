#!/usr/bin/env bash
# The program on a Wayland desktop (weston's headless backend), with no X server at all: Qt picks
# its Wayland plugin by itself and the main window shows natively at its size with its skin, pixel
# for pixel as on X11 (where, with WAYLAND_DISPLAY naming no compositor, Qt falls back to X11).
# Then the desktop's notification area comes after the program, as a panel that starts late or an
# extension switched on later does: a StatusNotifierWatcher on the session bus. The program's item
# registers with it, with the portrait at the six sizes the window carries and the tip, and again
# after the watcher restarts. The program runs on through it all.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 90


# The H key, where the focus starts, with its ring and a margin.
control_rect H
FOCUS_RING="rectangle $((CONTROL_X - 4)),$((CONTROL_Y - 4)) $((CONTROL_X + CONTROL_W + 4)),$((CONTROL_Y + CONTROL_H + 4))"

# The reference: the client area on X11, reached through Qt's fallback.
start_xvfb
unset QT_QPA_PLATFORM
export WAYLAND_DISPLAY=wayland-nobody
start_program
((WIN_W == MAIN_W && WIN_H == MAIN_H)) || fail "on X11 the client area is $WIN_W x $WIN_H, not $MAIN_W x $MAIN_H"
screenshot x11
REFERENCE=$RIG_TMP/x11-client.png
convert "$SHOT" -crop "$(client_region 0 0 "$MAIN_W" "$MAIN_H")" +repage -fill black -draw "$FOCUS_RING" "$REFERENCE" ||
    fail "cannot crop $SHOT"
stop_program
# No X server from here on: whatever shows, shows through Wayland.
unset DISPLAY

start_session_bus
start_weston 1024x768
PROGRAM_LOG=$RIG_TMP/program-wayland.log
(cd "$RIG_BUILD" && exec ./tarbalun) >"$PROGRAM_LOG" 2>&1 &
PID=$!
rig_track "$PID"

# The window is what differs from the background. Qt draws its own title bar above the client
# area and a border of equal width at the other three sides.
window_shown() {
    program_alive || fail "the program ended at start on Wayland: $(tail -n 5 "$PROGRAM_LOG")"
    wayland_screenshot wayland || return 1
    BOX=$(convert "$SHOT" -bordercolor "$WESTON_BACKGROUND" -border 1 -trim -format '%wx%h%O' info: 2>&1)
    [[ $BOX =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    local width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]} x=$((BASH_REMATCH[3] - 1)) y=$((BASH_REMATCH[4] - 1))
    local border=$(((width - MAIN_W) / 2))
    ((width >= MAIN_W && height >= MAIN_H)) || return 1
    CLIENT=${MAIN_W}x$MAIN_H+$((x + border))+$((y + height - border - MAIN_H))
    # The reference lies at the origin: only the screenshot is cropped. Without input the Wayland
    # window never has the focus, so the focus ring on the H key is left out of both.
    DIFF=$(convert "$SHOT" -crop "$CLIENT" +repage "$REFERENCE" -fill black -draw "$FOCUS_RING" \
        -metric RMSE -compare -format '%[distortion]' info: 2>&1)
    [[ $DIFF =~ ^[0-9.e+-]+$ ]] && below "$DIFF" 0.002
}
poll 20 window_shown || fail "the window does not show on Wayland as on X11 (window $BOX, client area difference ${DIFF:-none}); $SHOT"
note "window $BOX, its client area $CLIENT matches the X11 one (difference $DIFF)"

start_status_notifier_watcher
expect_item "after the program" 1
stop_status_notifier_watcher
start_status_notifier_watcher
expect_item "again after it restarted" 2

program_alive || fail "the program ended while the notification area came and went"
! grep -q '^tarbalun: ' "$PROGRAM_LOG" || fail "the program reported errors: $(grep '^tarbalun: ' "$PROGRAM_LOG")"
stop_program
note "passed"
