#!/usr/bin/env bash
# Clicks on one sound server, from inside bench/click_timing: to the first audible speech of the
# program's lessons, beside bench/bare_sound playing the same files on the same server (twice: one
# that keeps its last stream, one that ends each; and a third, the settler, played first), and to
# the picture frame's drawing. The lesson files play as they ship: whatever lies before their
# speech is inside the figure.
#   bench/clicks.sh BUILD_DIR pulseaudio|pipewire OUT.json [APP_DIR]
# APP_DIR holds the program and its lesson files (default BUILD_DIR), so that another build's
# program and files can be timed with this build's tools. bench/run.sh calls it once per server.
# RECORDER_LATENCY_MS (default 20) is the recorder's buffering. On PipeWire a short one sets the
# period of the whole graph, the timed streams' included; 200 leaves the period to them, as on a
# desktop where nothing else plays.
# shellcheck source=tests/rig/rig.sh
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?the build directory}" && pwd) || exit 2
server=${2:?pulseaudio or pipewire}
out=${3:?the JSON file to write}
app=$(cd "${4:-$build}" && pwd) || exit 2
# Letters A to J, the first row's first ten keys: each click plays another lesson's sound.
CLICK_LETTERS=ABCDEFGHIJ
RECORDER_LATENCY_MS=${RECORDER_LATENCY_MS:-20}

source "$here/../tests/rig/rig.sh"
RIG_PROGRAM_DIR=$app
rig_begin "$build" 300
start_xvfb
case $server in
    pulseaudio) start_pulse ;;
    pipewire) start_pipewire ;;
    *) fail "no sound server called '$server'" ;;
esac

files=()
positions=()
for ((column = 0; column < ${#CLICK_LETTERS}; column++)); do
    letter=${CLICK_LETTERS:column:1}
    files+=("$app/${letter,,}.wav")
    # The letter's key, in the client area.
    control_centre "$letter"
    positions+=("$X,$Y")
done
(exec "$build/bench/bare_sound" "${files[@]}") >"$RIG_TMP/bare_sound.log" 2>&1 &
rig_track $!
(exec "$build/bench/bare_sound" --ends-streams "${files[@]}") >"$RIG_TMP/bare_sound_ending.log" 2>&1 &
rig_track $!
# The settler plays first, so that the sink has played before the timed clients' first clicks.
(exec "$build/bench/bare_sound" --settler "${files[0]}") >"$RIG_TMP/settler.log" 2>&1 &
rig_track $!
# The bare clients name no process on their windows, so they are found by their titles alone.
bare_win='' ending_win='' settler_win=''
window_titled() { # VARIABLE TITLE
    local found
    found=$(timeout 5 xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1) && [[ -n $found ]] &&
        printf -v "$1" '%s' "$found"
}
wait_for 10 "the bare client's window" window_titled bare_win 'bare sound client'
wait_for 10 "the second bare client's window" window_titled ending_win 'bare sound client, ends streams'
wait_for 10 "the settler's window" window_titled settler_win 'bare sound settler'
start_program
# The program's first click is timed in a fresh process, after what it does once it is on screen.
sleep 1
fifo=$RIG_TMP/onset.fifo
mkfifo "$fifo"
# Both ends of the fifo open inside background jobs, so that neither blocks the script.
# The picture frame, in the client area.
(exec "$build/bench/click_timing" "$settler_win" "$bare_win,$ending_win" "$WIN" "$FRAME_X,$FRAME_Y,$FRAME_W,$FRAME_H" "${positions[@]}" <"$fifo" \
    >"$out" 2>"$out.log") &
timing_pid=$!
rig_track "$timing_pid"
(exec parec --device=test_sink.monitor --raw --format=s16le --rate=48000 --channels=2 \
    --latency-msec="$RECORDER_LATENCY_MS" >"$fifo" 2>>"$out.log") &
rig_track $!
wait "$timing_pid" || { cat "$out.log" >&2; fail "click_timing failed"; }
stop_program
