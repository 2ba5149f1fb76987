#!/usr/bin/env bash
# The palette window on a Wayland desktop, as a KDE Plasma user has it: KWin started headless by
# the test itself, every window's frame and stacking read from KWin (its scripting), not from Qt.
#  - With no display at all, the program says so in one line and exits 1.
#  - With XWayland, the program takes the X server: its palette window opens right of the drop
#    window, with no overlap, and stays above a native Wayland window opened later, also once
#    that window has the focus. A drag from a native Wayland client (a Qt program driven by
#    KWin's fake pointer) opens a palette; a drag of a text file is refused; of a text file and
#    a picture, the first is opened, and its failure is the one error line.
#  - Without an X server, the program runs as a Wayland client, and its palette window is the
#    drop window's transient child.
#
# Usage: wayland_sessions.sh APP DRAG_SOURCE FAKE_POINTER ARTIFACTS_DIR
# FAKE_POINTER is empty where it could not be built; the drag is then a missing tool.
# A failure names its step and leaves the logs in a folder under ARTIFACTS_DIR.
set -eEuo pipefail
export LC_ALL=C

readonly app=$1 drag_source=$2 fake_pointer=$3 artifacts_root=$4
source "${BASH_SOURCE[0]%/*}/script_steps.sh"

readonly screen_width=1280 screen_height=800
readonly window_gap=16 # between the drop window's frame and the palette window's
readonly drag_steps=20 drag_pause_ms=40
readonly source_at="40 40" # clear of the drop window and of the path from there to it
readonly deadline_s=30 # generous for a sanitizer build on a loaded machine; costs only failures
readonly refusal_wait_s=2 # how long a refused drag has to open a window that it must not

step="setting up"
work=""
dbus_pid="" kwin_pid="" app_pid="" later_pid="" source_pid=""

keep_artifacts()
{
    echo "Logs of the failed run: $work" >&2
    local log
    for log in "$work"/app.err "$work"/kwin.log; do
        [ -s "$log" ] || continue
        echo "--- $log:" >&2
        grep -v '^js: ' "$log" | tail -n 30 >&2
    done
}

stop_session()
{
    stop_process "$source_pid"
    stop_process "$later_pid"
    stop_process "$app_pid"
    stop_process "$kwin_pid"
    stop_process "$dbus_pid"
    source_pid="" later_pid="" app_pid="" kwin_pid="" dbus_pid=""
}

cleanup()
{
    local status=$?
    set +e # clean up all, whatever fails
    stop_session
    if [ -n "$work" ]; then
        if [ $status -eq 0 ]; then rm -rf "$work"; else keep_artifacts; fi
    fi
    exit $status
}

# --- KWin -------------------------------------------------------------------------------------

session_ready() { [ -s "$work/session.env" ]; }

