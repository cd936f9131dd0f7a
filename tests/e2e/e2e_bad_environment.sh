#!/usr/bin/env bash
# The program in unkind surroundings: each row starts a copy of it in a directory or an environment
# a user's machine may give it and checks that its lessons still teach (picture and sound, or the
# picture alone where no sound can be had) and that it reports nothing. Directories named with
# shell syntax or with bytes that are not UTF-8 (a Windows-1256 name), one that is read-only to the
# user who runs it, no HOME, the C and an Arabic locale, no audio server, an audio server killed
# in mid-sound and started again, no tray host, no xdg-open. Then surroundings that hang rather than
# fail: an audio server stopped before the program connects, a sound file swapped again and again
# for a pipe nobody writes to, a key held down, a session bus stopped before the program starts;
# the window must keep answering (timed by _NET_WM_PING, which Qt answers from the thread that runs
# the window). No display at all: one Arabic line and status 1. And the two usual ways out (Exit,
# then OK; the title bar's close), so that a sanitized build checks for leaks on them.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
# shellcheck source=tests/e2e/bad_input.sh
source "$(dirname "${BASH_SOURCE[0]}")/bad_input.sh"
rig_begin "$1" 290
rig_require sox setpriv dbus-daemon

start_xvfb
start_tray
TRAY_PID=$RIG_PID
start_pulse
start_recorder
fake_xdg_open

# Starts a fresh copy of the program in DIR with the given command before it (env, setpriv...).
start_in() {
    local dir=$1
    shift
    rig_copy_program "$dir"
    use_short_sounds A Z
    RIG_RUN_WITH=("$@") # read by start_program
    start_program
}

# A lesson without a sound to hear: the picture comes and the window lives on.
teaches_silently() {
    click_letter "$1"
    expect_picture "$RIG_APP/$1.jpg" "$2 then $1"
    program_alive || fail "$2: the program ended"
}

finish_row() {
    expect_no_error_box 0 "$1"
    stop_program
    note "$1: teaches"
}

row() {
    local name=$1
    shift
    start_in "$@"
    teaches A "$name"
    teaches Z "$name"
    finish_row "$name"
}

row "a name of shell syntax" "$RIG_TMP/les sons 'q' \"dq\" \$(false) \`false\` ; x"$'\n'"y"
# "مرحبا" in Windows-1256: no UTF-8 text names this directory.
row "a Windows-1256 name" "$RIG_TMP/"$'\xe3\xd1\xcd\xc8\xc7'
row "no HOME" "$RIG_TMP/no-home" env -u HOME
row "the C locale" "$RIG_TMP/c-locale" env -u LC_ALL LANG=C
row "an Arabic locale" "$RIG_TMP/ar-locale" env -u LC_ALL LANG=ar_EG.UTF-8 LANGUAGE=ar

# Read-only, and owned by root, run by another user; the private ground opens just enough to let
# that user reach the program, the display's socket and the audio server's.
if (($(id -u) == 0)); then
    chmod 711 "$RIG_TMP" "$RIG_TMP/pulse"
    chmod 755 "$RIG_TMP/pulse/run" 2>/dev/null
    start_in "$RIG_TMP/read-only" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME=/nonexistent XDG_RUNTIME_DIR=/nonexistent
    chmod -R a-w "$RIG_APP"
    teaches A "another user"
    teaches Z "another user"
    # A picture that user may not read: its own reason, and the lessons go on.
    chmod 000 "$RIG_APP/H.jpg"
    click_letter H
    expect_error_box "$RIG_APP/H.jpg" 0 "another user, an unreadable picture"
    grep -q "«$RIG_APP/H.jpg»: لا إذن بقراءة الملف" "$PROGRAM_LOG" ||
        fail "another user: an unreadable picture is not reported as such: $(grep '^tarbalun: ' "$PROGRAM_LOG")"
    teaches A "another user, an unreadable picture"
    expect_no_error_box 1 "another user"
    stop_program
    note "another user: teaches"
    chmod -R u+w "$RIG_APP"
    chmod 700 "$RIG_TMP"
else
    note "another user: left out, only root can run the program as another user"
fi

# No xdg-open anywhere on the program's PATH: the site button does nothing, the lessons go on.
start_in "$RIG_TMP/no-opener" env PATH=/nonexistent
click_control 'الموقع'
sleep 1
teaches A "no xdg-open"
[[ ! -s $OPENED ]] || fail "no xdg-open: an opener was reached: $(cat "$OPENED")"
finish_row "no xdg-open"

