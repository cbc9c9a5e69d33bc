#!/bin/sh
# Starts gimbal-tool on a virtual X display, finds its window by title,
# checks that it opened at its narrow size and saves a screenshot; then walks
# the window's texts and frames on that display (window_metrics --frames).
# Usage: screenshot_test.sh GIMBAL_TOOL WINDOW_METRICS OUTPUT.png
set -u
tool=$1 metrics=$2 out=$3
title='QUORVANTI Gimbal Tool for Windows V3.0.8'

if [ -z "${DISPLAY_FOR_TEST:-}" ]; then
    for need in xvfb-run xdotool xwininfo import; do
        command -v "$need" >/dev/null 2>&1 || { echo "SKIP: $need not installed"; exit 77; }
    done
    DISPLAY_FOR_TEST=1 exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$@"
fi
unset QT_QPA_PLATFORM

expected=$("$metrics") || { echo "FAIL: window_metrics did not run"; exit 1; }
"$tool" --simulate &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT

window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
[ -n "$window" ] || { echo "FAIL: no window titled '$title'"; exit 1; }
# Let the first paint happen before measuring and photographing.
sleep 1
info=$(xwininfo -id "$window")
width=$(echo "$info" | sed -n 's/^ *Width: *//p')
height=$(echo "$info" | sed -n 's/^ *Height: *//p')
[ "$width $height" = "$expected" ] ||
    { echo "FAIL: window is ${width}x${height}, the narrow template size is $expected"; exit 1; }
import -window "$window" "$out" || { echo "FAIL: no screenshot"; exit 1; }
echo "window ${width}x${height} as expected; screenshot in $out"
"$metrics" --frames || { echo "FAIL: a text or frame is cut on this display"; exit 1; }
