#!/usr/bin/env bash
# The window system ending under the program: the X server killed (a session's display server
# ending or crashing), or only the program's connection dropped (xkill, a desktop's "force quit";
# the server stays). In each state a family meets it in (the main window alone, About open, the
# farewell box open, a lesson playing) the program ends with status 1 and one Arabic line saying
# why, and with no abort, heap corruption or sanitizer report on the way out.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 150

ABOUT_TITLE='حول البرنامج'
FAREWELL_TITLE='مكتبة زنكلوني للمعلومات الدينية'

# The rig's keep-alive stream is one sink input; a lesson's is another.
lesson_plays() { (($(timeout 5 pactl list short sink-inputs 2>/dev/null | wc -l) >= 2)); }

enter_state() {
    case $1 in
    main) ;;
    about)
        click_control 'نبذة'
        find_window "$ABOUT_TITLE"
        ;;
    farewell)
        click_control 'خروج'
        find_window "$FAREWELL_TITLE"
        ;;
    lesson)
        click_letter W
        wait_for 10 "the lesson's sound to play" lesson_plays
        ;;
    *) fail "no state named $1" ;;
    esac
}

end_display() {
    case $1 in
    server) kill -KILL "$XVFB_PID" ;;
    windowkill) timeout 5 xdotool windowkill "$WIN" || fail "xdotool cannot drop the program's connection" ;;
    *) fail "no end named $1" ;;
    esac
}

start_pulse
# state     end
ROWS="
main        server
main        windowkill
about       server
about       windowkill
farewell    server
farewell    windowkill
lesson      server
lesson      windowkill
"
while read -r state end; do
    [[ -n $state ]] || continue
    start_xvfb
    XVFB_PID=${RIG_PIDS[-1]}
    start_program
    enter_state "$state"
    end_display "$end"
    poll 10 rig_program_ended || fail "$state, $end: the program still runs 10 s after its display ended"
    wait "$PID"
    status=$?
    lines=$(grep -c '^tarbalun: ' "$PROGRAM_LOG")
    ((status == 1)) || fail "$state, $end: the program ended with status $status, not 1: $(cat "$PROGRAM_LOG")"
    ((lines == 1)) || fail "$state, $end: $lines lines for the user on stderr, not one: $(cat "$PROGRAM_LOG")"
    grep -q '^tarbalun: .*خادم العرض' "$PROGRAM_LOG" ||
        fail "$state, $end: the line does not say the display server is gone: $(cat "$PROGRAM_LOG")"
    if grep -Eq 'double free|corruption|AddressSanitizer|LeakSanitizer|runtime error|terminate called' "$PROGRAM_LOG"; then
        fail "$state, $end: the end was not clean: $(cat "$PROGRAM_LOG")"
    fi
    # The server killed takes the rig's display with it; the next row starts its own.
    [[ $end == server ]] || kill -TERM "$XVFB_PID"
    unset DISPLAY
    note "$state, $end: status 1, one line"
done <<<"$ROWS"
note "passed"
