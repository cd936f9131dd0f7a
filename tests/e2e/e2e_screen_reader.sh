#!/usr/bin/env bash
# What a blind user hears: the program under a real screen reader (Orca, in Arabic) whose speech
# goes through speech-dispatcher to a module that writes each utterance to a file instead of a
# voice. The case asserts on those utterances, after speech-dispatcher's own punctuation rules,
# for start, Tab to a key, a typed letter, Space on the focused key, a repeat, Tab onto the picture
# frame, About and its portrait, and the farewell box. It also prints how long after the lesson
# sound's first audible sample the lesson is first spoken.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 150
rig_require orca speech-dispatcher openbox

SPOKEN=$RIG_TMP/spoken.txt
: >"$SPOKEN"

start_window_manager() {
    # New windows take the focus, as on a desktop, and the screen reader follows them there.
    rig_spawn openbox --sm-disable --config-file /dev/null >"$RIG_TMP/openbox.log" 2>&1
    rig_wm_running() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    wait_for 10 "the window manager" rig_wm_running
}

start_speech() {
    local conf=$RIG_TMP/speechd
    mkdir -p "$conf/modules" "$XDG_RUNTIME_DIR/speech-dispatcher"
    # Punctuation is spoken as a user hears it: the server's own symbol rules stay on. Utterances
    # are not cut at punctuation, so that each line of the file is one request.
    cat >"$conf/speechd.conf" <<EOF
AddModule "logger" "sd_generic" "logger.conf"
DefaultModule logger
AudioOutputMethod "libao"
SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
SymbolsPreprocFile "orca-chars.dic"
EOF
    cat >"$conf/modules/logger.conf" <<EOF
GenericExecuteSynth "printf '%s|%s|%s\\\\n' \$(date +%s.%N) \\'\$LANGUAGE\\' \\'\$DATA\\' >> '$SPOKEN'"
GenericDelimiters ""
GenericMaxChunkLength 100000
GenericLanguage "ar" "ar" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "ar" "MALE1" "ar"
AddVoice "en" "MALE1" "en"
EOF
    # Without an audio output that opens, the server loads no module; the null driver always opens.
    printf 'default_driver=null\n' >"$HOME/.libao"
    SPEECHD_SOCKET=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
    rig_spawn speech-dispatcher -s -t 0 -C "$conf" -S "$SPEECHD_SOCKET" >"$RIG_TMP/speechd.log" 2>&1
    export SPEECHD_ADDRESS=unix_socket:$SPEECHD_SOCKET
    wait_for 10 "speech-dispatcher's socket" test -S "$SPEECHD_SOCKET"
}

start_orca() {
    mkdir -p "$RIG_TMP/orca"
    # Orca speaks in the desktop's language, here Arabic as a parent would set it. The locale need
    # not be installed: Orca takes the language from LANG and its messages from LANGUAGE, as long as
    # Python does not replace the missing locale with C.UTF-8.
    env -u LC_ALL LANG=ar_BH.UTF-8 LANGUAGE=ar PYTHONCOERCECLOCALE=0 orca --replace -u "$RIG_TMP/orca" \
        >"$RIG_TMP/orca.log" 2>&1 &
    ORCA_PID=$!
    rig_track "$ORCA_PID"
    wait_for 30 "Orca to say it is ready" grep -q . "$SPOKEN"
}

# What Orca has said since the last mark, one utterance a line, without time and language.
MARK=0
mark_speech() { MARK=$(wc -l <"$SPOKEN"); }
said() { tail -n +$((MARK + 1)) "$SPOKEN" | cut -d'|' -f3-; }
rig_said_matches() { said | grep -qE -- "$1"; }

# expect_said WHAT REGEX...: waits until each REGEX matches an utterance since the mark.
expect_said() {
    local what=$1 pattern
    shift
    for pattern in "$@"; do
        poll 10 rig_said_matches "$pattern" || fail "$what: Orca did not say /$pattern/; it said: $(said | tr '\n' '/')"
    done
}

# refuse_said WHAT REGEX: fails when an utterance since the mark matches.
refuse_said() {
    if rig_said_matches "$2"; then fail "$1: Orca said /$2/: $(said | tr '\n' '/')"; fi
}

# count_said REGEX: sets COUNT to the utterances since the mark that match.
count_said() { COUNT=$(said | grep -cE -- "$1"); }

# heard WHAT: notes what Orca said since the mark, for the log.
heard() { note "$1: $(said | tr '\n' '/')"; }

# press_space: Space as a finger presses it, held until Orca has echoed it. XTEST sends a press and
# its release within a millisecond, and the button acts on the release: on a loaded machine Orca
# then handles the press after the window that the button opened, and the echo interrupts that
# window's announcement. A finger holds a key far longer than Orca takes to echo it.
press_space() {
    hold_keycode 65
    poll 10 rig_said_matches '^فراغ' || {
        release_keycode 65
        fail "Orca did not echo Space; it said: $(said | tr '\n' '/')"
    }
    release_keycode 65
}

# The first audible sample of the recording after byte FROM, as seconds after FROM.
sound_onset() {
    /usr/bin/python3 - "$RECORDING" "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]):]
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
audible = [i for i, s in enumerate(samples) if abs(s) > 1000]
if audible:
    print("%.3f %.3f" % (audible[0] / 2 / 48000, audible[-1] / 2 / 48000))
PY
}

