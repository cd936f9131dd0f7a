#!/usr/bin/env bash
# The whole window on every screen, under a window manager (openbox) that frames it and a panel
# that reserves the screen's bottom, as a laptop's does. On each screen, at the desktop's scale
# (Xft.dpi), both windows open with their frame, title bar included, inside the work area and
# centred in it; where the window at that scale would not fit, it opens smaller with its layout's
# proportions; where it fits, it keeps its size at that scale, and an ordinary screen at 96 dpi
# shows it exactly as designed.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 170
rig_require openbox wmctrl xrdb trayer

ABOUT_TITLE='حول البرنامج'

# Sets AREA_X, AREA_Y, AREA_W, AREA_H to the work area the window manager gives programs.
work_area() {
    local area
    area=$(timeout 5 xprop -root _NET_WORKAREA 2>/dev/null) || return 1
    [[ $area =~ =\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+) ]] || return 1
    AREA_X=${BASH_REMATCH[1]} AREA_Y=${BASH_REMATCH[2]} AREA_W=${BASH_REMATCH[3]} AREA_H=${BASH_REMATCH[4]}
}

# Sets FRAME_L, FRAME_T, FRAME_R, FRAME_B (the frame's outer edges on the screen) and the client's
# WIN_W, WIN_H of window $1.
frame_of() {
    local extents
    window_geometry "$1"
    extents=$(timeout 5 xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)
    [[ $extents =~ =\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+) ]] || return 1
    FRAME_L=$((WIN_X - BASH_REMATCH[1])) FRAME_R=$((WIN_X + WIN_W + BASH_REMATCH[2]))
    FRAME_T=$((WIN_Y - BASH_REMATCH[3])) FRAME_B=$((WIN_Y + WIN_H + BASH_REMATCH[4]))
}

# Whether window $1's frame lies inside the work area, centred in it to a pixel or two of the
# desktop's scale (TOLERANCE device pixels: a window is placed in whole logical pixels).
placed_well() {
    frame_of "$1" || return 1
    ((FRAME_L >= AREA_X && FRAME_T >= AREA_Y && FRAME_R <= AREA_X + AREA_W && FRAME_B <= AREA_Y + AREA_H)) ||
        return 1
    local dx=$((FRAME_L - AREA_X - (AREA_X + AREA_W - FRAME_R))) dy=$((FRAME_T - AREA_Y - (AREA_Y + AREA_H - FRAME_B)))
    ((dx >= -TOLERANCE && dx <= TOLERANCE && dy >= -TOLERANCE && dy <= TOLERANCE))
}

# expect_window ID NAME DESIGN_W DESIGN_H SCALE ROW: placed well, and its client is the design
# size at the scale, or smaller in the same proportions where that would not fit.
expect_window() {
    local id=$1 name=$2 design_w=$3 design_h=$4 scale=$5 row=$6
    poll 10 placed_well "$id" ||
        fail "$row: the $name's frame spans $FRAME_L,$FRAME_T to $FRAME_R,$FRAME_B; the work area $AREA_X,$AREA_Y ${AREA_W}x$AREA_H"
    local at_scale_w at_scale_h
    at_scale_w=$(awk -v d="$design_w" -v s="$scale" 'BEGIN { printf "%d", d * s + 0.5 }')
    at_scale_h=$(awk -v d="$design_h" -v s="$scale" 'BEGIN { printf "%d", d * s + 0.5 }')
    # Within a pixel or two of rounding at the desktop's scale, or smaller with the same shape.
    if ((WIN_W < at_scale_w - 2 || WIN_H < at_scale_h - 2)); then
        local fits_w=$((FRAME_R - FRAME_L - WIN_W + at_scale_w <= AREA_W)) fits_h=$((FRAME_B - FRAME_T - WIN_H + at_scale_h <= AREA_H))
        ((fits_w && fits_h)) && fail "$row: the $name is ${WIN_W}x$WIN_H, smaller than ${at_scale_w}x$at_scale_h, though that fits"
        local shape
        shape=$(awk -v w="$WIN_W" -v h="$WIN_H" -v dw="$design_w" -v dh="$design_h" \
            'BEGIN { r = (w / h) / (dw / dh); print (r > 0.98 && r < 1.02) }')
        ((shape)) || fail "$row: the $name shrank to ${WIN_W}x$WIN_H, out of the proportions of ${design_w}x$design_h"
    elif ((WIN_W > at_scale_w + 2 || WIN_H > at_scale_h + 2)); then
        fail "$row: the $name is ${WIN_W}x$WIN_H, larger than ${at_scale_w}x$at_scale_h"
    fi
    note "$row: the $name ${WIN_W}x$WIN_H, frame $FRAME_L,$FRAME_T to $FRAME_R,$FRAME_B in $AREA_X,$AREA_Y ${AREA_W}x$AREA_H"
}

