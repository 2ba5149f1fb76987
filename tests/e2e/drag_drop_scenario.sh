#!/usr/bin/env bash
# One session with the application on a real X server, as a person has it: start it with a file
# to open, as a file manager's "Open With" does, and copy the whole palette with Ctrl+C; drag a
# PNG and a JPEG from another program onto the drop zone, check the palette window on the screen,
# click swatches, read the clipboard, drop files that fail or are refused, close the palette
# window, drop again, move the focus with the keys and close the palette window with Escape,
# paste an image that another program put on the clipboard with Ctrl+V, and close the main
# window as a window manager does.
#
# Usage: drag_drop_scenario.sh APP PALETTE_BENCH DRAG_SOURCE ARTIFACTS_DIR
# A failure names its step and leaves the screenshots and logs in a folder under ARTIFACTS_DIR.
set -eEuo pipefail
export LC_ALL=C

readonly app=$1 bench=$2 drag_source=$3 artifacts_root=$4
source "${BASH_SOURCE[0]%/*}/script_steps.sh"

readonly screen=1280x1024x24
readonly first_display=70
# The windows are put apart, so that no drag path crosses a window that stays on top.
readonly main_at="40 40" palette_at="400 40" source_at="40 600"
readonly drop_point="110 110" # the middle of the 200 x 200 drop zone
readonly drag_steps=20 drag_pause=0.04
# The palette window's swatches: 120 x 36, in 5 rows of 2, the grid 16 px from the window's edges.
readonly margin=16 swatch_width=120 swatch_height=36 rows=5 columns=2
readonly max_preview_side=300
readonly burst_ms=1500 # after a click: the check mark shows for 800 ms of it
readonly deadline_s=30 # generous for a sanitizer build on a loaded machine; costs only failures

step="setting up"
work=""
xvfb_pid="" wm_pid="" app_pid="" source_pid=""
main_window="" palette_window=""
swatch_left=() swatch_top=() # where the open palette window's swatches are

# --- running, waiting and failing -------------------------------------------------------------

