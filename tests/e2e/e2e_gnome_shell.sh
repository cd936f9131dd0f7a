#!/usr/bin/env bash
# The program on GNOME Shell, Debian's default desktop, headless on a virtual monitor, with the
# AppIndicator extension that Debian's GNOME ships: the window shows natively on Wayland, and the
# tray icon shows in the top bar under the program's name and stays there (the extension drops an
# item that lacks what it reads a second after taking it). The extension may come after the
# program (switched on while it runs) or before it; switched off, it takes the icon with it.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 150

TRAY_NAME='طربلون'

# The shell starts with the extension off.
start_gnome_shell

start_on_gnome() {
    PROGRAM_LOG=$RIG_TMP/program-$1.log
    (cd "$RIG_BUILD" && exec ./tarbalun) >"$PROGRAM_LOG" 2>&1 &
    PID=$!
    rig_track "$PID"
    window_shown() {
        program_alive || fail "the program ended at start on GNOME Shell: $(tail -n 5 "$PROGRAM_LOG")"
        shell_eval 'global.get_window_actors().map(a => a.meta_window.get_title()).join("|")' &&
            [[ $EVAL == *"$RIG_MAIN_TITLE"* ]]
    }
    wait_for 30 "the main window on GNOME Shell" window_shown
}

# shown_and_kept WHEN: the icon comes, and is there still once the extension has settled.
shown_and_kept() {
    wait_for 15 "the tray icon '$TRAY_NAME' in the top bar $1" gnome_tray_shows "$TRAY_NAME"
    sleep 4
    poll 6 gnome_tray_shows "$TRAY_NAME" ||
        fail "the tray icon left the top bar $1: $(grep -i 'AppIndicator' "$RIG_TMP/gnome-shell.log" | tail -n 3)"
    note "the top bar's tray icons $1: $(tr '\n' ' ' <<<"$TRAY_ICONS")"
}
tray_gone() { ! gnome_tray_shows "$TRAY_NAME"; }

start_on_gnome extension-later
gnome_extension enable "$GNOME_APPINDICATOR"
shown_and_kept "with the extension switched on after the program"
stop_program

start_on_gnome extension-first
shown_and_kept "with the extension on before the program"
gnome_screenshot tray-shown || note "no screenshot of the shell"

gnome_extension disable "$GNOME_APPINDICATOR"
wait_for 10 "the icon to leave with the extension" tray_gone
program_alive || fail "the program ended: $(tail -n 5 "$PROGRAM_LOG")"
note "passed"