# The audio server goes away in the middle of a sound and comes back.
start_in "$RIG_TMP/server-restart"
sox -n -r 48000 -c 1 -b 16 "$RIG_APP/h.wav" synth 10 sine 440 gain -3
mark=$(recording_mark)
click_letter H
expect_sound "$mark" "server killed"
kill -TERM "$PULSE_PID"
gone() { ! rig_ours "$1"; }
wait_for 10 "the audio server to end" gone "$PULSE_PID"
teaches_silently A "server killed"
start_pulse
start_recorder
teaches_silently Z "server back"
teaches_silently A "server back"
finish_row "an audio server killed and started again"

served=$PULSE_SERVER
no_audio_server
start_in "$RIG_TMP/no-server"
teaches_silently A "no audio server"
teaches_silently Z "no audio server"
finish_row "no audio server"

kill -TERM "$TRAY_PID"
wait_for 10 "the tray host to end" gone "$TRAY_PID"
PULSE_SERVER=$served
row "no tray host" "$RIG_TMP/no-tray"

# Pings WIN with _NET_WM_PING every 20 ms for SECONDS, in the background; pings_watched then sets
# PING_WORST to the longest wait for an answer, in ms (a ping never answered counts until the end).
watch_pings() {
    PING_OUT=$RIG_TMP/pings.txt
    : >"$PING_OUT"
    timeout $(($1 + 10)) /usr/bin/python3 - "$WIN" "$1" >"$PING_OUT" 2>&1 <<'EOF' &
import select, sys, time
from Xlib import X, display, protocol
d = display.Display()
win = d.create_resource_object('window', int(sys.argv[1]))
# Qt answers to the root window for its structure-notify listeners.
d.screen().root.change_attributes(event_mask=X.StructureNotifyMask)
protocols, ping = d.intern_atom('WM_PROTOCOLS'), d.intern_atom('_NET_WM_PING')
start = time.monotonic()
end, last_send = start + float(sys.argv[2]), start + float(sys.argv[2]) - 0.3
sent, worst, stamp, next_send = {}, 0.0, 1, start
while time.monotonic() < end:
    now = time.monotonic()
    if next_send <= now < last_send:
        win.send_event(protocol.event.ClientMessage(window=win, client_type=protocols,
                                                    data=(32, [ping, stamp, win.id, 0, 0])),
                       event_mask=X.NoEventMask)
        d.flush()
        sent[stamp], stamp, next_send = now, stamp + 1, now + 0.02
    select.select([d.fileno()], [], [], max(0.0, min(next_send, end) - time.monotonic()))
    while d.pending_events():
        e = d.next_event()
        if e.type == X.ClientMessage and e.client_type == protocols and e.data[1][0] == ping:
            if e.data[1][1] in sent:
                worst = max(worst, time.monotonic() - sent.pop(e.data[1][1]))
for t in sent.values():
    worst = max(worst, end - t)
print(int(worst * 1000))
EOF
    PING_WATCHER=$!
}

pings_watched() {
    wait "$PING_WATCHER"
    PING_WORST=$(tail -n 1 "$PING_OUT")
    [[ $PING_WORST =~ ^[0-9]+$ ]] || fail "the ping watcher failed: $(cat "$PING_OUT")"
}

# Clicks the main window's key of each letter given, one every DELAY seconds, in one xdotool call.
click_letters() {
    local delay=$1 letter index row presses=()
    shift
    for letter in "$@"; do
        index=$(($(printf '%d' "'$letter") - 65))
        row=$((index < 11 ? 0 : index < 22 ? 1 : 2))
        presses+=(mousemove --window "$WIN" $((16 + 48 * (index - 11 * row) + 20)) $((344 + 16 + 32 * row + 12))
            click 1 sleep "$delay")
    done
    timeout 60 xdotool "${presses[@]}" || fail "xdotool cannot press"
}

# Holds the physical key CODE down for SECONDS through XTEST, so that the server repeats it as it
# repeats a keyboard's key.
hold_keycode() {
    timeout $(($2 + 10)) /usr/bin/python3 - "$@" <<'EOF' || fail "cannot hold the key code $1 through XTEST"
import sys, time
from Xlib import X, display
from Xlib.ext import xtest
d = display.Display()
key = int(sys.argv[1])
xtest.fake_input(d, X.KeyPress, key)
d.sync()
time.sleep(float(sys.argv[2]))
xtest.fake_input(d, X.KeyRelease, key)
d.sync()
EOF
}

