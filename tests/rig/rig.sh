# shellcheck shell=bash disable=SC2034,SC2119,SC2120,SC2317
# (The cases read the variables these functions set, and poll calls functions by name.)
# The end-to-end rig, sourced by every tests/e2e/e2e_*.sh case, the package's cases and
# bench/run.sh. CTest runs a case as
#     bash tests/e2e/e2e_<name>.sh <build directory>
# and the case begins with
#     source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
#     rig_begin "$1"
# Cases run under `set -uo pipefail` without -e: the rig's functions and a case's checks report by
# their status, and the case says what a failure means (fail).
# Everything runs on private ground (own HOME, XDG_RUNTIME_DIR, X display and audio server), so
# cases run side by side and leave nothing behind. Every process the rig starts is kept by its pid
# and stopped by one trap when the case ends: passed, failed, interrupted or out of time.
# Screenshots stay in <build>/e2e-shots/<case>/; logs stay in a temp dir that goes with the case
# (RIG_KEEP=1 keeps it and prints where). Where the program's controls lie comes from the windows'
# own tables: the build writes them out as tests/rig/controls.sh (print_layout.cpp), which rig_begin
# sources, and a case finds a control by its accessible name (a caption, mostly) or its designer name.
#
# Case and processes
#   rig_begin BUILD [SECONDS]  private temp dirs and environment, the trap, the case's time limit
#                              (default 90 s). Skips the case (status 77) when Xvfb is missing.
#                              The case is named after its script unless RIG_CASE names it.
#                              Sets RIG_BUILD, RIG_TMP, RIG_SHOTS. A case may set RIG_PROGRAM, the
#                              program start_program starts, before it (default RIG_BUILD/tarbalun).
#   fail MESSAGE               "FAIL: MESSAGE" on stderr, ends the case with status 1.
#   note MESSAGE               a progress line on stderr.
#   rig_spawn CMD [ARG...]     starts CMD in the background (redirect the call to redirect CMD);
#                              its pid goes to RIG_PID and to the trap's list.
#   poll SECONDS CMD [ARG...]  runs CMD every 0.1 s until it succeeds (status 0) or the time is up
#                              (status 1).
#   wait_for SECONDS WHAT CMD [ARG...]   poll, or fail "timed out after N s waiting for WHAT".
#   above A B / below A B      numeric comparisons of decimals (status 0 when true).
#
# Display
#   start_xvfb [WxHxD]         Xvfb on a free display (default 1024x768x24); exports DISPLAY.
#                              Sets SCREEN_W, SCREEN_H.
#   start_tray                 a tray host (trayer) at the screen's top right; sets TRAY_WIN.
#   screenshot NAME            the whole screen as RIG_SHOTS/NAME.png; sets SHOT to its path.
#   client_region X Y W H      prints the ImageMagick geometry WxH+X+Y of a rectangle given in
#                              WIN's client coordinates, in screen coordinates (needs window_geometry).
#   colours_in PNG GEOMETRY    sets COLOURS to the number of distinct colours in that part of the image.
#   difference PNG PNG GEOMETRY   sets DIFF to the normalised RMS difference (0..1) of that part.
#   frame_shows FILE           status 0 when the picture frame (FRAME_X, FRAME_Y, FRAME_W, FRAME_H in
#                              WIN's client area: Pic1's place) shows FILE stretched over it; sets
#                              FRAME_DIFF. FRAME_INNER_X, _Y, _W, _H: the part clear of any border
#                              the skin may draw.
#   expect_picture FILE [WHY]  frame_shows within 10 s, or fail.
# Functions that find or measure set variables instead of printing: a failure inside a command
# substitution would end only the substitution, not the case.
#
# Wayland
#   start_weston [WxH]         weston's headless backend (default 1024x768) on a plain background of
#                              the colour WESTON_BACKGROUND; exports WAYLAND_DISPLAY. It draws no
#                              title bars: the clients draw their own.
#   wayland_screenshot NAME    the whole output as RIG_SHOTS/NAME.png; sets SHOT to its path.
#
# Audio
#   start_pulse                a PulseAudio server with one null sink (test_sink, 48 kHz stereo) and
#                              a silent stream keeping it running; exports PULSE_SERVER, sets
#                              PULSE_PID to the server's pid.
#   start_pipewire             the same through PipeWire: pipewire, wireplumber and pipewire-pulse on
#                              a private session bus, with one null sink (test_sink, 48 kHz stereo)
#                              and a silent stream keeping it running; no PulseAudio daemon. Exports
#                              PULSE_SERVER. Fails at once, with the daemons' log, when one of them ends.
#                              Their log, RIG_TMP/pipewire.log, says when the graph missed a period.
#   no_audio_server            points PULSE_SERVER at a socket nobody serves.
#   start_load / stop_load     two busy loops beside the program, as on a busy machine.
#   start_recorder [MS]        records test_sink's monitor (raw s16le 48 kHz stereo) through a fifo
#                              into RECORDING, MS ms behind (default 20); returns once it flows.
#   recording_mark             prints the recording's current length in bytes, on a frame boundary.
#   recording_stats FROM [TO]  sox's statistics of the recording between two marks (TO: its end);
#                              sets REC_RMS and REC_PEAK (0..1).
#
# Opening addresses
#   fake_xdg_open              puts an xdg-open first on PATH that appends each argument, one a line,
#                              to OPENED (the file is created empty).
#
# The program
#   rig_copy_program [DIR]     copies the build's program and its 52 lesson files into DIR (default
#                              RIG_TMP/app) and sets RIG_APP to it: start_program then runs that
#                              copy, whose files a case may replace.
#   start_program [ARG...]     starts RIG_PROGRAM (a path; default ./tarbalun) from RIG_APP (the
#                              build unless a copy was made) or RIG_PROGRAM_DIR, through the command
#                              RIG_RUN_WITH (an array, e.g. env -u HOME; empty by default), and
#                              waits for its main window and for it to hold still where it settles;
#                              sets PID, WIN and (through window_geometry) WIN_X, WIN_Y,
#                              WIN_W, WIN_H, WIN_MAP. Its output goes to PROGRAM_LOG. The window
#                              must come within RIG_WINDOW_SECONDS (default 20).
#   find_window TITLE [SECONDS]   sets FOUND to the id of the program's visible window with exactly
#                              that title, or fails after SECONDS (default 10).
#   window_geometry [ID]       sets WIN_X, WIN_Y (client area, screen coordinates), WIN_W, WIN_H
#                              and WIN_MAP (IsViewable, IsUnMapped...) of ID (default WIN).
#   window_settles ID          waits for the window ID to hold still where it settles (a window
#                              moves to its place once it knows its frame, right after it shows)
#                              and sets WIN_X... as window_geometry does.
#   MAIN_W, MAIN_H, ABOUT_W, ABOUT_H   the two windows' client areas at scale 1, as the cases expect
#                              them (figures of the rig's own, which the cases check the program by).
#   control_rect NAME          sets CONTROL_X, CONTROL_Y, CONTROL_W, CONTROL_H to the place of the
#                              control of that accessible name ("نبذة", "H", "صورة المبرمج") or
#                              designer name (Pic1), in its window's client area at scale 1.
#   controls_from_accessibility   where there is no build tree (the installed package's test), reads
#                              the main window's buttons and picture frame from the running
#                              program's accessibility tree instead (start_accessibility first).
#   control_centre NAME        sets X, Y to the middle of that control.
#   click_at X Y [ID]          clicks the left button at client position X,Y of ID (default WIN).
#   click_control NAME [ID]    clicks the middle of the control of that name in ID (default WIN).
#   click_letter L             clicks the main window's key of capital letter L.
#   press_key KEY [ID]         focuses ID (default WIN) and presses KEY (xdotool's key names).
#   press_keycode CODE [HELD...]  presses the physical key CODE (evdev key code: a 38, b 56, Return
#                              36, Right 114) through XTEST while the keys HELD are down (Shift 50);
#                              the active keyboard layout decides what it types. Focuses nothing.
#   hold_keycode CODE, release_keycode CODE   the key's press and its release apart, as a finger
#                              that holds a key down while something answers the press.
#   RIG_PROGRAM_DIR            the directory start_program runs ./tarbalun from (default the build).
#
# Session bus, D-Bus notification area and accessibility
#   start_session_bus          a private session D-Bus (once per case); exports DBUS_SESSION_BUS_ADDRESS.
#   start_status_notifier_watcher   a StatusNotifierWatcher with a host, as a panel brings, on the
#                              session bus; it lists the items that register in ITEMS.
#   stop_status_notifier_watcher    stops it, as a panel that ends.
#   expect_item WHEN N         waits until the program's item has registered N times, then checks
#                              what a panel shows of it: the portrait at six sizes, the tip, active.
#   start_accessibility        a session D-Bus and the accessibility bus on it; a program started
#                              afterwards shows its accessible tree (QT_LINUX_ACCESSIBILITY_ALWAYS_ON).
#   atspi [ARG...]             runs the Python script on stdin with pyatspi under /usr/bin/python3
#                              (the system's interpreter, which has the binding), bounded to 40 s,
#                              with atspi_tree.py (program, walk, find) on its module path.
#   atspi_button APP NAME [press]   waits for a push button of that accessible name in the
#                              application APP on the accessibility bus; with "press", presses it.
#   press_button NAME          presses the program's button of that accessible name through the
#                              accessibility bus, as an assistive tool does, whatever the display.
#   program_alive              status 0 while the program runs.
#   wait_program_end SECONDS   waits for the program to end; sets PROGRAM_STATUS.
#   stop_program               ends the program (TERM) and waits for it, so that another can start.

