#!/usr/bin/env bash
# The Windows window (gimbal-tool.exe) under Wine on a virtual display:
#   1. runs the window's unit tests (win32-window-tests.exe);
#   2. starts gimbal-tool.exe with a COM port linked to a simulated gimbal
#      (the registry lists only Wine's own ports, so the port is put in the
#      list with the program's --add-port option) and lets a driver program
#      work it as a user would: sizes and layout against the dialog tables,
#      Open Serial, Open File, Download to the end, Read Ver., Read Acc,
#      Middle, Help>> and Help<<, About, Chinese, Escape;
#   3. checks that every board of the simulated gimbal stored the file.
# Called by scripts/test-windows.sh after its cross build. Environment:
#   WINDOWS_BUILD_DIR  cross build directory (build/windows)
#   NATIVE_BUILD_DIR   Linux build with gimbalctl and make-sample-firmware (build/release)
#   WINDOWS_SHOTS_DIR  if set, the driver's pictures go there as PNG (docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-common.sh

win_dir=${WINDOWS_BUILD_DIR:-build/windows}
native_dir=${NATIVE_BUILD_DIR:-build/release}
com_port=12
say() { echo "test-windows-gui: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

tool="$win_dir/apps/gimbal-tool-win/gimbal-tool.exe"
driver="$win_dir/tests/gimbal-gui-driver.exe"
unit="$win_dir/tests/win32-window-tests.exe"
for file in "$tool" "$driver" "$unit" "$native_dir/apps/gimbalctl/gimbalctl"; do
  [[ -f "$file" ]] || fail "$file is missing (scripts/test-windows.sh builds it)"
done
for program in Xvfb wine wineboot wineserver convert; do
  command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh windows)"
done

work=$(mktemp -d /tmp/gimbal-windows-gui-XXXXXX)
sim_pid=
xvfb_pid=
tool_pid=
cleanup() {
  if [[ -n "$tool_pid" ]]; then kill "$tool_pid" 2>/dev/null || true; fi
  if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null || true; fi
  WINEPREFIX="$work/prefix" timeout 30 wineserver -k 2>/dev/null || true
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# -------------------------------------------------------- display and Wine
start_display_and_wine "$work" 1280x800

# ------------------------------------------------------- window unit tests
say "running win32-window-tests.exe"
timeout 300 wine "$unit" --gtest_brief=1 || fail "win32-window-tests.exe"

# ------------------------------------------------------ simulated gimbal
start_simulator "$native_dir/apps/gimbalctl/gimbalctl" "$work"
ln -sfn "$(readlink -f "$work/gimbal")" "$WINEPREFIX/dosdevices/com$com_port"
# Open File and Download from a folder named in Chinese. 60 KiB in front of
# the sample's image make the upgrade last while the driver tries to close.
mkdir -p "$work/固件"
firmware="$work/固件/云台 固件.tuvo"
"$native_dir/sim/make-sample-firmware" 3 "$work/sample.tuvo"
{ head -c 61440 /dev/urandom; cat "$work/sample.tuvo"; } >"$firmware"
mkdir -p "$work/shots"

# ----------------------------------------------------------- the window
say "starting gimbal-tool.exe with COM$com_port added to its port list"
wine "$tool" --add-port "COM$com_port" >"$work/tool.log" 2>&1 &
tool_pid=$!
set +e
timeout 600 wine "$driver" "COM$com_port" "$(windows_path "$firmware")" \
  "$(windows_path "$work/shots")" >"$work/driver.out" 2>"$work/driver.err"
status=$?
set -e
sed 's/^/  driver: /' "$work/driver.out" >&2
if [[ $status -ne 0 ]]; then
  # The window's and the simulator's own accounts say which side failed.
  sed 's/^/  tool: /' "$work/tool.log" >&2
  sed 's/^/  simulator: /' "$work/sim.err" >&2
  fail "the driver exited with $status: $(tail -5 "$work/driver.err")"
fi
for _ in $(seq 100); do
  kill -0 "$tool_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$tool_pid" 2>/dev/null && fail "gimbal-tool.exe still runs after Escape"
tool_pid=

stop_simulator
check_boards_hold "$firmware" "$work/sim.out" || fail "a board does not hold the file's image"
say "all boards hold the file's image"

if [[ -n "${WINDOWS_SHOTS_DIR:-}" ]]; then
  mkdir -p "$WINDOWS_SHOTS_DIR"
  for shot in "$work"/shots/*.bmp; do
    convert "$shot" "$WINDOWS_SHOTS_DIR/$(basename "${shot%.bmp}").png"
  done
  say "pictures in $WINDOWS_SHOTS_DIR"
fi
say "passed"