keep_artifacts()
{
    local shot
    for shot in "$work"/*.xwd; do
        [ -e "$shot" ] || continue
        convert "xwd:$shot" "${shot%.xwd}.png" && rm "$shot"
    done
    echo "Screenshots and logs of the failed run: $work" >&2
    if [ -s "$work/app.err" ]; then
        echo "--- the application's standard error:" >&2
        tail -n 40 "$work/app.err" >&2
    fi
}

cleanup()
{
    local status=$?
    set +e # clean up all, whatever fails
    if [ -n "$work" ] && [ -n "$xvfb_pid" ] && [ $status -ne 0 ]; then
        xwd -root -silent >"$work/at-failure.xwd" 2>/dev/null || true
    fi
    stop_process "$source_pid"
    stop_process "$app_pid"
    stop_process "$wm_pid"
    stop_process "$xvfb_pid"
    if [ -n "$work" ]; then
        if [ $status -eq 0 ]; then rm -rf "$work"; else keep_artifacts; fi
    fi
    exit $status
}

# --- the X server and the window manager ------------------------------------------------------

# Another X server may hold any display number: Xvfb refuses a taken one at once.
start_x_server()
{
    local number
    for ((number = first_display; number < first_display + 100; number++)); do
        [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
        # Without -noreset the server resets when its last client leaves, and refuses the
        # next one for that moment: the probe's leaving would race the window manager.
        Xvfb ":$number" -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$number"
        local deadline=$(($(now_ms) + deadline_s * 1000))
        while kill -0 "$xvfb_pid" 2>/dev/null && (($(now_ms) < deadline)); do
            # Ours only if it still runs once the display answers.
            xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null && return 0
            sleep 0.05
        done
        stop_process "$xvfb_pid"
        xvfb_pid=""
    done
    fail "no free display from :$first_display on"
}

window_manager_ready() { wmctrl -m >/dev/null 2>&1; }

start_window_manager()
{
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for "the window manager" window_manager_ready
}

# --- windows ----------------------------------------------------------------------------------

# The application's windows titled "Color Palette" that are on the screen, one id a line.
app_windows() { xdotool search --onlyvisible --pid "$app_pid" --name '^Color Palette$' 2>/dev/null || true; }

palette_windows() { app_windows | grep -vx "$main_window" || true; }

# "X Y WIDTH HEIGHT" of a window's inside, in screen coordinates.
geometry()
{
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

# "X Y WIDTH HEIGHT" of a window with the frame that the window manager draws around it.
frame_geometry()
{
    local x y w h left right top bottom
    read -r x y w h < <(geometry "$1")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9]\+, [0-9]\+, [0-9]\+, [0-9]\+' | tr -d ,)
    [ -n "$bottom" ] || { left=0 right=0 top=0 bottom=0; }
    echo $((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))
}

is_at()
{
    local x y w h
    read -r x y w h < <(geometry "$1")
    [ "$x $y" = "$2" ]
}

place_window()
{
    local id=$1 at=$2
    xdotool windowmove "$id" "${at% *}" "${at#* }"
    wait_for "window $id to move to $at" is_at "$id" "$at"
}

one_main_window() { [ "$(app_windows | wc -l)" -eq 1 ]; }

# The main window and the palette window of the file given on the command line.
two_windows() { [ "$(app_windows | wc -l)" -eq 2 ]; }

# The main window among the application's: the one of 220 x 220.
find_main_window()
{
    local id w h
    for id in $(app_windows); do
        read -r _ _ w h < <(geometry "$id")
        if [ "$w $h" = "220 220" ]; then echo "$id"; fi
    done
}

# Exactly one palette window, and not the one given (the window it replaces).
one_new_palette_window()
{
    local windows
    windows=$(palette_windows)
    [ "$(wc -w <<<"$windows")" -eq 1 ] && [ "$windows" != "$1" ]
}

no_palette_window() { [ -z "$(palette_windows)" ]; }

active_window_is() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$1")\$"; }

# Stacking order from the window manager, bottom to top, as decimal ids.
stacking_order()
{
    xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | while read -r id; do
        echo $((id))
    done
}

# --- fixtures and the expected palette --------------------------------------------------------

# Ten opaque colour bands of different widths: each band is one cluster, and each swatch differs.
make_png()
{
    local widths=(130 100 80 66 56 46 38 34 28 22)
    local colors=(c0392b 2e86c1 27ae60 f1c40f 8e44ad e67e22 1abc9c 34495e d35400 7f8c8d)
    local bands=() i
    for i in "${!widths[@]}"; do
        bands+=(-size "${widths[$i]}x400" "xc:#${colors[$i]}")
    done
    convert "${bands[@]}" +append -alpha off "PNG24:$1"
}

# Blocks of colours unlike the PNG's, stored as a JPEG with its compression artefacts.
make_jpeg()
{
    convert -size 500x700 xc:'#1f3a93' \
        -fill '#e74c3c' -draw 'rectangle 0,0 499,199' \
        -fill '#f5d76e' -draw 'rectangle 0,200 249,399' \
        -fill '#26a65b' -draw 'rectangle 250,200 499,399' \
        -fill '#663399' -draw 'rectangle 0,400 149,699' \
        -quality 90 "$1"
}

# The palette that the product computes for the file, as its benchmark prints it, one code a
# line in FILE.palette.
write_expected_palette()
{
    local line
    line=$(QT_QPA_PLATFORM=offscreen "$bench" "$1" 2>>"$work/bench.err") ||
        fail "palette_bench failed on $1: $line"
    grep -o '"palette": *\[[^]]*\]' <<<"$line" | grep -o '[0-9a-f]\{6\}' >"$1.palette" || true
    [ "$(wc -l <"$1.palette")" -eq 10 ] || fail "palette_bench gave no palette of ten colours: $line"
}

expected_code() { sed -n "$(($2 + 1))p" "$1.palette"; }

# The preview's size: the longer side fitted within 300 px, never enlarged, the shorter truncated.
expected_preview_size()
{
    local w h
    read -r w h < <(identify -format '%w %h\n' "$1")
    if ((w > h)); then
        local side=$((w < max_preview_side ? w : max_preview_side))
        echo "${side}x$((side * h / w))"
    else
        local side=$((h < max_preview_side ? h : max_preview_side))
        echo "$((side * w / h))x$side"
    fi
}

# --- the screen -------------------------------------------------------------------------------

capture() { xwd -root -silent >"$work/$1.xwd"; }

# Cuts the palette window's inside out of a screenshot.
cut_window()
{
    local shot=$1 x y w h
    read -r x y w h < <(geometry "$palette_window")
    convert "xwd:$work/$shot.xwd" -crop "${w}x$h+$x+$y" +repage "$work/$shot-window.png"
}

window_size() { identify -format '%w %h\n' "$work/$1-window.png"; }

# Where the runs of pixels that are not the window's background lie along one line of a cut
# window: "start length" per run, along x for a row ("row Y") or along y for a column ("column X").
runs_along()
{
    local shot=$1 line=$2 at=$3 crop axis
    local background
    background=$(convert "$work/$shot-window.png" -crop 1x1+2+2 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')
    if [ "$line" = row ]; then crop="x1+0+$at" axis=1; else crop="1x+$at+0" axis=2; fi
    convert "$work/$shot-window.png" -crop "$crop" +repage -depth 8 txt:- |
        awk -v background="$background" -v axis=$axis 'BEGIN { start = -1 }
            NR > 1 {
                split($1, at, /[,:]/)
                if ($3 != background) {
                    if (start < 0) start = at[axis]
                    length_ = at[axis] - start + 1
                } else if (start >= 0) { print start, length_; start = -1 }
            }
            END { if (start >= 0) print start, length_ }'
}

# Finds the swatches in the cut palette window: two columns of swatches 120 wide in the bottom
# row, five rows 36 high down the first column, the lowest at the window's margin. Sets
# swatch_left and swatch_top, the swatches' columns and rows from the left and the top.
locate_swatches()
{
    local shot=$1 w h
    read -r w h < <(window_size "$shot")
    mapfile -t column_runs < <(runs_along "$shot" row $((h - margin - swatch_height + 4)))
    [ ${#column_runs[@]} -eq $columns ] ||
        fail "expected $columns swatches in the bottom row, found runs: ${column_runs[*]:-none}"
    swatch_left=()
    local run
    for run in "${column_runs[@]}"; do
        [ "${run#* }" -eq $swatch_width ] || fail "a swatch of the bottom row is not $swatch_width px wide: $run"
        swatch_left+=("${run% *}")
    done
    mapfile -t row_runs < <(runs_along "$shot" column $((swatch_left[0] + 4)) | tail -n $rows)
    swatch_top=()
    for run in "${row_runs[@]}"; do
        [ "${run#* }" -eq $swatch_height ] || fail "a swatch of the first column is not $swatch_height px high: $run"
        swatch_top+=("${run% *}")
    done
    [ ${#swatch_top[@]} -eq $rows ] || fail "expected $rows rows of swatches, found ${#swatch_top[@]}"
}

# "X Y", the centre of swatch i within the palette window: row i / 2, column i % 2.
swatch_centre()
{
    local i=$1
    echo "$((swatch_left[i % columns] + swatch_width / 2)) $((swatch_top[i / columns] + swatch_height / 2))"
}

# The inside of swatch i, less its border and rounded corners.
cut_swatch()
{
    local shot=$1 i=$2 x y
    read -r x y < <(swatch_centre "$i")
    convert "$work/$shot-window.png" -crop "$((swatch_width - 8))x$((swatch_height - 8))+$((x - swatch_width / 2 + 4))+$((y - swatch_height / 2 + 4))" +repage "$work/$shot-swatch$i.png"
}

# The most frequent colour of a band 80 x 12 around the swatch's centre: the swatch's colour
# where its label leaves it. Fails unless that colour covers most of the band.
swatch_color()
{
    local shot=$1 i=$2 x y
    read -r x y < <(swatch_centre "$i")
    local top
    top=$(convert "$work/$shot-window.png" -crop "80x12+$((x - 40))+$((y - 6))" +repage \
        -format %c histogram:info:- | sort -rn | awk 'NR == 1')
    local count=${top%%:*}
    ((count > 80 * 12 / 2)) || fail "no uniform colour at swatch $i of $shot ($top)"
    grep -o '#[0-9A-Fa-f]\{6\}' <<<"$top" | tr -d '#' | tr 'A-F' 'a-f'
}

# The size of the preview: the box of everything above the swatches that is not background.
preview_size()
{
    local shot=$1 w h
    read -r w h < <(window_size "$shot")
    convert "$work/$shot-window.png" -crop "${w}x$((swatch_top[0] - 2))+0+0" +repage -format '%@' info: |
        sed 's/+.*//'
}

