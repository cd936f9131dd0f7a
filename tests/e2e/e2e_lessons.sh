#!/bin/bash
# Letter lessons from outside: a click on a letter button shows that letter's picture stretched over
# the picture frame and plays its sound once, every time, with not one sample lost while two busy
# loops run beside the program. Without any audio server the pictures still come and the window
# keeps answering, with no message box.
#     e2e_lessons.sh BUILD [pulseaudio|pipewire]
# The sound server is a PulseAudio daemon unless the second argument asks for PipeWire with its
# PulseAudio service (then the case leaves out the part without a server). RIG_LESSON_LETTERS picks
# other letters to hear, e.g. all 26.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
read -r -a letters <<<"${RIG_LESSON_LETTERS:-A H K S W Z}"
server=${2:-pulseaudio}
[[ $server == pipewire ]] && RIG_CASE=e2e_lessons_pipewire
rig_begin "$1" $((60 + 25 * ${#letters[@]}))
rig_require sox python3
[[ $server == pulseaudio || $server == pipewire ]] || fail "no sound server called '$server'"


# Loud enough for a voice, and not the recording's own silence: the null sink delivers exact zeros.
loud_since() {
    recording_stats "$1"
    above "$REC_PEAK" 0.1 && above "$REC_RMS" 0.005
}

# The last 0.6 s were silent: longer than any pause within a lesson's sound.
SILENCE_BYTES=$((48000 * 4 * 6 / 10))
quiet_now() {
    local end
    end=$(recording_mark)
    ((end >= SILENCE_BYTES)) || return 1
    recording_stats $((end - SILENCE_BYTES)) "$end"
    below "$REC_PEAK" 0.001
}

recorded_since() { (($(recording_mark) - $1 >= $2)); }

# STREAMS: the program's streams on the server; RUNNING: those of them not corked.
program_streams() {
    local listing
    listing=$(timeout 5 pactl list sink-inputs 2>/dev/null) || return 1
    read -r STREAMS RUNNING < <(awk -v pid="application.process.id = \"$PID\"" '
        function close_input() { if (ours) { streams++; if (!corked) running++ } }
        /^Sink Input #/ { close_input(); ours = 0; corked = 0 }
        /^[[:space:]]*Corked: yes/ { corked = 1 }
        index($0, pid) { ours = 1 }
        END { close_input(); print streams + 0, running + 0 }' <<<"$listing")
}
# Between lessons nothing of the program's plays. On PipeWire it keeps one stream corked and
# empty for the next press, which is then answered without waiting for a new stream; on
# PulseAudio, which creates one in time, it keeps none.
kept=0
[[ $server == pipewire ]] && kept=1
at_rest() { program_streams && ((STREAMS == kept && RUNNING == 0)); }
# While a key is down its sound waits on the server: corked and filled on PulseAudio, running and
# unfed on PipeWire.
readied() { program_streams && if ((kept)); then ((RUNNING > 0)); else ((STREAMS > 0)); fi; }

# The sound output is readied when someone first reaches for the program, not at its start.
sound_library_loaded() { grep -q '/libpulse\.so' "/proc/$PID/maps"; }

for letter in "${letters[@]}"; do
    for file in "$RIG_BUILD/$letter.jpg" "$RIG_BUILD/${letter,,}.wav"; do
        [[ -s $file ]] || fail "the lesson file $file is missing: build first"
    done
done

# The letters heard play from a copy of the program whose sound files hold the same lessons at the
# sink's rate and channels: the server then passes every sample through unchanged, and the
# recording can be checked sample by sample.
rig_copy_program
for letter in "${letters[@]}"; do
    sox "$RIG_BUILD/${letter,,}.wav" -r 48000 -c 2 -b 16 "$RIG_APP/${letter,,}.wav" ||
        fail "sox cannot convert ${letter,,}.wav"
done

start_xvfb

# With no audio server the sound fails quietly, without a word per lesson; the pictures come all
# the same and the window keeps answering.
if [[ $server == pulseaudio ]]; then
    no_audio_server
    start_program
    # Left alone, the program holds no sound library; the pointer's first move over it loads one,
    # well before a press.
    sleep 1
    sound_library_loaded && fail "left alone, the program loaded the sound library before anyone reached for it"
    timeout 5 xdotool mousemove --window "$WIN" 20 20 || fail "xdotool cannot move the pointer"
    wait_for 5 "the pointer's first move to load the sound library" sound_library_loaded
    for letter in A H A H; do
        click_letter "$letter"
        expect_picture "$RIG_BUILD/$letter.jpg" "after a click on $letter"
    done
    visible=$(xdotool search --all --onlyvisible --pid "$PID" --name '' 2>/dev/null | wc -l)
    ((visible == 1)) || fail "without an audio server $visible windows show, not the main window alone; $SHOT"
    lines=$(wc -l <"$PROGRAM_LOG")
    ((lines < 4)) || fail "without an audio server four lessons wrote $lines lines: $(head -n 8 "$PROGRAM_LOG")"
    stop_program
fi

# With a server: every click sounds, once and whole.
if [[ $server == pulseaudio ]]; then
    start_pulse
else
    start_pipewire
fi
# On PipeWire a recorder that asks for a short latency makes the server run its whole graph at that
# pace; there it leaves the pace to the program, as a desktop with nothing else playing would.
# PulseAudio's monitor, read that slowly, left stretches of lessons out of the recording.
if [[ $server == pipewire ]]; then
    start_recorder 200
else
    start_recorder
fi
start_program
mark=$(recording_mark)
wait_for 10 "half a second of recording" recorded_since "$mark" $((48000 * 4 / 2))
recording_stats "$mark"
[[ $REC_PEAK == 0 ]] || fail "the recording is not silent before any lesson (peak $REC_PEAK)"
sound_library_loaded && fail "left alone, the program connected to $server before anyone reached for it"
# The pointer's first move over the program readies its sound, on PipeWire with the stream for the
# first press.
timeout 5 xdotool mousemove --window "$WIN" 20 20 || fail "xdotool cannot move the pointer"
wait_for 5 "the pointer's first move to load the sound library" sound_library_loaded
poll 10 at_rest || fail "before the first press the program holds $STREAMS streams on $server, $RUNNING of them running, not $kept corked"

# PipeWire says in its log when its clients missed a period of its graph (the log is set up to
# say so): the server, that a client was too slow; its PulseAudio service, that its streams missed
# wakeups. The output then lacks that period, as it would for any player. That happens when the
# machine stops running the server for longer than a period, as a busy virtual machine's host does
# now and then. A lesson not heard whole while the server said it missed periods is heard again, up
# to seven more times, and must come whole once: what it lost may have been the server's. A loss the
# server did not report is the program's.
deadline_missed_since() {
    tail -c "+$(($1 + 1))" "$RIG_TMP/pipewire.log" | grep -qE 'client too slow|client missed [0-9]+ wakeups'
}
log_size() { stat -c %s "$RIG_TMP/pipewire.log"; }

# Plays the letter ($1) once, as $2 says ("a key press on", or "a click on", the default), and
# sets VERDICT and HEARD to heard_whole.py's line and status for what the recording holds.
hear_lesson() {
    local letter=$1 how=${2:-a click on} mark heard
    mark=$(recording_mark)
    if [[ $how == "a key press on" ]]; then
        press_key "${letter,,}"
    else
        click_letter "$letter"
    fi
    expect_picture "$RIG_BUILD/$letter.jpg" "after $how $letter"
    wait_for 10 "the sound of $letter in the recording" loud_since "$mark"
    # The lesson's flags ask for a loop without asynchronous play, which plays the sound once.
    wait_for 10 "the sound of $letter to end" quiet_now
    heard=$RIG_TMP/heard-$letter.raw
    dd if="$RECORDING" iflag=skip_bytes,count_bytes bs=64K skip="$mark" count="$(($(recording_mark) - mark))" \
        status=none >"$heard"
    VERDICT=$(python3 "$(dirname "${BASH_SOURCE[0]}")/heard_whole.py" "$heard" "$RIG_APP/${letter,,}.wav")
    HEARD=$?
}

start_load
lost=()
# The first lesson comes from the keyboard with nothing readied before it: its own key press
# readies the sound, and it is heard whole all the same. The others are clicks.
how="a key press on"
for letter in "${letters[@]}"; do
    for _ in {1..8}; do
        log=0
        [[ $server == pipewire ]] && log=$(log_size)
        hear_lesson "$letter" "$how"
        how="a click on"
        note "$letter on $server: $VERDICT"
        if ((HEARD == 0)) || [[ $server != pipewire ]] || ! deadline_missed_since "$log"; then
            break
        fi
        note "$letter on $server: PipeWire missed periods of its graph meanwhile; heard again"
    done
    ((HEARD == 0)) || lost+=("$letter")
done
stop_load
((${#lost[@]} == 0)) || fail "on $server, under load, ${#lost[@]} of ${#letters[@]} lessons were not heard whole: ${lost[*]}"

# A key pressed and released away from it is no lesson. While it is down the program readies the
# key's sound on the server, silent; with the release away that stream goes unheard (on PipeWire it
# is corked again for the next press), and the frame keeps the last lesson's picture.
poll 10 at_rest || fail "after the last lesson the program holds $STREAMS streams on $server, $RUNNING of them running, not $kept corked"
control_centre B
mark=$(recording_mark)
timeout 5 xdotool mousemove --window "$WIN" "$X" "$Y" mousedown 1 || fail "xdotool cannot press on B"
wait_for 5 "the sound of the key held down readied on $server" readied
timeout 5 xdotool mousemove --window "$WIN" 5 5 mouseup 1 || fail "xdotool cannot release away from B"
poll 5 at_rest || fail "a key released away from it left $STREAMS streams on $server, $RUNNING of them running, not $kept corked"
sleep 1
recording_stats "$mark"
[[ $REC_PEAK == 0 ]] || fail "on $server a key released away from it was heard (peak $REC_PEAK)"
expect_picture "$RIG_BUILD/${letters[-1]}.jpg" "after a key released away from it"
note "a key released away from it on $server: its sound readied on the server, then gone unheard"

note "passed; screenshots in $RIG_SHOTS"
