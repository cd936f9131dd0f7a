#!/usr/bin/env bash
# The notification-area icon under X follows the tray that comes after the program, as a panel that
# starts late at login or an extension switched on later does: the program starts on a desktop with
# no tray at all, then an XEmbed tray host (trayer) starts and the portrait docks in it, and again
# after the host restarts; then a D-Bus area (a StatusNotifierWatcher) comes onto the session bus,
# and the icon moves there, one icon and not one in each. The program runs on through it all.
# (e2e_wayland has the D-Bus area that comes late, and restarts, on Wayland.)
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 60

start_xvfb
start_session_bus
start_program
rig_tray_window && fail "a tray host runs before the case started one"
[[ $(xprop -id "$WIN" WM_CLASS) =~ =\ \"([^\"]+)\" ]] || fail "the main window has no WM_CLASS"
INSTANCE=${BASH_REMATCH[1]}

# The host's window tree lists its docked clients with their WM_CLASS: ("instance" "class").
docked_icons() { xwininfo -tree -id "$TRAY_WIN" 2>/dev/null | awk -v c="(\"$INSTANCE\" " 'index($0, c) { print $1 }'; }
icon_docked() { ICON=$(docked_icons | head -n 1) && [[ -n $ICON ]]; }

# The portrait is a photograph: scaled down to the icon it still has many colours, a blank icon one.
expect_docked() {
    wait_for 10 "the icon to dock in the tray host that started $1" icon_docked
    (($(docked_icons | wc -l) == 1)) || fail "the panel holds $(docked_icons | wc -l) icons of the program, not one"
    window_geometry "$ICON"
    local region=${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}
    window_geometry
    screenshot "xembed-$2"
    colours_in "$SHOT" "$region"
    ((COLOURS > 20)) || fail "the docked icon shows only $COLOURS colours, not the portrait; $SHOT"
    note "icon $ICON docked in the tray host that started $1"
}

start_tray
TRAYER=$RIG_PID
expect_docked "after the program" late

kill -TERM "$TRAYER"
tray_gone() { ! rig_tray_window; }
wait_for 5 "the tray host's window to go after it was stopped" tray_gone
start_tray
expect_docked "again" restarted

start_status_notifier_watcher
expect_item "after the program" 1
icon_undocked() { [[ -z $(docked_icons) ]]; }
wait_for 5 "the icon to leave the XEmbed panel once it shows in the D-Bus area" icon_undocked

program_alive || fail "the program ended while the trays came and went"
! grep -q '^tarbalun: ' "$PROGRAM_LOG" || fail "the program reported errors: $(grep '^tarbalun: ' "$PROGRAM_LOG")"
stop_program
note "passed"