no_audio_server
# row                screen       dpi  panel
ROWS="
ordinary-96          1920x1080    96   no
vga-96               640x480      96   no
netbook-120-panel    1024x600     120  yes
laptop-144-panel     1366x768     144  yes
laptop-192-panel     1366x768     192  yes
svga-96              800x600      96   no
full-hd-192-panel    1920x1080    192  yes
"
while read -r row screen dpi panel; do
    [[ -n $row ]] || continue
    start_xvfb "${screen}x24"
    XVFB_PID=${RIG_PIDS[-1]}
    echo "Xft.dpi: $dpi" | xrdb -merge || fail "xrdb cannot set the screen's dpi"
    rig_spawn openbox --sm-disable >"$RIG_TMP/openbox.log" 2>&1
    OPENBOX_PID=$RIG_PID
    wm_answers() { timeout 5 wmctrl -m >/dev/null 2>&1; }
    wait_for 10 "openbox to manage the screen" wm_answers
    if [[ $panel == yes ]]; then
        rig_spawn trayer --edge bottom --height 40 --widthtype percent --width 100 --SetDockType true \
            --SetPartialStrut true >"$RIG_TMP/trayer.log" 2>&1
        PANEL_PID=$RIG_PID
        panel_reserved() { work_area && ((AREA_H == ${screen#*x} - 40)); }
        # A sanitized run on a busy machine has seen the panel take more than 10 s to map.
        wait_for 30 "the panel's strut in the work area" panel_reserved
    else
        PANEL_PID=
        wait_for 10 "the work area" work_area
    fi
    scale=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
    TOLERANCE=$(awk -v s="$scale" 'BEGIN { t = 2 * s; printf "%d", (t == int(t) ? t : int(t) + 1) + 1 }')
    start_program
    expect_window "$WIN" "main window" "$MAIN_W" "$MAIN_H" "$scale" "$row"
    [[ $row != ordinary-96 ]] || ((WIN_W == MAIN_W && WIN_H == MAIN_H)) ||
        fail "$row: the main window is ${WIN_W}x$WIN_H, not ${MAIN_W}x$MAIN_H as designed"
    screenshot "$row-main"
    # The About button, found at the scale the window opened at.
    control_centre 'نبذة'
    click_at "$(awk -v x="$X" -v w="$WIN_W" -v d="$MAIN_W" 'BEGIN { printf "%d", x * w / d }')" \
        "$(awk -v y="$Y" -v h="$WIN_H" -v d="$MAIN_H" 'BEGIN { printf "%d", y * h / d }')"
    find_window "$ABOUT_TITLE"
    expect_window "$FOUND" "About window" "$ABOUT_W" "$ABOUT_H" "$scale" "$row"
    screenshot "$row-about"
    stop_program
    kill -TERM ${PANEL_PID:+"$PANEL_PID"} "$OPENBOX_PID" "$XVFB_PID" 2>/dev/null
    unset DISPLAY
done <<<"$ROWS"
note "passed"