# A headless KWin on a D-Bus session of its own, with XWayland when asked ("xwayland"). KWin's
# binary may carry a file capability that a container refuses to run ("Operation not
# permitted"): a copy has none, and keeps the name under which KWin takes its own platform.
start_kwin()
{
    local with=$1
    rm -rf "$work/runtime" "$work/session.env" "$work/dbus.address"
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    mkdir -p "$work/kwin"
    cp "$(command -v kwin_wayland)" "$work/kwin/kwin_wayland"

    dbus-daemon --session --nofork --print-address=3 3>"$work/dbus.address" >/dev/null 2>&1 &
    dbus_pid=$!
    wait_for "the D-Bus session" test -s "$work/dbus.address"
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/dbus.address")

    # XWayland's socket; a desktop session has this folder from the start.
    [ -d /tmp/.X11-unix ] || install -d -m 1777 /tmp/.X11-unix
    local options=(--virtual --width "$screen_width" --height "$screen_height"
        --socket "wayland-test-$$")
    [ "$with" = xwayland ] && options+=(--xwayland)
    # KWin starts the program given once its servers are up, in the session's environment.
    printf '#!/bin/sh\necho "DISPLAY=${DISPLAY:-} WAYLAND_DISPLAY=$WAYLAND_DISPLAY" >"%s.part"\nmv "%s.part" "%s"\n' \
        "$work/session.env" "$work/session.env" "$work/session.env" >"$work/report-session.sh"
    chmod +x "$work/report-session.sh"
    # Its fake pointer is for programs that a desktop entry grants it to; the test's has none.
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$work/kwin/kwin_wayland" "${options[@]}" \
        "$work/report-session.sh" >"$work/kwin.log" 2>&1 &
    kwin_pid=$!
    wait_for "KWin's session" session_ready
    local display wayland_display
    read -r display wayland_display <"$work/session.env"
    display=${display#DISPLAY=} wayland_display=${wayland_display#WAYLAND_DISPLAY=}
    export WAYLAND_DISPLAY=$wayland_display
    if [ "$with" = xwayland ]; then
        [ -n "$display" ] || fail "KWin started no X server"
        export DISPLAY=$display
    fi
}

# Runs a KWin script and prints what it printed with the marker (without it), one line each.
kwin_script()
{
    # Called in command substitutions, which keep no count: the marker is made unique instead.
    local body=$1 marker="q$(now_ms)-$RANDOM"
    local file="$work/scripts/$marker.js"
    mkdir -p "$work/scripts"
    printf 'const mark = "%s|";\n%s\nprint(mark + "end");\n' "$marker" "$body" >"$file"
    local id
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript string:"$file" string:"$marker" |
        awk '/int32/ { print $2 }')
    [ -n "$id" ] || fail "KWin did not load a script"
    dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null
    wait_for "KWin's script to run" grep -q "js: $marker|end" "$work/kwin.log"
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.unloadScript string:"$marker" >/dev/null
    rm "$file"
    sed -n "s/^js: $marker|//p" "$work/kwin.log" | grep -vx end || true
}

# Every window: "caption|x|y|width|height|stacking|transient_for|x11|pid", the frame as KWin
# draws it, the stacking as its place from the bottom.
windows()
{
    kwin_script 'const list = workspace.clientList();
for (let i = 0; i < list.length; ++i) {
    const w = list[i], f = w.frameGeometry;
    print(mark + ["window", w.caption, f.x, f.y, f.width, f.height, w.stackingOrder,
        w.transientFor ? w.transientFor.caption : "", w.windowId > 0 ? "x11" : "wayland",
        w.pid].join("|"));
}' | sed 's/^window|//'
}

# The application's windows, the drop window first: the palette window stays above it. (Not by
# size: the palette of a one-colour picture has one swatch, a window smaller than the drop window.)
app_windows()
{
    windows | awk -F'|' -v pid="$app_pid" '$9 == pid { print $6 "|" $0 }' | sort -t'|' -n -k1,1 |
        cut -d'|' -f2-
}

two_app_windows() { [ "$(app_windows | wc -l)" -eq 2 ]; }
later_window() { windows | awk -F'|' -v pid="$later_pid" '$9 == pid'; }
later_shown() { [ -n "$(later_window)" ]; }

field() { cut -d'|' -f"$2" <<<"$1"; }

activate()
{
    kwin_script "const list = workspace.clientList();
for (let i = 0; i < list.length; ++i)
    if (list[i].pid == $1)
        workspace.activeClient = list[i];" >/dev/null
}

# KWin puts a new window where it likes, which may be over the drop window.
move_window()
{
    kwin_script "const list = workspace.clientList();
for (let i = 0; i < list.length; ++i)
    if (list[i].pid == $1) {
        const f = list[i].frameGeometry;
        list[i].frameGeometry = { x: $2, y: $3, width: f.width, height: f.height };
    }" >/dev/null
}

active_pid() { kwin_script 'print(mark + (workspace.activeClient ? workspace.activeClient.pid : ""));'; }
is_active() { [ "$(active_pid)" = "$1" ]; }

# --- the program -------------------------------------------------------------------------------

start_app()
{
    "$app" "$@" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    wait_for "the drop window and a palette window" two_app_windows
}

# A native Wayland window that opens after the palette window, as a file manager would.
start_later_window()
{
    QT_QPA_PLATFORM=wayland "$drag_source" "$work/bands.png" >"$work/later.out" 2>&1 &
    later_pid=$!
    wait_for "the later window" later_shown
}