RIG_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The two windows' client areas (8250 x 6930 and 3930 x 2520 twips, fifteen to a pixel).
MAIN_W=550 MAIN_H=462
ABOUT_W=262 ABOUT_H=168
declare -A RIG_CONTROL=() RIG_NAMED=()

RIG_MAIN_TITLE='برنامج: تعليم طربلون'
RIG_PIDS=()
RIG_RUN_WITH=()

note() { printf '%s: %s\n' "${RIG_CASE:-e2e}" "$*" >&2; }

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

rig_track() {
    RIG_PIDS+=("$1")
    echo "$1" >>"$RIG_TMP/pids"
}

rig_spawn() {
    "$@" &
    RIG_PID=$!
    rig_track "$RIG_PID"
}

poll() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    # SECONDS counts whole seconds; the extra round keeps a bound of N from ending early.
    while ((SECONDS <= deadline)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

wait_for() {
    local seconds=$1 what=$2
    shift 2
    poll "$seconds" "$@" || fail "timed out after $seconds s waiting for $what"
}

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 > b + 0) }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 < b + 0) }'; }

rig_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "the tool '$tool' is missing"
    done
}

rig_begin() {
    RIG_BUILD=$(cd "${1:?the build directory is the first argument}" && pwd) || fail "no build directory '$1'"
    RIG_LIMIT=${2:-90}
    RIG_CASE=${RIG_CASE:-$(basename "$0" .sh)}
    if ! command -v Xvfb >/dev/null; then
        echo "SKIP: Xvfb is not installed" >&2
        exit 77
    fi
    [[ -x ${RIG_PROGRAM:-$RIG_BUILD/tarbalun} ]] || fail "no program at ${RIG_PROGRAM:-$RIG_BUILD/tarbalun}: build first"
    rig_load_controls

    RIG_TMP=$(mktemp -d -t "tarbalun-$RIG_CASE.XXXXXX") || fail "cannot make a temp dir"
    RIG_SHOTS=$RIG_BUILD/e2e-shots/$RIG_CASE
    rm -rf "$RIG_SHOTS"
    mkdir -p "$RIG_SHOTS" "$RIG_TMP/home" "$RIG_TMP/xdg" "$RIG_TMP/bin"
    chmod 700 "$RIG_TMP/xdg"
    trap rig_end EXIT
    trap 'fail "interrupted"' INT TERM HUP
    trap 'fail "the case ran out of its $RIG_LIMIT s"' USR1

    # Nothing of the machine's session reaches the case: not its display, its audio server, its
    # D-Bus session or its configuration.
    export HOME=$RIG_TMP/home XDG_RUNTIME_DIR=$RIG_TMP/xdg
    export XDG_CONFIG_HOME=$RIG_TMP/home/.config XDG_CACHE_HOME=$RIG_TMP/home/.cache
    export XDG_DATA_HOME=$RIG_TMP/home/.local/share
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER PULSE_SERVER QT_QPA_PLATFORM
    # Nor a case that starts cases, as bench/run.sh does with start_pulse's variables exported:
    # pipewire-pulse listens under PULSE_RUNTIME_PATH, pipewire under PIPEWIRE_RUNTIME_DIR, before
    # XDG_RUNTIME_DIR.
    unset PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_SINK PULSE_SOURCE PIPEWIRE_RUNTIME_DIR PIPEWIRE_REMOTE
    export PATH=$RIG_TMP/bin:$PATH
    # A client that finds no server must not start one of its own, outside the trap's list.
    printf 'autospawn = no\n' >"$RIG_TMP/client.conf"
    export PULSE_CLIENTCONFIG=$RIG_TMP/client.conf
    export LC_ALL=C.UTF-8

    : >"$RIG_TMP/pids"
    # The watchdog's sleeps are its own children, stopped with it, so that nothing outlives the
    # case. The case's trap runs only once the command in its foreground has ended: a command that
    # hangs is stopped for it, while the processes the rig keeps stay for the trap to stop in order.
    local case_pid=$$
    (
        trap 'kill "$sleeper" 2>/dev/null; wait "$sleeper"; exit 0' TERM
        watchdog=$BASHPID
        sleep "$RIG_LIMIT" &
        sleeper=$!
        wait "$sleeper" || exit 0
        # An orphaned watchdog signals nobody: the case's pid may belong to another process by now.
        (($(ps -o ppid= -p "$watchdog") == case_pid)) || exit 0
        kill -USR1 "$case_pid"
        sleep 5 &
        sleeper=$!
        wait "$sleeper" || exit 0
        rig_stop_foreground "$case_pid"
    ) &
    RIG_WATCHDOG=$!
}

