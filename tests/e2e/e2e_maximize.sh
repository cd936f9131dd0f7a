#!/usr/bin/env bash
# Neither window can be maximized, even under a window manager that carries out a maximize request
# the window's hints withhold (openbox does, for the _NET_WM_STATE message a pager, a shortcut tool
# or wmctrl sends): the window stays at its size and is not left maximized. Both stay resizable.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 60

ABOUT_TITLE='حول البرنامج'

start_xvfb 1024x768x24
rig_require openbox wmctrl
rig_spawn openbox --sm-disable >"$RIG_TMP/openbox.log" 2>&1
wm_answers() { timeout 5 wmctrl -m >/dev/null 2>&1; }
wait_for 10 "openbox to manage the screen" wm_answers
start_program

state() { timeout 5 xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
sized() {
    window_geometry "$1"
    [[ ${WIN_W}x${WIN_H} == "$2" ]]
}
not_maximized_at() { sized "$1" "$2" && [[ $(state "$1") != *_NET_WM_STATE_MAXIMIZED_* ]]; }

# Asks the window manager to maximize window $1, whose size is $2, and expects it to stay so.
expect_not_maximized() {
    local id=$1 size=$2 name=$3
    timeout 5 wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz || fail "wmctrl cannot send the request"
    # The window manager takes its messages in order: once the second is carried out, so is the first.
    timeout 5 wmctrl -i -r "$id" -b add,above || fail "wmctrl cannot send the request"
    above_state() { [[ $(state "$id") == *_NET_WM_STATE_ABOVE* ]]; }
    wait_for 5 "openbox to carry out the requests" above_state
    poll 5 not_maximized_at "$id" "$size" ||
        fail "the $name is ${WIN_W}x${WIN_H}, not $size, after a maximize request ($(state "$id"))"
    sleep 0.5
    not_maximized_at "$id" "$size" ||
        fail "the $name went to ${WIN_W}x${WIN_H} after a maximize request ($(state "$id"))"
    screenshot "$name-after-maximize"
    note "the $name stays $size after a maximize request"
}

MAIN=$WIN
sized "$MAIN" "${MAIN_W}x$MAIN_H" || fail "the main window starts at ${WIN_W}x${WIN_H}, not ${MAIN_W}x$MAIN_H"
expect_not_maximized "$MAIN" "${MAIN_W}x$MAIN_H" "main window"

click_control 'نبذة'
find_window "$ABOUT_TITLE"
ABOUT=$FOUND
sized "$ABOUT" "${ABOUT_W}x$ABOUT_H" || fail "the About window starts at ${WIN_W}x${WIN_H}, not ${ABOUT_W}x$ABOUT_H"
expect_not_maximized "$ABOUT" "${ABOUT_W}x$ABOUT_H" "About window"

# Still resizable: a size the window manager is asked for is kept.
timeout 5 wmctrl -i -r "$MAIN" -e 0,-1,-1,700,520 || fail "wmctrl cannot resize the main window"
wait_for 5 "the main window to take the size 700x520" sized "$MAIN" 700x520
sleep 0.5
sized "$MAIN" 700x520 || fail "the main window went back to ${WIN_W}x${WIN_H} after a resize to 700x520"

program_alive || fail "the program ended"
stop_program
note "passed"