# The width of the label's ink in a cut-out swatch: what differs from the swatch's own colour.
ink_width()
{
    local box
    box=$(convert "$1" -format '%@' info: 2>/dev/null)
    echo "${box%%x*}"
}

same_image()
{
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [ "$differing" = 0 ]
}

# --- the drag ---------------------------------------------------------------------------------

source_window() { xdotool search --onlyvisible --pid "$source_pid" --name '^Drag source$' 2>/dev/null | awk 'NR == 1'; }

source_shown() { [ -n "$(source_window)" ]; }

source_reported() { grep -qx "$1" "$work/source.out"; }

source_ended() { ! kill -0 "$source_pid" 2>/dev/null; }

# Moves the pointer from one point to the other in steps, with a pause at each: the XDND
# messages need the time to go back and forth, or the drop is refused.
move_pointer()
{
    local x0 y0 x1 y1 s
    read -r x0 y0 <<<"$1"
    read -r x1 y1 <<<"$2"
    for ((s = 1; s <= drag_steps; s++)); do
        xdotool mousemove $((x0 + (x1 - x0) * s / drag_steps)) $((y0 + (y1 - y0) * s / drag_steps))
        sleep "$drag_pause"
    done
}

# Nudges the pointer over the target until the drag source reports that the target took the
# drag; with "refused", for a second in which it must not.
hover_over()
{
    local target=$1 expect=$2 x y nudge=0 wait_ms=$((deadline_s * 1000))
    read -r x y <<<"$target"
    [ "$expect" = refused ] && wait_ms=1000
    local deadline=$(($(now_ms) + wait_ms))
    while (($(now_ms) < deadline)); do
        if source_reported "target copy"; then
            [ "$expect" = taken ] && return 0
            fail "the drop zone took a drag that it must refuse"
        fi
        xdotool mousemove $((x + nudge)) "$y"
        nudge=$((1 - nudge))
        sleep 0.05
    done
    [ "$expect" = refused ] || fail "the drop zone never took the drag"
}