rig_stop_tree() {
    local child
    for child in $(ps -o pid= --ppid "$1"); do
        rig_stop_tree "$child"
    done
    kill -TERM "$1" 2>/dev/null
}

rig_stop_foreground() {
    local child
    for child in $(ps -o pid= --ppid "$1"); do
        [[ $child == "$BASHPID" ]] || grep -qx "$child" "$RIG_TMP/pids" || rig_stop_tree "$child"
    done
}

# True while PID is a live (not yet ended) child of the case's shell. A pid that ended and was
# reaped may belong to another process by now; its parent then is not this shell.
rig_ours() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    local state=${stat%% *} rest=${stat#* }
    [[ $state != Z && ${rest%% *} == "$$" ]]
}

rig_none_ours() {
    local pid
    for pid in "${RIG_PIDS[@]}"; do
        rig_ours "$pid" && return 1
    done
    return 0
}

rig_end() {
    local status=$?
    trap - EXIT INT TERM HUP USR1
    kill "$RIG_WATCHDOG" 2>/dev/null
    if ((status != 0)) && [[ -n ${DISPLAY:-} ]]; then
        timeout 10 import -window root "$RIG_SHOTS/at-failure.png" 2>/dev/null &&
            note "the screen at the failure: $RIG_SHOTS/at-failure.png"
    fi
    if ((status != 0)) && [[ -s ${PROGRAM_LOG:-} ]]; then
        note "the program's output, last lines:"
        tail -n "${RIG_LOG_LINES:-20}" "$PROGRAM_LOG" >&2
    fi
    # Stopped in reverse order of start, so the program goes before its display and audio server.
    local i pid
    for ((i = ${#RIG_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${RIG_PIDS[i]}
        rig_ours "$pid" && kill -TERM "$pid" 2>/dev/null
    done
    poll 3 rig_none_ours
    for pid in "${RIG_PIDS[@]}"; do
        if rig_ours "$pid"; then
            note "process $pid did not stop on TERM; killing it"
            kill -KILL "$pid" 2>/dev/null
        fi
    done
    if [[ ${RIG_KEEP:-0} == 1 ]]; then
        note "kept $RIG_TMP"
    else
        rm -rf "$RIG_TMP"
    fi
    exit "$status"
}

rig_display_answers() { timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; }

start_xvfb() {
    local screen=${1:-1024x768x24}
    rig_require xdotool xwininfo xprop import convert compare
    local dnum=$RIG_TMP/display
    : >"$dnum"
    # An X server resets when its last client leaves, and a client that connects during the reset
    # is turned away: the rig's own short-lived queries would make the program's start a gamble.
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset 5>"$dnum" >"$RIG_TMP/xvfb.log" 2>&1 &
    rig_track $!
    # Xvfb writes the display's number, ending the line, once it accepts clients.
    wait_for 10 "Xvfb to name its display" grep -q '^[0-9][0-9]*$' "$dnum"
    DISPLAY=:$(head -n 1 "$dnum")
    export DISPLAY
    wait_for 10 "Xvfb on $DISPLAY to accept a client" rig_display_answers
    export QT_QPA_PLATFORM=xcb
    SCREEN_W=${screen%%x*}
    SCREEN_H=${screen#*x}
    SCREEN_H=${SCREEN_H%%x*}
    note "Xvfb on $DISPLAY, $SCREEN_W x $SCREEN_H"
}

rig_tray_window() { TRAY_WIN=$(timeout 5 xdotool search --classname '^panel$' 2>/dev/null | head -n 1) && [[ -n $TRAY_WIN ]]; }

start_tray() {
    rig_require trayer
    rig_spawn trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
        >"$RIG_TMP/trayer.log" 2>&1
    wait_for 10 "the tray host's window" rig_tray_window
}

WESTON_BACKGROUND='#00ff00'

start_weston() {
    rig_require weston weston-screenshooter
    local size=${1:-1024x768}
    # No panel, no animations, no screen lock: the output shows the clients on a plain background.
    cat >"$RIG_TMP/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff${WESTON_BACKGROUND#\#}
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
EOF
    # --debug lets the screenshooter in.
    rig_spawn weston --config="$RIG_TMP/weston.ini" --backend=headless-backend.so --use-pixman \
        --width="${size%x*}" --height="${size#*x}" --socket=wayland-tarbalun --idle-time=0 --debug \
        >"$RIG_TMP/weston.log" 2>&1
    export WAYLAND_DISPLAY=wayland-tarbalun
    wait_for 10 "weston's socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    rig_weston_ready() { wayland_screenshot weston-ready; }
    wait_for 10 "weston to take a screenshot" rig_weston_ready
    note "weston on $WAYLAND_DISPLAY, $size"
}

wayland_screenshot() {
    SHOT=$RIG_SHOTS/$1.png
    local dir=$RIG_TMP/screenshooter
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && timeout 10 weston-screenshooter) >"$RIG_TMP/screenshooter.log" 2>&1 &&
        mv "$dir"/wayland-screenshot-*.png "$SHOT" 2>>"$RIG_TMP/screenshooter.log"
}

# GNOME Shell, headless on a virtual monitor, as Debian's default desktop runs: native Wayland with
# Xwayland beside it. An extension of the rig's own lets org.gnome.Shell.Eval answer, which reads
# the panel and the windows as the shell has them. Every other extension starts off.
GNOME_APPINDICATOR=ubuntu-appindicators@ubuntu.com

rig_shell_answers() { shell_eval '1' && [[ $EVAL == 1 ]]; }

start_gnome_shell() {
    rig_require gnome-shell gdbus gsettings dbus-daemon
    start_session_bus
    # Its login-manager code aborts without a system bus: a private one.
    local system_bus=$RIG_TMP/system-bus
    rig_spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$system_bus" 2>"$RIG_TMP/system-bus.log"
    wait_for 10 "the private system bus" test -S "$system_bus"
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$system_bus
    # mutter, as root, takes a sockets folder that is not world-writable for someone else's.
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    local version extensions=$XDG_DATA_HOME/gnome-shell/extensions/rig-eval@tarbalun
    version=$(gnome-shell --version | awk '{ print $3 }')
    mkdir -p "$extensions"
    printf '{"uuid": "rig-eval@tarbalun", "name": "rig", "description": "lets the rig ask the shell", "shell-version": ["%s"]}\n' \
        "${version%%.*}" >"$extensions/metadata.json"
    if ((${version%%.*} >= 45)); then
        cat >"$extensions/extension.js" <<'JS'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class RigEval extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() {}
}
JS
    else
        printf 'function init() {}\nfunction enable() { global.context.unsafe_mode = true; }\nfunction disable() {}\n' \
            >"$extensions/extension.js"
    fi
    gsettings set org.gnome.shell enabled-extensions "['rig-eval@tarbalun']" ||
        fail "gsettings cannot switch the rig's extension on"
    gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
    gsettings set org.gnome.desktop.interface enable-animations false
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    rig_spawn gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display wayland-gnome \
        >"$RIG_TMP/gnome-shell.log" 2>&1
    export WAYLAND_DISPLAY=wayland-gnome
    wait_for 60 "GNOME Shell to answer" rig_shell_answers
    note "GNOME Shell $version on $WAYLAND_DISPLAY"
}

# shell_eval JS: sets EVAL to what the script's last expression gives, as JSON; false when the
# shell does not answer or the script throws.
shell_eval() {
    local reply
    reply=$(timeout 10 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" 2>&1) || return 1
    [[ $reply =~ ^\(true,\ \'(.*)\'\)$ ]] || return 1
    EVAL=${BASH_REMATCH[1]}
}

# gnome_extension enable|disable UUID
gnome_extension() {
    local method=EnableExtension
    [[ $1 == disable ]] && method=DisableExtension
    timeout 10 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method "org.gnome.Shell.Extensions.$method" "$2" >/dev/null || fail "the shell cannot $1 $2"
}

# The accessible names of the AppIndicator extension's icons in the top bar, one a line, in TRAY_ICONS.
gnome_tray_icons() {
    shell_eval 'Main.panel._rightBox.get_children().map(c => c.get_first_child()).filter(i => i && i.constructor.name.includes("IndicatorStatusIcon") && i.visible).map(i => i.accessible_name).join("|")' ||
        return 1
    TRAY_ICONS=${EVAL#\"}
    TRAY_ICONS=$(tr '|' '\n' <<<"${TRAY_ICONS%\"}")
}

gnome_tray_shows() { gnome_tray_icons && grep -qx "$1" <<<"$TRAY_ICONS"; }

# gnome_screenshot NAME: the whole screen, as the shell draws it, into SHOT.
gnome_screenshot() {
    SHOT=$RIG_SHOTS/$1.png
    timeout 10 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
        --method org.gnome.Shell.Screenshot.Screenshot false false "$SHOT" >/dev/null 2>&1
}

# KDE Plasma, headless: KWin as a Wayland compositor on a virtual output with Xwayland beside it,
# and plasmashell in it, as a Plasma session runs. kwin_eval runs a KWin script and reads what it
# prints from KWin's log.
start_kde() {
    rig_require gdbus dbus-daemon plasmashell
    local kwin
    kwin=$(command -v kwin_wayland) || fail "kwin_wayland is missing (package kwin-wayland)"
    start_session_bus
    local system_bus=$RIG_TMP/system-bus
    rig_spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$system_bus" 2>"$RIG_TMP/system-bus.log"
    wait_for 10 "the private system bus" test -S "$system_bus"
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$system_bus
    # KDE_DEBUG keeps a crashing KDE program from starting the crash dialogue, which waits for ever.
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true XDG_SESSION_TYPE=wayland KDE_DEBUG=1
    # KWin 5 aborts on --version without its own display: the package says which Plasma it is.
    KDE_SESSION_VERSION=$(dpkg-query -W -f '${Version}' kwin-wayland 2>/dev/null | sed 's/^[0-9]*://; s/[.].*//')
    export KDE_SESSION_VERSION
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    # The binary carries a file capability that a container may refuse to run: a plain copy runs.
    cp "$kwin" "$RIG_TMP/kwin_wayland" || fail "cannot copy kwin_wayland"
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_LOGGING_RULES=kwin_scripting.debug=true rig_spawn \
        "$RIG_TMP/kwin_wayland" --virtual --width 1280 --height 800 --xwayland --socket wayland-kde \
        --no-lockscreen >"$RIG_TMP/kwin.log" 2>&1
    KWIN_PID=$RIG_PID
    export WAYLAND_DISPLAY=wayland-kde
    wait_for 30 "KWin's Wayland socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    # KWin opens Xwayland's socket itself, a while later on a busy machine: the display is the X
    # socket KWin holds. Another case's desktop may make a socket at the same moment, and take a
    # number this case's desktop has just given up.
    rig_kwin_x_socket() {
        local inodes socket
        inodes=$(find "/proc/$KWIN_PID/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
        [[ -n $inodes ]] || return 1
        socket=$(awk -v inodes="$inodes" '
            BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) held[list[i]] = 1 }
            ($7 in held) && $8 ~ "^/tmp/[.]X11-unix/X[0-9]+$" { print $8; exit }' /proc/net/unix)
        [[ -n $socket ]] && KDE_DISPLAY=:${socket##*/X}
    }
    wait_for 60 "KWin's Xwayland" rig_kwin_x_socket
    # Plasma 6's KWin guards it with an authority file of its own, and hands it to what it starts.
    local authority
    KDE_XAUTHORITY=
    for authority in "$XDG_RUNTIME_DIR"/xauth_*; do
        [[ -f $authority && ( -z $KDE_XAUTHORITY || $authority -nt $KDE_XAUTHORITY ) ]] && KDE_XAUTHORITY=$authority
    done
    # What the bus starts for the desktop (kded with the tray's watcher among it) shows on KWin too.
    timeout 10 gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.UpdateActivationEnvironment \
        "{'WAYLAND_DISPLAY': '$WAYLAND_DISPLAY', 'DISPLAY': '$KDE_DISPLAY', 'XAUTHORITY': '$KDE_XAUTHORITY', 'QT_QPA_PLATFORM': 'wayland',
          'XDG_CURRENT_DESKTOP': 'KDE', 'KDE_FULL_SESSION': 'true', 'KDE_SESSION_VERSION': '$KDE_SESSION_VERSION',
          'XDG_SESSION_TYPE': 'wayland', 'KDE_DEBUG': '1'}" >/dev/null || fail "cannot hand the desktop's environment to the session bus"
    (QT_QPA_PLATFORM=wayland DISPLAY=$KDE_DISPLAY XAUTHORITY=$KDE_XAUTHORITY exec plasmashell --no-respawn) \
        >"$RIG_TMP/plasmashell.log" 2>&1 &
    PLASMASHELL=$!
    rig_track "$PLASMASHELL"
    rig_plasmashell_answers() { rig_bus_has org.kde.plasmashell; }
    wait_for 60 "plasmashell" rig_plasmashell_answers
    note "KDE Plasma $KDE_SESSION_VERSION on $WAYLAND_DISPLAY, Xwayland on $KDE_DISPLAY"
}

rig_bus_has() {
    timeout 5 gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# kwin_eval JS [keep]: runs the script in KWin; sets EVAL to the lines it printed with rig(text).
# With "keep" the script stays loaded (its connections live on) until kwin_unload NAME; its name
# is in KWIN_SCRIPT, and EVAL takes what it printed while it ran.
KWIN_SCRIPTS=0
kwin_eval() {
    KWIN_SCRIPTS=$((KWIN_SCRIPTS + 1))
    KWIN_SCRIPT=rig$KWIN_SCRIPTS
    local file=$RIG_TMP/kwin-$KWIN_SCRIPTS.js mark="RIG$KWIN_SCRIPTS "
    printf 'function rig(text) { print("%s" + text); }\n%s\nrig("end");\n' "$mark" "$1" >"$file"
    timeout 10 gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$file" "$KWIN_SCRIPT" >/dev/null || return 1
    timeout 10 gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.start >/dev/null || return 1
    rig_kwin_printed() { grep -q "${mark}end" "$RIG_TMP/kwin.log"; }
    poll 10 rig_kwin_printed || return 1
    [[ ${2:-} == keep ]] || kwin_unload "$KWIN_SCRIPT"
    EVAL=$(kwin_printed "$KWIN_SCRIPT" | grep -vx end)
    return 0
}

# kwin_printed NAME: what the script NAME printed so far, a line each.
kwin_printed() { grep -o "RIG${1#rig} .*" "$RIG_TMP/kwin.log" | sed "s/^RIG${1#rig} //; s/\"\$//"; }

kwin_unload() {
    timeout 10 gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript "$1" >/dev/null
}

rig_pulse_answers() { timeout 5 pactl info >/dev/null 2>&1; }

start_pulse() {
    rig_require pulseaudio pactl pacat parec sox
    local pulse=$RIG_TMP/pulse
    mkdir -p "$pulse/run" "$pulse/state"
    export PULSE_RUNTIME_PATH=$pulse/run PULSE_STATE_PATH=$pulse/state
    # Started without a display, so that it loads no X11 modules.
    env -u DISPLAY pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disable-shm=true --log-target=stderr \
        --load="module-native-protocol-unix socket=$pulse/native auth-anonymous=1" \
        --load="module-null-sink sink_name=test_sink rate=48000 channels=2" \
        >"$RIG_TMP/pulse.log" 2>&1 &
    PULSE_PID=$!
    rig_track "$PULSE_PID"
    export PULSE_SERVER=unix:$pulse/native
    wait_for 15 "the PulseAudio server to answer" rig_pulse_answers
    # An idle null sink's monitor delivers nothing, and silent gaps would vanish from the recording.
    rig_spawn pacat --playback --device=test_sink --raw --format=s16le --rate=48000 --channels=2 /dev/zero \
        >>"$RIG_TMP/pulse.log" 2>&1
}

# The daemons start_pipewire started, as NAME:PID.
RIG_PIPEWIRE_DAEMONS=()

# Each daemon logs its warnings, and the nodes' messages of the info level, among them their word
# that a client of the graph missed a period ("client too slow", "client missed 1 wakeups").
rig_pipewire_spawn() {
    env -u DISPLAY PIPEWIRE_DEBUG="${PIPEWIRE_DEBUG:-2,pw.node:3}" "$1" >>"$RIG_TMP/pipewire.log" 2>&1 &
    rig_track $!
    RIG_PIPEWIRE_DAEMONS+=("$1:$!")
}

# The log's last words above the info level: the nodes' comings and goings would hide them.
rig_pipewire_log() { grep -v '^\[I\]' "$RIG_TMP/pipewire.log" | tail -n 20; }

# Ends the case at once when a daemon has ended: nothing it was to offer comes any more, and its
# last words are in the log.
rig_pipewire_alive() {
    local daemon
    for daemon in "${RIG_PIPEWIRE_DAEMONS[@]}"; do
        rig_ours "${daemon#*:}" ||
            fail "${daemon%%:*} ended while PipeWire started; its log: $(rig_pipewire_log)"
    done
}

rig_pipewire_wait() {
    local seconds=$1 what=$2
    shift 2
    poll "$seconds" "$@" ||
        fail "timed out after $seconds s waiting for $what; the log: $(rig_pipewire_log)"
}

# A socket file exists from its bind, before its listen: a client is sure of an answer only once
# one has answered. The session manager gives up at once on a refused connection, and then no sink
# ever becomes the default.
rig_pipewire_answers() { rig_pipewire_alive && timeout 5 pw-cli info 0 >/dev/null 2>&1; }
rig_pipewire_pulse_listens() { rig_pipewire_alive && test -S "$XDG_RUNTIME_DIR/pulse/native"; }
rig_pipewire_sink() { rig_pipewire_alive && timeout 5 pactl list short sinks 2>/dev/null | grep -qw test_sink; }
# The session manager makes the only sink the default once it has settled, and links streams to it.
rig_pipewire_default() { rig_pipewire_alive && [[ $(timeout 5 pactl get-default-sink 2>/dev/null) == test_sink ]]; }

# Each step waits for what the next one needs; the time limits only bound a machine that stalls.
start_pipewire() {
    rig_require pipewire wireplumber pipewire-pulse pw-cli pactl pacat parec sox
    local conf=$XDG_CONFIG_HOME/pipewire/pipewire.conf.d
    mkdir -p "$conf"
    # The server's own null sink, which drives the graph by its timer as a sound card would.
    printf '%s\n' 'context.objects = [' \
        '    { factory = adapter' \
        '      args = { factory.name = support.null-audio-sink node.name = test_sink media.class = Audio/Sink' \
        '               audio.position = [ FL FR ] audio.rate = 48000 node.driver = true } }' \
        ']' >"$conf/test-sink.conf"
    # The session manager and the server meet on the session bus.
    start_session_bus
    RIG_PIPEWIRE_DAEMONS=()
    rig_pipewire_spawn pipewire
    rig_pipewire_wait 30 "pipewire to answer" rig_pipewire_answers
    rig_pipewire_spawn wireplumber
    rig_pipewire_spawn pipewire-pulse
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    rig_pipewire_wait 30 "pipewire-pulse's socket ${PULSE_SERVER#unix:}" rig_pipewire_pulse_listens
    rig_pipewire_wait 30 "pipewire-pulse to offer test_sink" rig_pipewire_sink
    rig_pipewire_wait 30 "the session manager to make test_sink the default sink" rig_pipewire_default
    rig_spawn pacat --playback --device=test_sink --raw --format=s16le --rate=48000 --channels=2 /dev/zero \
        >>"$RIG_TMP/pipewire.log" 2>&1
}

start_load() {
    LOAD_PIDS=()
    local loop
    for loop in 1 2; do
        rig_spawn bash -c 'while :; do :; done'
        LOAD_PIDS+=("$RIG_PID")
    done
}

stop_load() {
    local pid
    for pid in "${LOAD_PIDS[@]}"; do
        rig_ours "$pid" && kill -TERM "$pid"
        wait "$pid" 2>/dev/null
    done
    LOAD_PIDS=()
}

no_audio_server() {
    export PULSE_SERVER=unix:$RIG_TMP/no-audio-server
}

recording_mark() {
    local size
    size=$(stat -c %s "$RECORDING" 2>/dev/null) || size=0
    echo $((size / 4 * 4))
}

rig_recording_flows() { (($(recording_mark) >= 48000 * 4 / 10)); }

start_recorder() {
    RECORDING=$RIG_TMP/recording.raw
    local fifo=$RIG_TMP/recording.fifo
    rm -f "$fifo"
    mkfifo "$fifo"
    rig_spawn cat "$fifo" >"$RECORDING"
    # The fifo is opened inside the background job, so that the case never blocks on it. parec's
    # default buffer is two seconds, lost when it is stopped: a short latency keeps the file current.
    (exec parec --device=test_sink.monitor --raw --format=s16le --rate=48000 --channels=2 \
        --latency-msec="${1:-20}" >"$fifo" 2>>"$RIG_TMP/pulse.log") &
    rig_track $!
    wait_for 15 "the recording to flow" rig_recording_flows
}

recording_stats() {
    local from=$1 to=${2:-$(recording_mark)}
    ((to > from)) || fail "no recording between bytes $from and $to"
    local stats
    # dd reads just the range: tail piped into head ends on SIGPIPE, a failure under pipefail.
    stats=$(dd if="$RECORDING" iflag=skip_bytes,count_bytes bs=64K skip="$from" count="$((to - from))" status=none |
        sox -t raw -r 48000 -e signed-integer -b 16 -c 2 - -n stat 2>&1) || fail "sox cannot read the recording: $stats"
    REC_RMS=$(awk '/^RMS +amplitude:/ { print $3 }' <<<"$stats")
    REC_PEAK=$(awk '/^Maximum amplitude:/ { max = $3 } /^Minimum amplitude:/ { min = -$3 }
        END { print (max > min ? max : min) }' <<<"$stats")
    [[ -n $REC_RMS && -n $REC_PEAK ]] || fail "unexpected output of sox stat: $stats"
}

fake_xdg_open() {
    OPENED=$RIG_TMP/opened.txt
    : >"$OPENED"
    cat >"$RIG_TMP/bin/xdg-open" <<EOF
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument" >>'$OPENED'; done
EOF
    chmod +x "$RIG_TMP/bin/xdg-open"
}

rig_visible_window() {
    FOUND=$(timeout 5 xdotool search --all --onlyvisible --pid "$PID" --name "^$1\$" 2>/dev/null | head -n 1)
    [[ -n $FOUND ]] && return 0
    # A program left at the C locale's character type has Xlib write the old WM_NAME, where xdotool
    # looks, as Latin-1 bytes of the UTF-8 title (e2e_locale holds the program to it); desktops
    # show _NET_WM_NAME, which holds the title as it is.
    local id
    for id in $(timeout 5 xdotool search --all --onlyvisible --pid "$PID" --name '' 2>/dev/null); do
        [[ $(timeout 5 xprop -id "$id" _NET_WM_NAME 2>/dev/null) == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]] &&
            FOUND=$id && return 0
    done
    return 1
}

find_window() {
    local title=$1 seconds=${2:-10}
    poll "$seconds" rig_visible_window "$title" || fail "no visible window titled '$title' after $seconds s"
}

window_geometry() {
    local id=${1:-$WIN} info
    info=$(timeout 5 xwininfo -id "$id" 2>&1) || fail "xwininfo cannot see window $id: $info"
    WIN_X=$(awk -F: '/Absolute upper-left X/ { print $2 + 0 }' <<<"$info")
    WIN_Y=$(awk -F: '/Absolute upper-left Y/ { print $2 + 0 }' <<<"$info")
    WIN_W=$(awk -F: '/^ *Width:/ { print $2 + 0 }' <<<"$info")
    WIN_H=$(awk -F: '/^ *Height:/ { print $2 + 0 }' <<<"$info")
    WIN_MAP=$(awk -F': *' '/Map State/ { print $2 }' <<<"$info")
}

rig_copy_program() {
    RIG_APP=${1:-$RIG_TMP/app}
    mkdir -p "$RIG_APP" || fail "cannot make the program's directory"
    cp "$RIG_BUILD/tarbalun" "$RIG_BUILD"/[A-Z].jpg "$RIG_BUILD"/[a-z].wav "$RIG_APP/" ||
        fail "cannot copy the program and its lesson files"
}

start_program() {
    PROGRAM_LOG=$RIG_TMP/program.log
    (cd "${RIG_APP:-${RIG_PROGRAM_DIR:-$RIG_BUILD}}" && exec "${RIG_RUN_WITH[@]}" "${RIG_PROGRAM:-./tarbalun}" "$@") >"$PROGRAM_LOG" 2>&1 &
    PID=$!
    rig_track "$PID"
    rig_program_window() {
        if ! program_alive; then
            wait "$PID"
            fail "the program ended at start with status $?"
        fi
        rig_visible_window "$RIG_MAIN_TITLE"
    }
    wait_for "${RIG_WINDOW_SECONDS:-20}" "the main window '$RIG_MAIN_TITLE'" rig_program_window
    WIN=$FOUND
    # The window is placed for the frame it expects and settles on the one it gets right after it
    # shows: the cases read its place once it holds still.
    window_settles "$WIN"
}

rig_window_settled() {
    local before="$WIN_X $WIN_Y $WIN_W $WIN_H"
    sleep 0.3
    window_geometry "$1"
    [[ "$WIN_X $WIN_Y $WIN_W $WIN_H" == "$before" ]]
}

window_settles() {
    window_geometry "$1"
    wait_for 10 "window $1 to settle" rig_window_settled "$1"
}

program_alive() { rig_ours "$PID"; }

rig_program_ended() { ! program_alive; }

wait_program_end() {
    local seconds=$1
    wait_for "$seconds" "the program to end" rig_program_ended
    wait "$PID"
    PROGRAM_STATUS=$?
}

stop_program() {
    program_alive && kill -TERM "$PID"
    wait_program_end 10
}

click_at() {
    timeout 5 xdotool mousemove --window "${3:-$WIN}" "$1" "$2" click 1 || fail "xdotool cannot click at $1,$2"
}

press_key() {
    local id=${2:-$WIN}
    # Without a window manager the focus follows nothing: keys go where the focus is put. They go
    # through XTEST, as a keyboard's would; a key sent to the window itself fails on the key's
    # release when the press closes that window.
    timeout 5 xdotool windowfocus --sync "$id" || fail "cannot focus window $id"
    timeout 5 xdotool key "$1" || fail "xdotool cannot press $1"
}

press_keycode() {
    rig_xtest press "$@" || fail "cannot press the key code $1 through XTEST"
}

hold_keycode() {
    rig_xtest down "$1" || fail "cannot hold the key code $1 down through XTEST"
}

release_keycode() {
    rig_xtest up "$1" || fail "cannot release the key code $1 through XTEST"
}

# rig_xtest press|down|up CODE [HELD...]: fakes key events as a keyboard sends them.
rig_xtest() {
    timeout 5 /usr/bin/python3 - "$@" <<'EOF'
import sys
from Xlib import X, display
from Xlib.ext import xtest
d = display.Display()
action, key, held = sys.argv[1], int(sys.argv[2]), [int(code) for code in sys.argv[3:]]
for code in held:
    xtest.fake_input(d, X.KeyPress, code)
if action in ("press", "down"):
    xtest.fake_input(d, X.KeyPress, key)
if action in ("press", "up"):
    xtest.fake_input(d, X.KeyRelease, key)
for code in reversed(held):
    xtest.fake_input(d, X.KeyRelease, code)
d.sync()
EOF
}

rig_a11y_bus_answers() {
    timeout 5 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

start_session_bus() {
    [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] && return 0
    rig_require dbus-daemon dbus-send
    local address=$RIG_TMP/session-bus
    : >"$address"
    dbus-daemon --session --nofork --nopidfile --print-address=5 5>"$address" 2>"$RIG_TMP/dbus.log" &
    rig_track $!
    wait_for 10 "the session bus" grep -q . "$address"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address")
    export DBUS_SESSION_BUS_ADDRESS
}

start_accessibility() {
    local launcher=/usr/libexec/at-spi-bus-launcher
    [[ -x $launcher ]] || fail "$launcher is missing (package at-spi2-core)"
    start_session_bus
    # The launcher starts the accessibility bus and, through it, the registry as processes of its
    # own; a guard stops that whole tree with it.
    (
        "$launcher" --launch-immediately >"$RIG_TMP/atspi.log" 2>&1 &
        launched=$!
        trap 'rig_stop_tree "$launched"; exit 0' TERM
        wait "$launched"
    ) &
    rig_track $!
    wait_for 10 "the accessibility bus" rig_a11y_bus_answers
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

RIG_STATUS_NOTIFIER=$(dirname "${BASH_SOURCE[0]}")/status_notifier.py
RIG_TRAY_TIP='برنامج سلفنداري'

start_status_notifier_watcher() {
    ITEMS=$RIG_TMP/items.txt
    [[ -f $ITEMS ]] || : >"$ITEMS"
    rig_spawn /usr/bin/python3 "$RIG_STATUS_NOTIFIER" watcher "$ITEMS" 2>>"$RIG_TMP/watcher.log"
    RIG_WATCHER=$RIG_PID
}

stop_status_notifier_watcher() {
    kill -TERM "$RIG_WATCHER"
    wait "$RIG_WATCHER" 2>/dev/null
}

# Items are named after the process: org.kde.StatusNotifierItem-PID-N.
rig_registrations() { grep -c "^org\.kde\.StatusNotifierItem-$PID-" "$ITEMS"; }
rig_registered() { (($(rig_registrations) >= $1)); }

expect_item() {
    wait_for 10 "the item to register with the watcher $1" rig_registered "$2"
    local service item colours
    service=$(grep "^org\.kde\.StatusNotifierItem-$PID-" "$ITEMS" | tail -n 1)
    item=$(timeout 10 /usr/bin/python3 "$RIG_STATUS_NOTIFIER" item "$service" 2>&1) ||
        fail "cannot read the item $service: $item"
    note "item $service: $(tr '\n' ';' <<<"$item")"
    grep -qx "tip $RIG_TRAY_TIP" <<<"$item" || fail "the item's tip is not '$RIG_TRAY_TIP': $item"
    grep -qx 'status Active' <<<"$item" || fail "the item is not active: $item"
    # The panel picks the size it draws at; the portrait is a photograph, many colours at any size.
    [[ $(grep '^sizes ' <<<"$item") == 'sizes 16x16 22x22 24x24 32x32 48x48 64x64' ]] ||
        fail "the item's icon sizes are not the six the window carries: $item"
    colours=$(awk '/^colours / { print $2 }' <<<"$item")
    ((colours > 20)) || fail "the item's icon shows only $colours colours, not the portrait: $item"
}

atspi() {
    PYTHONPATH=$RIG_DIR${PYTHONPATH:+:$PYTHONPATH} timeout 40 /usr/bin/python3 - "$@"
}

# install_program: the program's tree as the package lays it out (desktop entry, icons, the command
# on the PATH), installed into the case's folder and made where a desktop looks for applications;
# before the desktop starts, which reads the entries at start. APP_ID is the entry's name.
install_program() {
    cmake --install "$RIG_BUILD" --prefix "$RIG_TMP/installed" >"$RIG_TMP/install.log" 2>&1 ||
        fail "cannot install the program: $(tail -n 3 "$RIG_TMP/install.log")"
    local entries=("$RIG_TMP"/installed/share/applications/*.desktop)
    [[ ${#entries[@]} == 1 && -f ${entries[0]} ]] || fail "the install holds no single desktop entry: ${entries[*]}"
    APP_ID=$(basename "${entries[0]}" .desktop)
    export XDG_DATA_DIRS=$RIG_TMP/installed/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
    export PATH=$RIG_TMP/installed/bin:$PATH
}

# atspi_button APP NAME [press]: waits up to 15 s for a push button of that accessible name in the
# application APP on the accessibility bus; with "press", presses it.
atspi_button() {
    atspi "$@" <<'PY'
import sys, time
import pyatspi
from atspi_tree import walk

app_name, name = sys.argv[1], sys.argv[2]
deadline = time.time() + 15
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == app_name:
            for node in walk(app):
                if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
                    if sys.argv[3:] == ["press"]:
                        node.queryAction().doAction(0)
                    sys.exit(0)
    time.sleep(0.2)
sys.exit("no button named %s in %s on the accessibility bus" % (name, app_name))
PY
}

press_button() {
    atspi_button "طربلون" "$1" press || fail "cannot press the program's button '$1' through the accessibility bus"
}

screenshot() {
    SHOT=$RIG_SHOTS/$1.png
    timeout 10 import -window root "$SHOT" 2>"$RIG_TMP/import.log" || fail "no screenshot: $(cat "$RIG_TMP/import.log")"
}

client_region() { echo "${3}x${4}+$((WIN_X + $1))+$((WIN_Y + $2))"; }

colours_in() {
    COLOURS=$(convert "$1" -crop "$2" +repage -format '%k' info: 2>&1)
    [[ $COLOURS =~ ^[0-9]+$ ]] || fail "cannot count the colours of $1: $COLOURS"
}

rig_load_controls() {
    local controls=$RIG_BUILD/tests/rig/controls.sh
    # Without a build tree (the installed package's test) a case reads the places from the running
    # program instead: controls_from_accessibility.
    [[ -s $controls ]] || return 0
    # shellcheck source=/dev/null
    source "$controls"
    rig_frame_from_controls
}

rig_frame_from_controls() {
    control_rect Pic1
    FRAME_X=$CONTROL_X FRAME_Y=$CONTROL_Y FRAME_W=$CONTROL_W FRAME_H=$CONTROL_H
    # The skin's border is at most four pixels wide.
    FRAME_INNER_X=$((FRAME_X + 4)) FRAME_INNER_Y=$((FRAME_Y + 4))
    FRAME_INNER_W=$((FRAME_W - 8)) FRAME_INNER_H=$((FRAME_H - 8))
}

# controls_from_accessibility: the places of the running program's buttons (by their accessible
# names) and of its picture frame (Pic1), read from its accessibility tree (start_accessibility
# before start_program), in the main window's client area. Qt gives screen coordinates.
controls_from_accessibility() {
    local lines name rect
    lines=$(atspi "$WIN_X" "$WIN_Y" <<'PY'
import sys
import pyatspi
from atspi_tree import program, walk
x0, y0 = int(sys.argv[1]), int(sys.argv[2])
for node in walk(program()):
    role = node.getRole()
    if role in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_IMAGE) and node.name:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        name = "Pic1" if role == pyatspi.ROLE_IMAGE else node.name
        print("%s\t%d %d %d %d" % (name, e.x - x0, e.y - y0, e.width, e.height))
PY
    ) || fail "cannot read the program's controls from its accessibility tree"
    while IFS=$'\t' read -r name rect; do
        RIG_CONTROL[$name]=$rect
    done <<<"$lines"
    [[ -n ${RIG_CONTROL[Pic1]:-} ]] || fail "the program's accessibility tree shows no picture frame"
    rig_frame_from_controls
}

control_rect() {
    local name=${RIG_NAMED[$1]:-$1}
    [[ -n ${RIG_CONTROL[$name]:-} ]] ||
        fail "no control called '$1' in the windows' layout (no build tree: read it with controls_from_accessibility)"
    read -r CONTROL_X CONTROL_Y CONTROL_W CONTROL_H <<<"${RIG_CONTROL[$name]}"
}

control_centre() {
    control_rect "$1"
    X=$((CONTROL_X + CONTROL_W / 2))
    Y=$((CONTROL_Y + CONTROL_H / 2))
}

click_control() {
    control_centre "$1"
    click_at "$X" "$Y" "${2:-$WIN}"
}

click_letter() { click_control "$1"; }

# The picture is stretched over the frame's outer size and shows inside its border, whose width is
# the skin's: the first comparison tries each width the skin might give and keeps the one that
# fits. The expected picture is scaled once per content.
frame_difference() {
    local borders=("${FRAME_BORDER:-0}") border sum expected width height best=1 best_border=0
    [[ -n ${FRAME_BORDER:-} ]] || borders=(0 1 2 3 4)
    sum=$(md5sum <"$1") || fail "cannot read $1"
    screenshot frame
    for border in "${borders[@]}"; do
        width=$((FRAME_W - 2 * border))
        height=$((FRAME_H - 2 * border))
        expected=$RIG_TMP/expected-${sum%% *}-$border.png
        [[ -f $expected ]] || convert "$1" -auto-orient -resize "${FRAME_W}x${FRAME_H}!" \
            -crop "${width}x${height}+0+0" +repage "$expected" || fail "ImageMagick cannot read $1"
        DIFF=$(convert "$SHOT" -crop "$(client_region $((FRAME_X + border)) $((FRAME_Y + border)) "$width" "$height")" \
            +repage "$expected" -metric RMSE -compare -format '%[distortion]' info: 2>&1)
        [[ $DIFF =~ ^[0-9.e+-]+$ ]] || fail "cannot compare the frame with $1: $DIFF"
        below "$DIFF" "$best" && best=$DIFF best_border=$border
    done
    FRAME_DIFF=$best
    [[ -n ${FRAME_BORDER:-} ]] || ! below "$best" 0.05 || FRAME_BORDER=$best_border
}

frame_shows() {
    frame_difference "$1"
    below "$FRAME_DIFF" 0.05
}

expect_picture() {
    poll 10 frame_shows "$1" || fail "${2:-}: the frame does not show $(basename "$1") (difference $FRAME_DIFF); $SHOT"
}

difference() {
    DIFF=$(convert "$1" "$2" -crop "$3" +repage -metric RMSE -compare -format '%[distortion]' info: 2>&1)
    [[ $DIFF =~ ^[0-9.e+-]+$ ]] || fail "cannot compare $1 with $2: $DIFF"
}
