#!/bin/sh
# Photographs the window for the README on a virtual X display: the firmware
# page in Chinese, the two calibration pages in English and Chinese with the
# simulated gimbal's readings, and the joystick page with its help panel open.
# Usage: scripts/take-screenshots.sh [GIMBAL_TOOL] [OUT_DIR]
# Needs xvfb-run, xdotool, xwininfo and import (scripts/install-deps.sh).
set -eu
tool=${1:-build/release/apps/gimbal-tool/gimbal-tool}
out=${2:-docs}
title='QUORVANTI Gimbal Tool for Windows V3.0.8'

if [ -z "${SCREENSHOT_DISPLAY:-}" ]; then
    SCREENSHOT_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$tool" "$out"
fi
unset QT_QPA_PLATFORM
mkdir -p "$out"

geometry() { xwininfo -id "$window" | sed -n "s/^ *$1: *//p"; }

# Clicks at a point given in dialog units of the main window. The scale comes
# from the window's narrow size: 236 units across (to the separator's right
# edge) and 185 down.
click() {
    x=$(awk -v d="$1" -v w="$narrow_w" 'BEGIN { printf "%d", d * w / 236 + 0.5 }')
    y=$(awk -v d="$2" -v h="$narrow_h" 'BEGIN { printf "%d", d * h / 185 + 0.5 }')
    xdotool mousemove --window "$window" "$x" "$y" click 1
    sleep 0.8
}
# A point on a page: pages sit 5 pixels right of and 26 below the tab
# control's corner (7, 40).
click_page() {
    px=$(awk -v d="$1" -v w="$narrow_w" 'BEGIN { print d + 7 + 5 * 236 / w }')
    py=$(awk -v d="$2" -v h="$narrow_h" 'BEGIN { print d + 40 + 26 * 185 / h }')
    click "$px" "$py"
}
# The whole screen, cut to the window.
shoot() {
    import -window root "$out/.root.png"
    convert "$out/.root.png" -crop "$(geometry Width)x$(geometry Height)+$(geometry 'Absolute upper-left X')+$(geometry 'Absolute upper-left Y')" +repage "$out/$1"
    rm -f "$out/.root.png"
    echo "$out/$1"
}

# Tab headers are as wide as their texts: their centres, in dialog units.
tab_x() {
    case "$lang:$1" in
        en:1) echo 101 ;; en:2) echo 166 ;;
        zh:1) echo 69 ;; zh:2) echo 115 ;;
    esac
}

for lang in en zh; do
    "$tool" --lang "$lang" --simulate &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    sleep 1
    narrow_w=$(geometry Width)
    narrow_h=$(geometry Height)

    click 193 25  # Open Serial, on the simulated gimbal
    if [ "$lang" = zh ]; then shoot window-zh.png; fi

    click "$(tab_x 1)" 47  # tab 1, Attitude Calibration
    click_page 186 25     # Init Gyro
    click_page 132 68     # Read Acc
    shoot "attitude-$lang.png"

    click "$(tab_x 2)" 47  # tab 2, Calibration Joystick
    click_page 65 47      # Middle
    shoot "joystick-$lang.png"
    if [ "$lang" = en ]; then
        click_page 193 70  # Help>>
        # Scroll the help panel down to its picture.
        click 355 150
        xdotool click --repeat 9 --delay 50 5
        sleep 0.5
        shoot joystick-help.png
    fi

    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