check_beside_and_above()
{
    local drop palette later
    drop=$(app_windows | sed -n 1p)
    palette=$(app_windows | sed -n 2p)
    [ "$(field "$palette" 8)" = x11 ] || fail "the palette window is not on the X server: $palette"
    local dx dy dw dh px py pw ph
    IFS='|' read -r _ dx dy dw dh _ <<<"$drop"
    IFS='|' read -r _ px py pw ph _ <<<"$palette"
    # Right of the drop window with the gap, no overlap.
    [ "$px" -eq $((dx + dw + window_gap)) ] ||
        fail "the palette window is not right of the drop window: drop $drop, palette $palette"
    ((px >= dx + dw || px + pw <= dx || py >= dy + dh || py + ph <= dy)) ||
        fail "the palette window overlaps the drop window"

    step="a native Wayland window opened later"
    start_later_window
    palette_above_later
    activate "$later_pid"
    wait_for "the later window to have the focus" is_active "$later_pid"
    step="a native Wayland window opened later, with the focus"
    palette_above_later
    stop_process "$later_pid"
    later_pid=""
}

palette_above_later()
{
    local palette later
    palette=$(app_windows | sed -n 2p)
    later=$(later_window)
    (($(field "$palette" 6) > $(field "$later" 6))) ||
        fail "the palette window is below the later window: palette $palette, later $later"
}

# --- a drag from a native Wayland client -------------------------------------------------------

source_ended() { ! kill -0 "$source_pid" 2>/dev/null; }
source_window() { windows | awk -F'|' -v pid="$source_pid" '$9 == pid'; }
source_shown() { [ -n "$(source_window)" ]; }
source_is_at() { [ "$(source_window | cut -d'|' -f2,3)" = "${1/ /|}" ]; }
palette_count() { windows | awk -F'|' -v pid="$app_pid" '$9 == pid' | wc -l; }

# Presses on the source's window and moves, in steps, to the drop zone's middle; there it hovers,
# nudging the pointer as a hand does, until the drop zone takes the drag ("taken") or for a
# second ("refused"), and lets go.
drag_from_wayland_client()
{
    local expect=$1
    shift
    QT_QPA_PLATFORM=wayland "$drag_source" "$@" >"$work/source.out" 2>"$work/source.err" &
    source_pid=$!
    wait_for "the drag source's window" source_shown
    move_window "$source_pid" ${source_at}
    wait_for "the drag source's window to move" source_is_at "$source_at"
    local source drop sx sy sw sh dx dy dw dh
    source=$(source_window)
    drop=$(app_windows | sed -n 1p)
    IFS='|' read -r _ sx sy sw sh _ <<<"$source"
    IFS='|' read -r _ dx dy dw dh _ <<<"$drop"
    local from_x=$((sx + sw / 2)) from_y=$((sy + sh - 50)) # the inside, below the title bar
    local to_x=$((dx + dw / 2)) to_y=$((dy + dh - dw / 2)) # the drop zone's middle

    rm -f "$work/pointer"
    mkfifo "$work/pointer"
    "$fake_pointer" <"$work/pointer" &
    local pointer_pid=$!
    exec 4>"$work/pointer"
    printf 'move %d %d\nwait 200\npress\n' "$from_x" "$from_y" >&4
    local i
    for ((i = 1; i <= drag_steps; i++)); do
        printf 'move %d %d\nwait %d\n' $((from_x + (to_x - from_x) * i / drag_steps)) \
            $((from_y + (to_y - from_y) * i / drag_steps)) "$drag_pause_ms" >&4
    done
    hover_until "$expect" "$to_x" "$to_y"
    echo release >&4
    exec 4>&-
    wait "$pointer_pid" || fail "KWin's fake pointer failed"
}

hover_until()
{
    local expect=$1 x=$2 y=$3 nudge=0 wait_ms=$((deadline_s * 1000))
    [ "$expect" = refused ] && wait_ms=1000
    local deadline=$(($(now_ms) + wait_ms))
    while (($(now_ms) < deadline)); do
        if grep -qx 'target copy' "$work/source.out"; then
            [ "$expect" = taken ] && return 0
            fail "the drop zone took a drag that it must refuse"
        fi
        printf 'move %d %d\n' $((x + nudge)) "$y" >&4
        nudge=$((1 - nudge))
        sleep 0.05
    done
    [ "$expect" = refused ] || fail "the drop zone never took the drag"
}

