#!/usr/bin/env bash
# The program on KDE Plasma, headless: KWin as the Wayland compositor on a virtual output, with
# Xwayland, and plasmashell in it. KWin offers maximize to every window it may resize, whatever
# hints the window gives: neither window may be maximizable, natively on Wayland (as Plasma starts
# the program) or on X11, and fifty maximize requests of KWin's own (both ways, up and down, and
# across) leave each at its size, not larger for a frame. KWin ties both ways of showing to the
# program's desktop entry, so the task bar shows its icon and name. The tray item is listed by
# Plasma's watcher and stays listed when plasmashell or kded (the watcher's home) restarts.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
source "$(dirname "${BASH_SOURCE[0]}")/../rig/rig.sh"
rig_begin "$1" 280

ABOUT_TITLE='حول البرنامج'

start_accessibility
install_program
start_kde

# JS: KWin's window titled $1 (Plasma 5 lists clients, 6 windows).
kwin_window() {
    printf '(workspace.windowList ? workspace.windowList() : workspace.clientList()).find(w => w.caption === "%s")' "$1"
}

# window_facts TITLE: sets FACTS to "maximizable minimizable resizable x y width height" of the
# window as KWin has it.
window_facts() {
    kwin_eval "const w = $(kwin_window "$1"); if (w) { const g = w.frameGeometry;
        rig([w.maximizable, w.minimizable, w.resizeable, g.x, g.y, g.width, g.height].join(' ')); }" || return 1
    FACTS=$EVAL
    [[ -n $FACTS ]]
}

# refuses_maximize TITLE NAME: fifty maximize requests of KWin's, both ways, up and down, and
# across, and the window never larger than before (a script kept loaded logs each frame size KWin
# gives the window).
refuses_maximize() {
    local title=$1 name=$2 before largest watcher
    window_facts "$title" || fail "KWin does not know the $name"
    read -r _ _ _ _ _ w h <<<"$FACTS"
    before=${w}x$h
    kwin_eval "const w = $(kwin_window "$title");
        w.frameGeometryChanged.connect(() => rig(w.frameGeometry.width + 'x' + w.frameGeometry.height));" keep ||
        fail "KWin cannot watch the $name"
    watcher=$KWIN_SCRIPT
    kwin_eval "const w = $(kwin_window "$title"); const ways = [[true, true], [true, false], [false, true]];
        for (let i = 0; i < 50; i++) { w.setMaximize(ways[i % 3][0], ways[i % 3][1]); }" ||
        fail "KWin cannot maximize the $name"
    sleep 2
    largest=$(kwin_printed "$watcher" | awk -F x '$1 * $2 > best { best = $1 * $2; size = $0 } END { print size }')
    kwin_unload "$watcher"
    window_facts "$title" || fail "KWin lost the $name"
    read -r _ _ _ _ _ w h <<<"$FACTS"
    [[ -z $largest || $largest == "$before" ]] || fail "the $name went from $before to $largest when KWin maximized it"
    [[ ${w}x$h == "$before" ]] || fail "the $name is ${w}x$h after KWin maximized it, not $before"
    note "the $name stays $before through 50 maximize requests"
}

