#!/bin/sh
# The real program on a virtual X display, driven with the pointer and the
# keys as a user drives it, in Chinese:
#   1. a firmware file named on the command line (relative to the folder it
#      starts in) is open on the Firmware Upgrade page: its full path is in
#      the path box;
#   2. Escape during an upgrade asks; No keeps the window, Yes closes it
#      (the box is photographed: its buttons are Qt's, in Chinese);
#   3. the file dialog behind Open File speaks Chinese (its title);
#   4. a file dragged from another program and dropped on the log box of the
#      Attitude Calibration tab's window opens on the Firmware Upgrade page.
# Screenshots of each step go to OUT_DIR, to be looked at.
# Usage: desktop_files_test.sh GIMBAL_TOOL DRAG_FILE OUT_DIR
set -u
tool=$1 drag=$2 out=$3
title='QUORVANTI Gimbal Tool for Windows V3.0.8'

. "$(dirname "$0")/x_window_kit.sh"

start_tool() {
    "$tool" "$@" &
    pid=$!
    pids="$pids $pid"
    find_window
}
# A window with the tool's title other than the main window: the question.
question_box() {
    box=$(xdotool search --onlyvisible --name "^$title\$" | grep -vx "$window" | head -n 1)
    [ -n "$box" ]
}
gone() { ! kill -0 "$pid" 2>/dev/null; }

# A single-image file large enough that its upgrade lasts while the test
# asks: 190 packets for each of three boards, 150 ms apart at least.
cd "$scratch" || exit 1
head -c 200000 /dev/zero >big.tuvo
printf 'zevra\0\0\0\0\0\377\020\001\005\002\012' >>big.tuvo

# 1. The file on the command line, relative to where the tool starts.
start_tool --lang zh --simulate big.tuvo
eventually path_box_is "$scratch/big.tuvo" || fail "the command line's file is not in the path box"
shoot "$window" command-line-zh.png

# 2. Download into the simulated gimbal (chosen in the port list by typing
#    its name), then Escape asks.
click_at "$(point 40 25)"
xdotool type --delay 40 /dev/pts
xdotool key Return
click_at "$(page_point 192 102)"
ask_to_close() {
    xdotool mousemove --window "$window" $(page_point 108 35) click 1 key Escape
    eventually question_box
}
ask_to_close || fail "Escape during the upgrade asked nothing"
# Its buttons' texts are Qt's (read in desktop_files_test.cpp); here they
# are photographed.
shoot "$box" close-question-zh.png
xdotool key Escape  # No
eventually sh -c "! xdotool search --onlyvisible --name '^$title\$' | grep -qvx '$window'" ||
    fail "No did not close the question"
gone && fail "No closed the tool"
ask_to_close || fail "the second Escape asked nothing"
xdotool key y
eventually gone || fail "Yes did not close the tool"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the tool ended with status $status"

# 3. The file dialog in Chinese.
start_tool --lang zh
click_at "$(page_point 192 84)"
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^打开$' | head -n 1)
[ -n "$dialog" ] || fail "Open File showed no dialog titled 打开"
shoot "$dialog" file-dialog-zh.png
xdotool key Escape

# 4. A drop on the log box, while the Attitude Calibration tab is shown.
click_at "$(point 69 47)"
"$drag" big.tuvo >"$scratch/dropped" &
drag_pid=$!
pids="$pids $drag_pid"
source=$(timeout 30 xdotool search --sync --onlyvisible --name '^drag_file source$' | head -n 1)
[ -n "$source" ] || fail "the drag source did not show"
xdotool mousemove --window "$source" 60 40 mousedown 1
set -- $(page_point 108 35)
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$window" $(($1 - 8 * 6 + step * 6)) "$2"
    sleep 0.1
done
xdotool mouseup 1
wait "$drag_pid"
[ "$(cat "$scratch/dropped")" = copy ] || fail "the window did not take the drop: $(cat "$scratch/dropped")"
eventually path_box_is "$scratch/big.tuvo" || fail "the dropped file is not in the path box"
shoot "$window" dropped-zh.png
kill "$pid"
echo "desktop files: command line, drop, Chinese question and file dialog as expected"