start_xvfb
# A key held past the X server's repeat delay, as press_space may hold Space on a loaded machine,
# would type again, and Orca would echo each repeat over what the press opened. A finger's press
# is shorter than that delay: the server repeats no key here.
/usr/bin/python3 -c 'from Xlib import X, display; d = display.Display(); d.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff); d.sync()' ||
    fail "cannot switch the X server's key repeat off"
start_accessibility
start_window_manager
start_pulse
start_recorder
start_speech
start_orca
mark_speech
# Under the sanitizers: Qt's accessibility bridge keeps a copy of each key event until the screen
# reader answers, and the program ends on the key that closes the farewell box before that answer.
# The suppression that names the bridge's filter needs whole allocation stacks, which Qt's libraries
# give only to the slow unwinder.
[[ -n ${ASAN_OPTIONS:-} ]] && export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
start_program

# Start: the title without its colon, the empty frame's invitation, the focused key.
expect_said start 'برنامج تعليم طربلون' 'اضغط حرفًا' '^H '
refuse_said start 'نقطتين|em dash'
heard start

# Tab to a key: the key and its lesson's words, and no dash named between them.
mark_speech
press_keycode 23
expect_said "Tab to a key" '^G ' 'Grapes'
heard "Tab to a key"

# A typed letter: one confirmation, once its sound has ended; the key is not read as well.
mark_speech
from=$(recording_mark)
pressed=$(date +%s.%N)
press_keycode 38
expect_said "a typed letter" '^الحرف A، Apple، تفاحة'
heard "a typed letter"
refuse_said "a typed letter" '^A '
# The confirmation is its text alone, with no role named before it.
refuse_said "a typed letter" '^(notification|إشعار)$'
count_said 'Apple'
((COUNT == 1)) || fail "a typed letter: the lesson was spoken $COUNT times: $(said | tr '\n' '/')"
read -r onset end < <(sound_onset "$from")
[[ -n ${onset:-} ]] || fail "a typed letter: the lesson's sound was not heard"
first=$(tail -n +$((MARK + 1)) "$SPOKEN" | head -n 1 | cut -d'|' -f1)
note "the lesson's sound began $(awk -v a="$pressed" -v b="$onset" 'BEGIN { printf "%.0f", b * 1000 }') ms after the key" \
    "and ended $(awk -v b="$end" -v c="$onset" 'BEGIN { printf "%.0f", (b - c) * 1000 }') ms later;" \
    "the first speech request came $(awk -v p="$pressed" -v o="$onset" -v f="$first" 'BEGIN { printf "%.0f", (f - p - o) * 1000 }') ms after its first audible sample"

# Space on the focused key: Orca names the key pressed, then the confirmation.
mark_speech
press_space
expect_said "Space on the focused key" '^الحرف A، Apple، تفاحة'
count_said 'Apple'
((COUNT == 1)) || fail "Space: the lesson was spoken $COUNT times: $(said | tr '\n' '/')"
heard "Space on the focused key"

# The same letter typed again: confirmed again.
mark_speech
press_keycode 38
expect_said "a repeat" '^الحرف A، Apple، تفاحة'
heard "a repeat"

# Tab onto the frame: an image, named after the card it shows.
mark_speech
press_keycode 23
expect_said "Tab onto the frame" 'صورة الدرس، تفاحة، Apple' 'الحرف A'
heard "Tab onto the frame"

# About and its portrait: the credits as spoken words, then the portrait, what it is and does.
press_keycode 23
mark_speech
press_space
# Orca 43 speaks the portrait's name and description apart, Orca 48 in one utterance.
expect_said "About" 'حول البرنامج' 'الأول من شهر صفر' 'az آت zankaloni دوت example' 'صورة المبرمج' \
    'يفتح موقع المبرمج في المتصفح'
refuse_said "About" 'شَرطة|قاطعة|نقطتين|نقطتان|az at'
heard "About"

# Back in the main window, a site button says first where it leads.
press_keycode 9
mark_speech
press_keycode 23
expect_said "a site button" '^الموقع ' '^يفتح موقع المبرمج في المتصفح، لا تبخل علينا بزيارتك'
heard "a site button"

# Exit, reached with the arrow key beside the site button, and its farewell box: an alert with its
# title, its message and its button. (A mouse click that Orca takes in after the box has appeared
# makes it take the box for the active window unannounced: a blind user presses keys.)
mark_speech
press_keycode 114
expect_said "Exit" '^خروج ' '^زنكلوني يقول، رافقتك السلامة'
mark_speech
press_space
expect_said "the farewell box" 'مكتبة زنكلوني للمعلومات الدينية' 'زنكلوني يتمنى لكم الفائدة ويسألكم الدعاء' '^حسنًا'
heard "the farewell box"
press_keycode 36
wait_program_end 10
((PROGRAM_STATUS == 0)) || fail "the program ended with status $PROGRAM_STATUS"
# Orca ignores TERM; stopped now, it spares the case the trap's wait.
{
    kill -KILL "$ORCA_PID"
    wait "$ORCA_PID"
} 2>/dev/null
note passed
