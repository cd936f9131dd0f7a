#!/usr/bin/env bash
# Titles and lines in any locale. Minimal installs run with LANG=C or no LANG at all, and an Arabic
# locale may be named without being generated: whatever the locale, every window of the program
# (the main window, About) carries its title in WM_NAME, which older task bars,
# window lists and `xdotool search --name` read, as in _NET_WM_NAME; and the program's line on
# stderr stays readable UTF-8.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 120
rig_require iconv

ABOUT_TITLE='حول البرنامج'
rig_copy_program
rm "$RIG_APP/B.jpg"
start_xvfb
no_audio_server
start_tray

# Every window of the program that has a title has the same one in WM_NAME.
titles_agree() {
    local id wm net
    for id in $(timeout 5 xdotool search --all --onlyvisible --pid "$PID" --name "" 2>/dev/null); do
        net=$(timeout 5 xprop -id "$id" _NET_WM_NAME 2>/dev/null)
        [[ $net =~ ^_NET_WM_NAME\(UTF8_STRING\)\ =\ \"(.*)\"$ ]] || continue
        net=${BASH_REMATCH[1]}
        wm=$(timeout 5 xprop -id "$id" WM_NAME 2>/dev/null)
        # Qt leaves the tray icon's WM_NAME empty in every locale; nothing shows it.
        [[ $wm == 'WM_NAME(STRING) = ' ]] && continue
        [[ $wm =~ ^WM_NAME\([A-Z_]+\)\ =\ \"(.*)\"$ && ${BASH_REMATCH[1]} == "$net" ]] ||
            fail "$1: window $id is '$net' in _NET_WM_NAME but WM_NAME says: $wm"
    done
}

# row            the locale's variables
ROWS="
lang-c           LANG=C
no-lang          LANG=
arabic-missing   LANG=ar_EG.UTF-8
arabic-8bit      LANG=ar_EG.ISO-8859-6
lc-all-c         LC_ALL=C
"
while read -r row setting; do
    [[ -n $row ]] || continue
    RIG_RUN_WITH=(env -u LC_ALL -u LANG -u LANGUAGE -u LC_CTYPE "$setting")
    start_program
    # What xdotool finds by the title's own words is WM_NAME.
    found=$(timeout 5 xdotool search --all --onlyvisible --pid "$PID" --name "^$RIG_MAIN_TITLE\$" 2>/dev/null | head -n 1)
    [[ $found == "$WIN" ]] || fail "$row: xdotool finds no window by the main window's title (WM_NAME: $(xprop -id "$WIN" WM_NAME))"
    click_control 'نبذة'
    find_window "$ABOUT_TITLE"
    titles_agree "$row"
    # The tray icon's window docks in the panel: check it too, once it is there.
    [[ -n $(xwininfo -tree -id "$TRAY_WIN" | grep -E '^ +0x[0-9a-f]+ ' | head -n 1) ]] ||
        fail "$row: no icon docked in the tray"
    # A missing picture's line, in the same locale.
    click_letter B
    wait_for 10 "the missing picture's line" grep -q '^tarbalun: ' "$PROGRAM_LOG"
    line=$(grep -m 1 '^tarbalun: ' "$PROGRAM_LOG")
    iconv -f UTF-8 -t UTF-8 <<<"$line" >/dev/null 2>&1 || fail "$row: the line on stderr is not UTF-8: $line"
    reason=${line##*»: }
    [[ $line == *"/B.jpg»"* && $(printf '%d' "'${reason:0:1}") -ge $((0x600)) ]] ||
        fail "$row: the line on stderr does not name B.jpg with an Arabic reason: $line"
    stop_program
    note "$row: the titles in WM_NAME, the line readable"
done <<<"$ROWS"
note "passed"