# Drags the files from the drag source onto the drop zone and drops them. expect is "taken"
# (the drop zone takes the drag while it hovers) or "refused"; the drop's action is checked
# afterwards by the caller from what the source reported.
drag_files()
{
    local expect=$1
    shift
    "$drag_source" "$@" >"$work/source.out" 2>"$work/source.err" &
    source_pid=$!
    wait_for "the drag source's window" source_shown
    local source
    source=$(source_window)
    place_window "$source" "$source_at"

    local mx my sx sy sw sh
    read -r mx my _ _ < <(geometry "$main_window")
    read -r sx sy sw sh < <(geometry "$source")
    local from="$((sx + sw / 2)) $((sy + sh / 2))"
    local to="$((mx + ${drop_point% *})) $((my + ${drop_point#* }))"
    xdotool mousemove "${from% *}" "${from#* }"
    xdotool mousedown 1
    move_pointer "$from" "$to"
    hover_over "$to" "$expect"
    xdotool mouseup 1
    wait_for "the drag to end" source_ended
    wait "$source_pid" || true
    source_pid=""
}

drop_result() { sed -n 's/^result //p' "$work/source.out"; }

# --- checks -----------------------------------------------------------------------------------

check_stays_on_top()
{
    xprop -id "$palette_window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
        fail "_NET_WM_STATE has no _NET_WM_STATE_ABOVE: $(xprop -id "$palette_window" _NET_WM_STATE)"
    # The main window, activated and raised, still stays under the palette window.
    xdotool windowactivate "$main_window"
    wait_for "the main window to be active" active_window_is "$main_window"
    local order
    order=$(stacking_order)
    local main_level palette_level
    main_level=$(grep -nx "$main_window" <<<"$order" | cut -d: -f1)
    palette_level=$(grep -nx "$palette_window" <<<"$order" | cut -d: -f1)
    ((palette_level > main_level)) || fail "the palette window is under the main window: $order"
}

# The palette window's frame right of the main window's, 16 px apart and level with its top,
# where the screen has room for it: not over the drop zone.
beside_main_window()
{
    local mx my mw mh px py pw ph
    read -r mx my mw mh < <(frame_geometry "$main_window")
    read -r px py pw ph < <(frame_geometry "$palette_window")
    [ "$px $py" = "$((mx + mw + 16)) $my" ] && return 0
    echo "the palette window's frame at $px,$py ${pw}x$ph, the main window's at $mx,$my ${mw}x$mh"
    return 1
}