check_drags()
{
    step="drag a PNG from a native Wayland client"
    local before
    before=$(app_windows | sed -n 2p)
    drag_from_wayland_client taken "$work/blocks.png"
    wait_for "a new palette window" new_palette_window "$before"
    wait_for "the drag to end" source_ended
    source_pid=""
    [ ! -s "$work/app.out" ] || fail "the program printed: $(cat "$work/app.out")"

    step="drag a text file from a native Wayland client"
    before=$(app_windows | sed -n 2p)
    drag_from_wayland_client refused "$work/notes.txt"
    wait_for "the drag to end" source_ended
    source_pid=""
    grep -qx 'result ignore' "$work/source.out" ||
        fail "the drag was not refused: $(xargs <"$work/source.out")"
    sleep "$refusal_wait_s"
    [ "$(app_windows | sed -n 2p | cut -d'|' -f1-5)" = "$(cut -d'|' -f1-5 <<<"$before")" ] ||
        fail "the palette window changed"
}

# Of several files the first is opened, as on X11: here it is no picture, which the one error
# line says, and the palette window stays as it was.
check_failed_drop()
{
    step="drag a text file and a picture from a native Wayland client"
    local before
    before=$(app_windows | sed -n 2p)
    drag_from_wayland_client taken "$work/notes.txt" "$work/blocks.png"
    wait_for "the drag to end" source_ended
    source_pid=""
    wait_for "the error line" grep -q . "$work/app.out"
    [ "$(cat "$work/app.out")" = "Error loading image: Unsupported image format" ] ||
        fail "the program printed: $(cat "$work/app.out")"
    [ "$(app_windows | sed -n 2p | cut -d'|' -f1-5)" = "$(cut -d'|' -f1-5 <<<"$before")" ] ||
        fail "the palette window changed"
}

# The palette window is another than the one given (its caption or place).
new_palette_window()
{
    local now
    now=$(app_windows | sed -n 2p)
    [ -n "$now" ] && [ "$now" != "$1" ]
}

# --- the scenario -------------------------------------------------------------------------------

check_no_display()
{
    step="no display"
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" "$work/bands.png" \
        >"$work/no-display.out" 2>"$work/no-display.err" || status=$?
    [ $status -eq 1 ] || fail "ended with status $status, not 1"
    [ ! -s "$work/no-display.out" ] || fail "printed on standard output"
    [ "$(wc -l <"$work/no-display.err")" -eq 1 ] && grep -q 'no display' "$work/no-display.err" &&
        grep -q -- '--print' "$work/no-display.err" ||
        fail "said other than one line about the display: $(cat "$work/no-display.err")"
}

check_with_xwayland()
{
    step="start KWin with XWayland"
    start_kwin xwayland
    step="start the program as a file manager's Open With does"
    start_app "$work/bands.png"
    step="the palette window's place"
    check_beside_and_above
    check_drags
    check_failed_drop
    stop_session
}

check_without_x_server()
{
    step="start KWin without an X server"
    start_kwin none
    step="start the program, without an X server"
    start_app "$work/bands.png"
    local drop palette
    drop=$(app_windows | sed -n 1p)
    palette=$(app_windows | sed -n 2p)
    [ "$(field "$palette" 8)" = wayland ] || fail "the palette window is not a Wayland window: $palette"
    [ "$(field "$palette" 7)" = "$(field "$drop" 1)" ] ||
        fail "the palette window is not the drop window's transient child: palette $palette, drop $drop"
    [ ! -s "$work/app.out" ] || fail "the program printed: $(cat "$work/app.out")"
    stop_session
}

main()
{
    require_tools kwin_wayland Xwayland dbus-daemon dbus-send convert
    [ -n "$fake_pointer" ] || require_tools fake_pointer
    mkdir -p "$artifacts_root"
    work=$(mktemp -d "$artifacts_root/run.XXXXXX")
    trap cleanup EXIT
    trap 'unexpected_failure "$LINENO" "$BASH_COMMAND"' ERR
    trap 'exit 143' TERM INT

    check_no_display

    step="make the fixtures"
    convert -size 120x90 xc:'#d03020' -size 120x90 xc:'#2040c0' +append "$work/bands.png"
    convert -size 80x80 xc:'#30a040' "$work/blocks.png"
    printf 'Not a picture\n' >"$work/notes.txt"

    check_with_xwayland
    check_without_x_server
    echo "Wayland sessions passed"
}

main "$@"
