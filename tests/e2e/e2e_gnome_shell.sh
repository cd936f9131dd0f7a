#!/usr/bin/env bash
# The program on GNOME Shell, Debian's default desktop, headless on a virtual monitor, with the
# AppIndicator extension that Debian's GNOME ships: the tray icon shows in the top bar under the
# program's name and stays there (the extension drops an item that lacks what it reads a second
# after taking it). The extension may come after the program (switched on while it runs) or before
# it; switched off, it takes the icon with it.
# Neither window can be maximized, by any of the shell's ways, not even for a frame: started as the
# session starts it, the program shows through Xwayland, the shell's title bar offers close alone
# (and minimize on the main window), and both windows open at the screen's centre, resizable; made
# to show natively on Wayland, both keep their size.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 150

TRAY_NAME='طربلون'

# The shell starts with the extension off, on a session bus with the accessibility bus, through
# which the case presses the program's buttons whatever display the program shows on; the program's
# desktop entry and icons installed where it finds them.
start_accessibility
install_program
start_gnome_shell

# start_on_gnome LOG [VARIABLE=VALUE...]: the program as the session starts it, in the environment given.
start_on_gnome() {
    PROGRAM_LOG=$RIG_TMP/program-$1.log
    shift
    (cd "$RIG_BUILD" && exec env "$@" ./tarbalun) >"$PROGRAM_LOG" 2>&1 &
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

# What a program started in GNOME's Wayland session finds, Xwayland among it.
shell_eval 'GLib.getenv("DISPLAY") + " " + GLib.getenv("XAUTHORITY")' || fail "the shell does not say its X display"
read -r XWAYLAND_DISPLAY XWAYLAND_AUTHORITY <<<"${EVAL//\"/}"
SESSION=(XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME "WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
    "DISPLAY=$XWAYLAND_DISPLAY" "XAUTHORITY=$XWAYLAND_AUTHORITY")

# JS: the shell's window titled $1.
meta_window() { printf 'global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === "%s")' "$1"; }

# window_facts TITLE: sets FACTS to "client-type can-maximize can-minimize allows-resize x y width
# height" of the window as the shell has it (client type 0 Wayland, 1 X11), and WORK to the work area.
window_facts() {
    shell_eval "(() => { const w = $(meta_window "$1"); if (!w) return ''; const r = w.get_frame_rect();
        const a = w.get_work_area_current_monitor();
        return [w.get_client_type(), w.can_maximize(), w.can_minimize(), w.allows_resize(), r.x, r.y, r.width, r.height,
                a.x, a.y, a.width, a.height].join(' '); })()" || return 1
    FACTS=${EVAL//\"/}
    [[ -n $FACTS ]]
}

# settled TITLE: the window's frame keeps one size for half a second.
settled() {
    local first
    window_facts "$1" || return 1
    first=$(cut -d' ' -f7,8 <<<"$FACTS")
    sleep 0.5
    window_facts "$1" && [[ $(cut -d' ' -f7,8 <<<"$FACTS") == "$first" ]]
}

# refuses_maximize TITLE NAME HOW: fifty maximize requests, both ways, up and down, and across, and
# the window is never larger than before, not for a frame (the shell reports each size it takes).
# HOW is "x11", the _NET_WM_STATE message a pager or a shortcut tool sends the shell, or "keys",
# the shell's shortcuts as a keyboard types them (Super+Up, Alt+F10) on the window made active.
refuses_maximize() {
    local title=$1 name=$2 how=$3 i largest maximized id
    # A window just shown may still take its title bar and its size from the shell: the largest
    # size counts from the one it keeps.
    poll 10 settled "$title" || fail "the $name's size does not settle: $FACTS"
    shell_eval "(() => { const w = $(meta_window "$title"); const r = w.get_frame_rect(); const largest = [r.width, r.height];
        global.rigLargest = largest; w.connect('size-changed', () => { const s = w.get_frame_rect();
        largest[0] = Math.max(largest[0], s.width); largest[1] = Math.max(largest[1], s.height); }); return largest.join('x'); })()" ||
        fail "the shell cannot watch the $name's size"
    local before=${EVAL//\"/}
    local states=("maximized_vert,maximized_horz" maximized_vert maximized_horz)
    [[ $how == x11 ]] && id=$(timeout 5 env "${SESSION[@]}" xdotool search --name "^$title\$" | head -n 1)
    for ((i = 0; i < 50; i++)); do
        if [[ $how == x11 ]]; then
            timeout 5 env "${SESSION[@]}" wmctrl -i -r "$id" -b "add,${states[i % 3]}" || fail "wmctrl cannot ask to maximize the $name"
        else
            shell_eval "(() => { const { Clutter, GLib } = imports.gi; Main.overview.hide(); const w = $(meta_window "$title"); w.activate(global.get_current_time());
                const seat = Clutter.get_default_backend().get_default_seat();
                global.rigKeyboard = global.rigKeyboard || seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
                const keys = ${i} % 2 ? [Clutter.KEY_Alt_L, Clutter.KEY_F10] : [Clutter.KEY_Super_L, Clutter.KEY_Up];
                const t = GLib.get_monotonic_time();
                keys.forEach(k => global.rigKeyboard.notify_keyval(t, k, Clutter.KeyState.PRESSED));
                keys.reverse().forEach(k => global.rigKeyboard.notify_keyval(t + 1000, k, Clutter.KeyState.RELEASED));
                return 1; })()" || fail "the shell cannot type a shortcut for the $name"
        fi
        sleep 0.05
    done
    sleep 1
    shell_eval "(() => { const w = $(meta_window "$title"); return [global.rigLargest.join('x'), w.get_maximized()].join(' '); })()"
    read -r largest maximized <<<"${EVAL//\"/}"
    [[ $largest == "$before" ]] || fail "the $name grew from $before to $largest when asked to maximize ($how)"
    [[ $maximized == 0 ]] || fail "the $name is left maximized ($maximized)"
    note "the $name stays $before through 50 maximize requests ($how)"
}