# Sets LOUD_MS to how long the recording after mark FROM was loud, counted in 10 ms windows, and
# STRETCHES to the number of loud stretches (told apart by 100 ms or more of quiet).
loudness_since() {
    local out
    out=$(/usr/bin/python3 - "$RECORDING" "$1" <<'EOF'
import array, sys
with open(sys.argv[1], 'rb') as f:
    f.seek(int(sys.argv[2]))
    data = f.read()
samples = array.array('h', data[:len(data) // 4 * 4])
window = 480 * 2
loud = [max(abs(s) for s in samples[i:i + window:2]) > 3276 for i in range(0, len(samples) - window + 1, window)]
stretches, quiet = 0, 10
for w in loud:
    if w and quiet >= 10:
        stretches += 1
    quiet = 0 if w else quiet + 1
print(sum(loud) * 10, stretches)
EOF
    ) || fail "cannot read the recording: $out"
    read -r LOUD_MS STRETCHES <<<"$out"
}

# Makes the pictures of the letters given small, so that a press costs the window little and the
# pings time what the window waits for, not the decoding of a picture.
use_small_pictures() {
    local letter colours=(orange teal) i=0
    for letter in "$@"; do
        convert -size 16x16 "xc:${colours[i++ % 2]}" "$RIG_APP/$letter.jpg" || fail "ImageMagick cannot make a small picture"
    done
}

# An audio server that is alive but does not answer (stopped) before the program first connects:
# the presses show their pictures and the window answers at once, their sounds are dropped, and
# the press after the server answers again plays.
kill -STOP "$PULSE_PID"
start_in "$RIG_TMP/frozen-server"
use_small_pictures A Z
watch_pings 5
sleep 0.5
click_letters 0.15 A Z A Z A Z A Z A Z A Z A Z A Z A Z A Z
pings_watched
note "a frozen audio server: the window answered every ping within $PING_WORST ms during 20 presses"
((PING_WORST <= 150)) || fail "a frozen audio server: the window left a ping unanswered for $PING_WORST ms"
expect_picture "$RIG_APP/Z.jpg" "a frozen audio server"
kill -CONT "$PULSE_PID"
wait_for 15 "the audio server to answer again" rig_pulse_answers
teaches A "the audio server answering again"
finish_row "an audio server frozen before the first connection"

# A sound file swapped, atomically and again and again, with a pipe nobody writes to: whichever the
# program meets, it never waits in open() for a writer. The gap it must not have, between a check
# and the open, is a few microseconds wide: many quick presses find it. The window must answer
# every ping within a second (a window stuck in open() answers none), during the presses and after.
start_in "$RIG_TMP/pipe-swap"
use_short_sounds D
use_small_pictures D
mkfifo "$RIG_APP/pipe"
rig_spawn timeout 60 /usr/bin/python3 -c '
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
a, b = os.fsencode(sys.argv[1]), os.fsencode(sys.argv[2])
while True:
    libc.renameat2(-100, a, -100, b, 2)  # RENAME_EXCHANGE
' "$RIG_APP/d.wav" "$RIG_APP/pipe"
SWAPPER=$RIG_PID
mapfile -t presses < <(yes D | head -n 150)
watch_pings 8
click_letters 0.03 "${presses[@]}"
pings_watched
worst=$PING_WORST
# A press near the end may have stopped the window after the last ping of the presses.
watch_pings 2
pings_watched
kill -TERM "$SWAPPER"
if ((PING_WORST > worst)); then worst=$PING_WORST; fi
note "a sound swapped for a pipe: the window answered every ping within $worst ms during and after 150 presses"
((worst < 1000)) || fail "a sound swapped for a pipe: the window left a ping unanswered for $worst ms"
program_alive || fail "a sound swapped for a pipe: the program ended"
stop_program
note "a sound swapped for a pipe: answers"

# A letter key held down for two seconds while the server repeats it (from 660 ms on, 25 times a
# second, as Xvfb does by default): one lesson, heard whole once.
start_in "$RIG_TMP/held-key"
sox -n -r 48000 -c 1 -b 16 "$RIG_APP/b.wav" synth 1 sine 440 gain -3
timeout 5 xdotool windowfocus --sync "$WIN" || fail "cannot focus the window"
mark=$(recording_mark)
hold_keycode 56 2
expect_picture "$RIG_APP/B.jpg" "a held key"
wait_quiet
loudness_since "$mark"
note "a held key: loud for $LOUD_MS ms in $STRETCHES stretches"
((STRETCHES == 1 && LOUD_MS >= 900 && LOUD_MS <= 1100)) ||
    fail "a held key: not one whole lesson (loud for $LOUD_MS ms in $STRETCHES stretches)"
finish_row "a held key"

# No display, a wrong one, a Wayland socket with nothing behind it: one Arabic line that says what
# is missing, status 1, no abort.
no_display() {
    local name=$1 log=$RIG_TMP/no-display.log status
    shift
    (cd "$RIG_BUILD" && exec timeout 20 env "$@" ./tarbalun) >"$log" 2>&1
    status=$?
    ((status == 1)) || fail "$name: status $status, not 1: $(cat "$log")"
    if (($(grep -c . "$log") != 1)) || ! grep -q '^tarbalun: لا شاشة' "$log"; then
        fail "$name: not one Arabic line: $(cat "$log")"
    fi
    note "$name: $(cat "$log")"
}
no_display "no display" -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
no_display "a wrong display" -u WAYLAND_DISPLAY DISPLAY=":$((${DISPLAY#:} + 1000))" QT_QPA_PLATFORM=xcb
no_display "a Wayland socket with nothing there" -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=nothing-here

# A session bus that is alive but does not answer (stopped) when the program starts: the window
# still comes within five seconds and teaches, and stderr says what the program does without.
bus_address=$RIG_TMP/frozen-bus-address
: >"$bus_address"
rig_spawn dbus-daemon --session --nofork --nopidfile --print-address=5 5>"$bus_address" 2>"$RIG_TMP/frozen-bus.log"
BUS_PID=$RIG_PID
wait_for 10 "the session bus" grep -q . "$bus_address"
kill -STOP "$BUS_PID"
RIG_WINDOW_SECONDS=5
start_in "$RIG_TMP/frozen-bus" env DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$bus_address")"
RIG_WINDOW_SECONDS=20
teaches A "a frozen session bus"
grep -q '^tarbalun: ناقل رسائل الجلسة' "$PROGRAM_LOG" || fail "a frozen session bus: the program does not say what it does without"
kill -CONT "$BUS_PID"
teaches Z "a session bus answering again"
expect_no_error_box 1 "a frozen session bus"
stop_program
note "a session bus frozen at start: teaches"

# The usual way out, with a session bus and accessibility on: Exit, then OK on the farewell box,
# status 0 (and a sanitized build finds no leak on the way).
start_accessibility
start_in "$RIG_TMP/normal-close"
teaches A "before the normal close"
click_control 'خروج'
poll 10 second_window || fail "a normal close: no farewell box came"
press_key Return "$BOX"
wait_program_end 30
((PROGRAM_STATUS == 0)) || fail "a normal close: status $PROGRAM_STATUS: $(tail -n 30 "$PROGRAM_LOG")"
expect_no_error_box 0 "a normal close"
note "a normal close: status 0"

# The other usual way out: the window closed through its title bar (the window manager's
# WM_DELETE_WINDOW), the event loop returns, status 0 (and the sanitizers' exit check runs).
start_in "$RIG_TMP/title-bar-close"
timeout 10 /usr/bin/python3 - "$WIN" <<'EOF' || fail "cannot ask the window to close"
import sys
from Xlib import X, display, protocol
d = display.Display()
win = d.create_resource_object('window', int(sys.argv[1]))
protocols, delete = d.intern_atom('WM_PROTOCOLS'), d.intern_atom('WM_DELETE_WINDOW')
win.send_event(protocol.event.ClientMessage(window=win, client_type=protocols,
                                            data=(32, [delete, X.CurrentTime, 0, 0, 0])), event_mask=X.NoEventMask)
d.flush()
EOF
wait_program_end 30
((PROGRAM_STATUS == 0)) || fail "a title-bar close: status $PROGRAM_STATUS: $(tail -n 30 "$PROGRAM_LOG")"
note "a title-bar close: status 0"
