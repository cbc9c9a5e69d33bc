#!/bin/sh
# The release catalogue on a virtual X display, driven with the pointer and
# the keys as a user drives it:
#   1. the window menu's Open Catalogue item (Alt+Space, the arrow keys,
#      Return), the catalogue's path typed into the file dialog; Open
#      Serial reads the simulated gimbal's versions (1.005, 2.010) and the
#      newest release for its hardware is in the path box; a click on
#      Download upgrades it, and the gimbal's boards hold that file;
#   2. gimbal-tool --catalogue with its own simulated gimbal (1.005, 2.020):
#      once the port opens, the release is in the path box.
# Screenshots go to OUT_DIR, to be looked at.
# Usage: catalogue_window_test.sh GIMBAL_TOOL DRIVER OUT_DIR
set -u
tool=$1 driver=$2 out=$3
title='QUORVANTI Gimbal Tool for Windows V3.0.8'

. "$(dirname "$0")/x_window_kit.sh"


"$driver" make "$scratch" || fail "the catalogue could not be made"
catalogue=$scratch/catalogue.json
chosen=$scratch/hw1.005-fw2.030.tuvo

# 1. The menu item, the file dialog, Open Serial, Download.
"$driver" run 1.005,2.010 "$chosen" >"$scratch/driver.out" &
driver_pid=$!
pids="$pids $driver_pid"
find_window
# The window menu: Minimize, Close, Language / 语言, Open Catalogue..., About.
xdotool mousemove --window "$window" $(page_point 108 35) click 1
xdotool key alt+space
sleep 0.5
xdotool key Down Down Down Down Return
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)
[ -n "$dialog" ] || fail "Open Catalogue... showed no file dialog titled Open"
shoot "$dialog" catalogue-file-dialog.png
xdotool type --delay 20 "$catalogue"
xdotool key Return
click_at "$(point 193 25)"  # Open Serial
eventually path_box_is "$chosen" || fail "the chosen release is not in the path box"
shoot "$window" catalogue-chosen.png
click_at "$(page_point 192 102)"  # Download
wait "$driver_pid"
status=$?
result=$(cat "$scratch/driver.out")
[ "$status" -eq 0 ] || fail "after Download: ${result:-the driver ended with status $status}"
echo "menu item: $result"

# 2. --catalogue on the real program, its own simulated gimbal chosen by
#    typing its name into the port list.
"$tool" --simulate --catalogue "$catalogue" &
pid=$!
pids="$pids $pid"
find_window
click_at "$(point 40 25)"
xdotool type --delay 40 /dev/pts
xdotool key Return
click_at "$(point 193 25)"  # Open Serial
eventually path_box_is "$chosen" || fail "--catalogue: the chosen release is not in the path box"
shoot "$window" catalogue-command-line.png
kill "$pid"
echo "catalogue: menu item and --catalogue chose and downloaded the release"
