# Sourced by the window's tests on a virtual X display, after they set
# `title` and `out`: starts the display (or skips when a tool it needs is
# missing), and gives the helpers that find, click and photograph the window.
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
# its own pace on a loaded machine, and the bound only ends a hung test.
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
# The main window, once it shows: its id and its narrow size.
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