# The colour of one pixel of a cut window, as six lowercase hex digits.
pixel_at()
{
    convert "$work/$1-window.png" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
        grep -o '#[0-9A-F]\{6\}' | tr -d '#' | tr 'A-F' 'a-f'
}

# The label's ink on a swatch of this colour: black on a light colour, white on a dark one.
ink_of()
{
    local code=$1
    if (($((16#${code:0:2})) + $((16#${code:2:2})) + $((16#${code:4:2})) > 382)); then
        echo 000000
    else
        echo ffffff
    fi
}

# Only swatch i shows the focus ring: the middle of each swatch's top edge is in the swatch's
# ink on swatch i and in its own colour on the others.
ring_only_on()
{
    local i=$1 shot=$2 file=$3 j
    capture "$shot"
    cut_window "$shot"
    mapfile -t palette <"$file.palette"
    for j in "${!palette[@]}"; do
        local expected=${palette[$j]} edge
        [ "$j" -eq "$i" ] && expected=$(ink_of "${palette[$j]}")
        edge=$(pixel_at "$shot" $((swatch_left[j % columns] + swatch_width / 2)) "${swatch_top[j / columns]}")
        [ "$edge" = "$expected" ] || {
            echo "the top edge of swatch $j is $edge, expected $expected"
            return 1
        }
    done
}

check_swatches()
{
    local shot=$1 file=$2 i
    mapfile -t palette <"$file.palette"
    for i in "${!palette[@]}"; do
        local shown
        shown=$(swatch_color "$shot" "$i")
        [ "$shown" = "${palette[$i]}" ] ||
            fail "swatch $i (row $((i / 2)), column $((i % 2))) shows $shown, expected ${palette[$i]}"
    done
}

check_preview()
{
    local shot=$1 file=$2 shown expected
    shown=$(preview_size "$shot")
    expected=$(expected_preview_size "$file")
    [ "$shown" = "$expected" ] || fail "the preview is $shown, expected $expected"
}

clipboard_holds()
{
    xclip -o -selection clipboard 2>/dev/null | cmp -s - <(printf '%s' "$1") && return 0
    echo "the clipboard holds the characters:$(xclip -o -selection clipboard 2>/dev/null | od -An -c)"
    return 1
}

# Screenshots of the palette window alone, one after the other until the given time; prints
# how many. Taking one is quick, reading it is not: the check mark, shown for 800 ms, is looked
# for in them afterwards.
capture_burst()
{
    local prefix=$1 until_ms=$2 n=0
    while (($(now_ms) < until_ms)); do
        n=$((n + 1))
        xwd -id "$palette_window" -silent >"$work/$prefix-$n.xwd"
    done
    echo $n
}

# The cut-out swatch i of the first screenshot of the burst in which it differs from before.
first_change()
{
    local prefix=$1 count=$2 i=$3 before=$4 n
    for ((n = 1; n <= count; n++)); do
        convert "xwd:$work/$prefix-$n.xwd" "$work/$prefix-$n-window.png"
        cut_swatch "$prefix-$n" "$i"
        if ! same_image "$before" "$work/$prefix-$n-swatch$i.png"; then
            echo "$work/$prefix-$n-swatch$i.png"
            return 0
        fi
    done
}

# Clicks swatch i: the swatch shows a check mark, the clipboard holds its code, and the swatch
# shows its code again.
check_click()
{
    local shot=$1 i=$2 x y wx wy
    local code
    code=$(expected_code "$work/$3" "$i")
    read -r wx wy _ _ < <(geometry "$palette_window")
    read -r x y < <(swatch_centre "$i")
    cut_swatch "$shot" "$i"
    local before="$work/$shot-swatch$i.png"

    xdotool mousemove $((wx + x)) $((wy + y))
    local clicked count
    clicked=$(now_ms)
    xdotool click 1
    count=$(capture_burst "click$i" $((clicked + burst_ms)))
    local seen
    seen=$(first_change "click$i" "$count" "$i" "$before")
    [ -n "$seen" ] || fail "swatch $i shows its code in all $count screenshots after the click"
    local mark_width code_width
    mark_width=$(ink_width "$seen")
    code_width=$(ink_width "$before")
    ((mark_width > 0 && mark_width * 2 < code_width)) ||
        fail "swatch $i shows a label $mark_width px wide after the click, its code $code_width px: no check mark"

    wait_for "the clipboard to hold exactly $code" clipboard_holds "$code"
    xdotool mousemove 10 10
    wait_for "swatch $i to show its code again" code_shown_again "$i" "$before"
}

code_shown_again()
{
    local i=$1 before=$2
    capture "after-click$i"
    cut_window "after-click$i"
    cut_swatch "after-click$i" "$i"
    same_image "$before" "$work/after-click$i-swatch$i.png"
}

error_lines() { grep -c '^Error loading image: [^ ]' "$work/app.out" || true; }

check_output()
{
    local lines
    lines=$(wc -l <"$work/app.out")
    if [ "$lines" -ne "$1" ] || [ "$(error_lines)" -ne "$1" ]; then
        fail "expected $1 line(s) \"Error loading image: ...\" on standard output, got: $(cat "$work/app.out")"
    fi
}

# Drops an image and checks the palette window that replaces the one open, if any.
drop_image_and_check()
{
    local file=$1 name=$2 previous=$palette_window
    step="drag $name onto the drop zone"
    drag_files taken "$work/$file"
    [ "$(drop_result)" = copy ] || fail "the drop ended with \"$(drop_result)\", expected copy"
    [ -f "$work/$file" ] || fail "the dropped file is gone"

    check_new_palette_window "$file" "$name" "$previous"
}

# Checks the palette window that has replaced the previous one, if any: it stays on top, and it
# shows the file's palette and picture.
check_new_palette_window()
{
    local file=$1 name=$2 previous=$3
    step="palette window for $name"
    wait_for "exactly one new palette window" one_new_palette_window "$previous"
    palette_window=$(palette_windows)
    # The first opens beside the main window; the user moves it, and the next ones open there.
    if [ -z "$previous" ]; then
        wait_for "the palette window beside the main window" beside_main_window
        place_window "$palette_window" "$palette_at"
    else
        wait_for "the palette window where the user moved the last one" is_at "$palette_window" "$palette_at"
    fi

    step="palette window for $name: swatches and preview"
    capture "$name"
    cut_window "$name"
    locate_swatches "$name"
    check_swatches "$name" "$work/$file"
    check_preview "$name" "$work/$file"
    step="palette window for $name: the first swatch has the focus"
    wait_for "the focus ring on swatch 0 alone" ring_only_on 0 "$name-opened" "$work/$file"
    check_stays_on_top
}

# Tab and the arrow keys move the focus ring, the focused swatch shows its own colour, and
# Escape closes the palette window.
check_keys()
{
    local file=$1 name=$2
    step="keys in the palette window of $name: Tab"
    xdotool windowactivate "$palette_window"
    wait_for "the palette window to be active" active_window_is "$palette_window"
    xdotool key Tab
    wait_for "the focus ring on swatch 1 alone" ring_only_on 1 "$name-tab" "$work/$file"
    local shown
    shown=$(swatch_color "$name-tab" 1)
    [ "$shown" = "$(expected_code "$work/$file" 1)" ] ||
        fail "the focused swatch 1 shows $shown, expected $(expected_code "$work/$file" 1)"

    step="keys in the palette window of $name: Down"
    xdotool key Down
    wait_for "the focus ring on swatch 3 alone" ring_only_on 3 "$name-down" "$work/$file"

    step="keys in the palette window of $name: Escape"
    xdotool key Escape
    wait_for "the palette window to close" no_palette_window
    one_main_window || fail "the main window closed with the palette window"
}

# Presses keys in a window that has been given the keyboard.
press_keys_in()
{
    local window=$1 keys=$2
    xdotool windowactivate "$window"
    wait_for "window $window to be active" active_window_is "$window"
    xdotool key --clearmodifiers "$keys"
}

clipboard_holds_file()
{
    xclip -o -selection clipboard 2>/dev/null | cmp -s - "$1" && return 0
    echo "the clipboard holds the characters:$(xclip -o -selection clipboard 2>/dev/null | od -An -c)"
    return 1
}

# Ctrl+C in the palette window: the whole palette, one code a line, in swatch order.
check_copy_palette()
{
    local file=$1 name=$2
    step="copy the palette of $name with Ctrl+C"
    press_keys_in "$palette_window" ctrl+c
    wait_for "the clipboard to hold the palette of $file" clipboard_holds_file "$work/$file.palette"
}

# Another program puts the PNG on the clipboard, as image data; Ctrl+V in the main window opens
# the palette window of that picture.
paste_image_and_check()
{
    local file=$1 name=$2 previous=$palette_window
    step="paste $name with Ctrl+V"
    # xclip stays in the background to serve the clipboard, until another program takes it.
    xclip -selection clipboard -t image/png -i "$work/$file" >/dev/null 2>&1
    press_keys_in "$main_window" ctrl+v
    check_new_palette_window "$file" "$name" "$previous"
}

# Drags a file that must change nothing: not the palette window, not what it shows.
drag_without_effect()
{
    local expect=$1 file=$2 name=$3
    capture "before-$name"
    cut_window "before-$name"
    local result=ignore
    [ "$expect" = taken ] && result=copy
    drag_files "$expect" "$work/$file"
    [ "$(drop_result)" = $result ] || fail "the drop ended with \"$(drop_result)\", expected $result"
    [ "$(palette_windows)" = "$palette_window" ] || fail "the palette window changed"
    capture "after-$name"
    cut_window "after-$name"
    same_image "$work/before-$name-window.png" "$work/after-$name-window.png" ||
        fail "the palette window's content changed"
}

# --- the scenario -----------------------------------------------------------------------------

main()
{
    require_tools Xvfb openbox xdotool xdpyinfo xprop xwininfo wmctrl xclip xwd convert identify compare
    mkdir -p "$artifacts_root"
    work=$(mktemp -d "$artifacts_root/run.XXXXXX")
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    trap cleanup EXIT
    trap 'unexpected_failure "$LINENO" "$BASH_COMMAND"' ERR
    trap 'exit 143' TERM INT

    step="start Xvfb and openbox"
    start_x_server
    start_window_manager
    export QT_QPA_PLATFORM=xcb # whatever the caller's environment says

    step="make the fixtures"
    make_png "$work/bands.png"
    make_jpeg "$work/blocks.jpg"
    printf 'Not a picture\n' >"$work/notes.png"
    printf 'Not a picture\n' >"$work/notes.txt"
    convert "$work/blocks.jpg" "PNG24:$work/pasted.png"
    write_expected_palette "$work/bands.png"
    write_expected_palette "$work/blocks.jpg"
    write_expected_palette "$work/pasted.png"

    step="start the application with a file to open"
    # Qt's own options still go to Qt; of the files, the first is opened, by the bytes of its
    # name: a copy of bands.png whose name isn't UTF-8.
    latin1_name=$'bands-\xe9.png'
    cp "$work/bands.png" "$work/$latin1_name"
    "$app" -platform xcb "$work/$latin1_name" "$work/notes.txt" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    wait_for "the main window and a palette window" two_windows
    main_window=$(find_main_window)
    [ -n "$main_window" ] || fail "no window of 220 x 220 among $(app_windows | xargs)"
    # Its palette window opens beside the main window where the window manager put it; the main
    # window moves out of the drag paths after that.
    check_new_palette_window bands.png argument ""
    place_window "$main_window" "$main_at"
    check_copy_palette bands.png argument

    drop_image_and_check bands.png png
    step="click a swatch of the PNG's palette"
    check_click png 3 bands.png

    drop_image_and_check blocks.jpg jpeg
    step="click a swatch of the JPEG's palette"
    check_click jpeg 8 blocks.jpg
    check_output 0

    step="drop a text file named notes.png"
    drag_without_effect taken notes.png notes-png
    wait_for "the error line" test "$(error_lines)" -ge 1
    check_output 1

    step="drag a .txt file"
    drag_without_effect refused notes.txt notes-txt
    check_output 1

    step="close the palette window from the window manager"
    wmctrl -i -c "$palette_window"
    wait_for "the palette window to close" no_palette_window
    one_main_window || fail "the main window closed with the palette window"

    drop_image_and_check bands.png png-again
    check_keys bands.png png-again

    paste_image_and_check pasted.png pasted
    check_copy_palette pasted.png pasted
    check_output 1

    step="close the main window from the window manager"
    wmctrl -i -c "$main_window"
    local deadline=$(($(now_ms) + deadline_s * 1000))
    while kill -0 "$app_pid" 2>/dev/null; do
        (($(now_ms) < deadline)) || fail "the application still runs ${deadline_s}s after closing"
        sleep 0.05
    done
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ $status -eq 0 ] || fail "the application ended with status $status"
    check_output 1
    echo "e2e scenario passed"
}

main "$@"