# centred: the frame whose facts FACTS holds lies in the middle of the work area, give or take the
# title bar's height.
centred() {
    local x y w h ax ay aw ah
    read -r _ _ _ _ x y w h ax ay aw ah <<<"$FACTS"
    ((${x#-} - ax - (aw - w) / 2 <= 2 && ${x#-} - ax - (aw - w) / 2 >= -2)) || return 1
    local dy=$((y - ay - (ah - h) / 2))
    ((dy >= -40 && dy <= 40))
}

# centred_now TITLE: the window as the shell has it now is centred. A window is placed for the frame
# it expects and settles on the one the shell gives it once shown.
centred_now() { window_facts "$1" && centred; }

# shown_as_the_program TITLE NAME: the shell ties the window to the program's desktop entry, so the
# dash and Alt+Tab show the program's icon and name, not a generic icon and the window's title; up
# to GNOME 44 the top bar names the active program, with its icon, too.
shown_as_the_program() {
    shell_eval "(() => { const w = $(meta_window "$1"); w.activate(global.get_current_time());
        const app = imports.gi.Shell.WindowTracker.get_default().get_window_app(w); const icon = app.get_icon();
        return [app.get_id(), app.get_name(), icon ? icon.to_string() : ''].join('|'); })()" ||
        fail "the shell does not say which program the $2 belongs to"
    local got=${EVAL//\"/}
    [[ $got == "$APP_ID.desktop|Tarbalun|$APP_ID" ]] ||
        fail "the shell shows the $2 as '$got' (entry|name|icon), not as $APP_ID.desktop, Tarbalun, its icon"
    top_bar_names() {
        shell_eval "(() => { const menu = Main.panel.statusArea.appMenu; if (!menu) return '-';
            const icon = menu._iconBox.get_child(); return [menu._label.get_text(), icon && icon.gicon ? icon.gicon.to_string() : ''].join('|'); })()" &&
            [[ ${EVAL//\"/} == - || ${EVAL//\"/} == "Tarbalun|$APP_ID" ]]
    }
    poll 5 top_bar_names || fail "the top bar shows the active $2 as '${EVAL//\"/}' (name|icon), not as Tarbalun with its icon"
    note "the shell shows the $2 as the program: $got, the top bar as ${EVAL//\"/}"
}

about_window() {
    press_button 'نبذة'
    about_shown() { window_facts "$ABOUT_TITLE"; }
    wait_for 10 "the About window on GNOME Shell" about_shown
}

ABOUT_TITLE='حول البرنامج'
start_on_gnome xwayland "${SESSION[@]}"
window_facts "$RIG_MAIN_TITLE" || fail "the shell does not know the main window"
read -r client maximizable minimizable resizable _ <<<"$FACTS"
[[ "$client $maximizable $minimizable $resizable" == "1 false true true" ]] ||
    fail "in GNOME's session the main window is client type $client, maximizable $maximizable, minimizable $minimizable, resizable $resizable; expected an X11 window, not maximizable, minimizable, resizable"
poll 5 centred_now "$RIG_MAIN_TITLE" || fail "the main window is not at the screen's centre: $FACTS"
shown_as_the_program "$RIG_MAIN_TITLE" "main window"
refuses_maximize "$RIG_MAIN_TITLE" "main window" x11
about_window
read -r client maximizable minimizable resizable _ <<<"$FACTS"
[[ "$client $maximizable $minimizable $resizable" == "1 false false true" ]] ||
    fail "the About window is client type $client, maximizable $maximizable, minimizable $minimizable, resizable $resizable; expected an X11 window, neither maximizable nor minimizable, resizable"
poll 5 centred_now "$ABOUT_TITLE" || fail "the About window is not at the screen's centre: $FACTS"
shown_as_the_program "$ABOUT_TITLE" "About window"
refuses_maximize "$ABOUT_TITLE" "About window" x11
gnome_screenshot xwayland-windows || note "no screenshot of the shell"
stop_program

# Made to show natively, the main window keeps its size: the shell does not offer to maximize it.
start_on_gnome wayland "${SESSION[@]}" QT_QPA_PLATFORM=wayland
# The shell learns the window's size limits, and its size, a moment after it shows.
native_fixed() {
    window_facts "$RIG_MAIN_TITLE" && read -r client maximizable _ _ _ _ width _ <<<"$FACTS" &&
        [[ "$client $maximizable" == "0 false" ]] && ((width > 0))
}
poll 5 native_fixed ||
    fail "shown natively, the main window is client type $client, maximizable $maximizable; expected a Wayland window, not maximizable"
shown_as_the_program "$RIG_MAIN_TITLE" "native main window"
refuses_maximize "$RIG_MAIN_TITLE" "native main window" keys
stop_program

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