# shown_as_the_program LABEL: KWin ties the main window to the program's desktop entry (natively by
# the entry's name, under X11 by the window class the entry names), so the task bar shows the
# program's icon and name, and it lists the window there.
shown_as_the_program() {
    kwin_eval "const w = $(kwin_window "$RIG_MAIN_TITLE"); rig([w.desktopFileName, w.resourceClass].join('|'));" ||
        fail "$1: KWin does not say which program the main window belongs to"
    local entry class
    entry=${EVAL%%|*}
    class=${EVAL#*|}
    if [[ $entry != "$APP_ID" ]] &&
        ! { [[ -z $entry ]] && grep -qix "StartupWMClass=$class" "$RIG_TMP/installed/share/applications/$APP_ID.desktop"; }; then
        fail "$1: KWin ties the main window to the entry '$entry', class '$class': not the program's $APP_ID"
    fi
    atspi_button plasmashell "$RIG_MAIN_TITLE" || fail "$1: the task bar does not list the main window"
    note "$1: KWin ties the main window to the program (entry '$entry', class '$class'), the task bar lists it"
}

# windows_refuse LABEL VARIABLE=VALUE...: the program as Plasma starts it, in that environment.
windows_refuse() {
    local label=$1
    shift
    PROGRAM_LOG=$RIG_TMP/program-$label.log
    (cd "$RIG_BUILD" && exec env "$@" ./tarbalun) >"$PROGRAM_LOG" 2>&1 &
    PID=$!
    rig_track "$PID"
    main_shown() {
        program_alive || fail "the program ended at start on KDE Plasma ($label): $(tail -n 5 "$PROGRAM_LOG")"
        window_facts "$RIG_MAIN_TITLE" && read -r _ _ _ _ _ w _ <<<"$FACTS" && ((w > 0))
    }
    wait_for 30 "the main window on KDE Plasma ($label)" main_shown
    read -r maximizable minimizable _ <<<"$FACTS"
    [[ "$maximizable $minimizable" == "false true" ]] ||
        fail "$label: KWin has the main window maximizable $maximizable, minimizable $minimizable; expected not maximizable, minimizable"
    shown_as_the_program "$label"
    refuses_maximize "$RIG_MAIN_TITLE" "main window ($label)"
    press_button 'نبذة'
    about_shown() { window_facts "$ABOUT_TITLE" && read -r _ _ _ _ _ w _ <<<"$FACTS" && ((w > 0)); }
    wait_for 10 "the About window on KDE Plasma ($label)" about_shown
    read -r maximizable _ <<<"$FACTS"
    [[ $maximizable == false ]] || fail "$label: KWin has the About window maximizable"
    refuses_maximize "$ABOUT_TITLE" "About window ($label)"
}

SESSION=(XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "DISPLAY=$KDE_DISPLAY"
    "XAUTHORITY=$KDE_XAUTHORITY")
windows_refuse wayland "${SESSION[@]}"
stop_program
windows_refuse x11 "${SESSION[@]}" QT_QPA_PLATFORM=xcb
timeout 10 spectacle -b -n -f -o "$RIG_SHOTS/kde-x11-windows.png" >/dev/null 2>&1 || note "no screenshot of the desktop"

# The tray: Plasma's watcher (kded's, which plasmashell starts a while after itself) lists the item,
# and goes on listing it when plasmashell restarts, and when kded, the watcher's home, does.
item_listed() {
    local items
    items=$(timeout 5 gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null)
    [[ $items == *StatusNotifierItem* ]]
}
wait_for 90 "Plasma's watcher to list the tray item" item_listed
kill -TERM "$PLASMASHELL"
(QT_QPA_PLATFORM=wayland DISPLAY=$KDE_DISPLAY XAUTHORITY=$KDE_XAUTHORITY exec plasmashell --no-respawn) \
    >"$RIG_TMP/plasmashell-again.log" 2>&1 &
PLASMASHELL=$!
rig_track "$PLASMASHELL"
wait_for 60 "plasmashell again" rig_bus_has org.kde.plasmashell
sleep 2
poll 10 item_listed || fail "the tray item is not listed after plasmashell restarted"
# kded, which holds Plasma's watcher, ended and started again (as after a crash; the bus starts
# it on the first call): the new watcher lists the item once more.
kded=org.kde.kded$KDE_SESSION_VERSION
kded_pid=$(timeout 5 gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$kded" 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
[[ -n $kded_pid ]] || fail "kded is not on the session bus"
kill -TERM "$kded_pid"
watcher_gone() { ! rig_bus_has org.kde.StatusNotifierWatcher; }
wait_for 10 "the tray watcher to end with kded" watcher_gone
timeout 30 gdbus call --session --dest "$kded" --object-path /kded --method "$kded.loadedModules" >/dev/null ||
    fail "the bus does not start kded again"
wait_for 30 "the new watcher to list the tray item" item_listed
note "the tray item is listed, and still after plasmashell and kded restarted"
program_alive || fail "the program ended: $(tail -n 5 "$PROGRAM_LOG")"
stop_program
note passed
