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

if [ -z "${DISPLAY_FOR_TEST:-}" ]; then
    for need in xvfb-run xdotool xwininfo xclip import convert; do
        command -v "$need" >/dev/null 2>&1 || { echo "SKIP: $need not installed"; exit 77; }
    done
    DISPLAY_FOR_TEST=1 exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$@"
fi
unset QT_QPA_PLATFORM
mkdir -p "$out"
scratch=$(mktemp -d)
pids=
trap 'for p in $pids; do kill "$p" 2>/dev/null; done; rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*"
    import -window root "$out/failure.png" && echo "the screen then: $out/failure.png"
    exit 1
}
# Retries "$@" until it succeeds, for at most 60 s: the program answers at
# its own pace on a loaded machine.
eventually() {
    tries=300
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
}

geometry() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
# Pixels of a point given in dialog units of the main window, scaled by its
# narrow size (236 units across to the separator's right edge, 185 down).
px() { awk -v d="$1" -v s="$2" -v u="$3" 'BEGIN { printf "%d", d * s / u + 0.5 }'; }
point() { echo "$(px "$1" "$narrow_w" 236) $(px "$2" "$narrow_h" 185)"; }
# Pages sit 5 pixels right of and 26 below the tab control's corner (7, 40).
page_point() {
    point "$(awk -v d="$1" -v w="$narrow_w" 'BEGIN { print d + 7 + 5 * 236 / w }')" \
        "$(awk -v d="$2" -v h="$narrow_h" 'BEGIN { print d + 40 + 26 * 185 / h }')"
}
click_at() { xdotool mousemove --window "$window" $1 click 1; }
shoot() {
    import -window root "$scratch/root.png"
    convert "$scratch/root.png" -crop "$(geometry "$1" Width)x$(geometry "$1" Height)+$(geometry "$1" 'Absolute upper-left X')+$(geometry "$1" 'Absolute upper-left Y')" +repage "$out/$2"
    echo "screenshot: $out/$2"
}
find_window() {
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    [ -n "$window" ] || fail "no window titled '$title'"
    narrow_w=$(geometry "$window" Width)
    narrow_h=$(geometry "$window" Height)
}
# The path box's text, as a user selects it (a triple click) and the
# selection goes to the display's primary selection.
path_box_is() {
    xdotool mousemove --window "$window" $(page_point 81 84) click --repeat 3 --delay 60 1
    [ "$(xclip -o -selection primary 2>/dev/null)" = "$1" ]
}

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
