#!/usr/bin/env bash
# The Windows window (gimbal-tool.exe) under Wine on a virtual display:
#   1. runs the window's unit tests (win32-window-tests.exe);
#   2. starts gimbal-tool.exe with a COM port linked to a simulated gimbal
#      (the registry lists only Wine's own ports, so the port is put in the
#      list with the program's --add-port option) and lets a driver program
#      work it as a user would, with the keyboard and the mouse: sizes,
#      layout and frames against the dialog tables, Open Serial, Open File,
#      Space on Download, every way of closing during the upgrade, Read Ver.,
#      Read Acc, Middle, Help>> and Help<<, Ctrl+Tab, About and the languages
#      from the system menu, Escape;
#   3. checks that every board of the simulated gimbal stored the file;
#   4. starts it again at 120 dpi with the firmware file on its command line
#      (it opens, in the language chosen last), and at 144 dpi with an
#      illegal file and --lang (refused; --lang wins): frames checked and
#      every page photographed at each scale, in both languages;
#   5. opens a signed release catalogue from the system menu with the port
#      to a simulated gimbal open, and then from the command line (the key
#      trusted in the window's setting), downloads the release the window
#      chose, and checks the boards hold it.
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
# Wide enough for the wide window at 144 dpi.
start_display_and_wine "$work" 1920x1200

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
# Random bytes: no brand marker, an illegal file.
illegal="$work/固件/illegal.bin"
head -c 3000 /dev/urandom >"$illegal"
mkdir -p "$work/shots"

# The screen's scale as Wine reads it when a program starts.
set_dpi() {
  cat >"$work/dpi.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:$(printf '%08x' "$1")

[HKEY_CURRENT_CONFIG\Software\Fonts]
"LogPixels"=dword:$(printf '%08x' "$1")
REG
  timeout 60 wine regedit /S "$work/dpi.reg" >/dev/null 2>&1 || fail "regedit failed"
}

# Starts gimbal-tool.exe with ARGS... (after --), lets the driver work it
# with the driver's arguments before --, and waits for the tool to end.
run_tool() {
  local driver_args=() run=$1
  shift
  while [[ $1 != -- ]]; do
    driver_args+=("$1")
    shift
  done
  shift
  wine "$tool" "$@" >"$work/tool-$run.log" 2>&1 &
  tool_pid=$!
  set +e
  timeout 600 wine "$driver" "${driver_args[@]}" >"$work/driver-$run.out" 2>"$work/driver-$run.err"
  local status=$?
  set -e
  sed "s/^/  driver ($run): /" "$work/driver-$run.out" >&2
  if [[ $status -ne 0 ]]; then
    # The window's and the simulator's own accounts say which side failed.
    sed 's/^/  tool: /' "$work/tool-$run.log" >&2
    sed 's/^/  simulator: /' "$work/sim.err" >&2
    fail "the driver ($run) exited with $status: $(tail -5 "$work/driver-$run.err")"
  fi
  for _ in $(seq 100); do
    kill -0 "$tool_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$tool_pid" 2>/dev/null && fail "gimbal-tool.exe ($run) still runs after Escape"
  tool_pid=
}

# ----------------------------------------------------------- the window
say "starting gimbal-tool.exe at 96 dpi with COM$com_port added to its port list"
set_dpi 96
run_tool 96dpi full "COM$com_port" "$(windows_path "$firmware")" "$(windows_path "$work/shots")" \
  -- --add-port "COM$com_port"

stop_simulator
check_boards_hold "$firmware" "$work/sim.out" || fail "a board does not hold the file's image"
say "all boards hold the file's image"

# The language chosen last (Chinese) comes back; the command line's file opens.
say "starting gimbal-tool.exe again at 120 dpi with the firmware file on its command line"
set_dpi 120
run_tool 120dpi again zh "$(windows_path "$firmware")" legal "$(windows_path "$work/shots")" \
  -- "$(windows_path "$firmware")"
# English was chosen last; --lang wins over it.
say "starting gimbal-tool.exe again at 144 dpi with --lang zh and an illegal file"
set_dpi 144
run_tool 144dpi again zh "$(windows_path "$illegal")" illegal "$(windows_path "$work/shots")" \
  -- --lang zh "$(windows_path "$illegal")"

# ------------------------------------------------------ a release catalogue
# A gimbal of hardware 1.005 with firmware 2.010; the catalogue lists its
# hardware in two firmware versions and a newer one for hardware 1.004. The
# list is signed and the window trusts the key (its registry setting): the
# newest release for 1.005 is the file put into the page and downloaded.
say "opening a signed catalogue from the system menu and the command line at 96 dpi"
set_dpi 96
native_ctl="$native_dir/apps/gimbalctl/gimbalctl"
releases="$work/发布"
mkdir -p "$releases"
for versions in 1.005,2.010 1.005,2.020 1.004,2.030; do
  "$native_dir/sim/make-sample-firmware" --versions "$versions" 3 "$releases/gimbal-${versions/,/-}.tuvo"
done
"$native_ctl" catalogue add "$releases/catalogue.json" "$releases"/gimbal-1.005-2.010.tuvo \
  --notes-en "The first release." >/dev/null || fail "catalogue add"
"$native_ctl" catalogue add "$releases/catalogue.json" "$releases"/gimbal-1.005-2.020.tuvo \
  --notes-en "Steadier yaw hold." --notes-zh "航向保持更稳。" >/dev/null || fail "catalogue add"
"$native_ctl" catalogue add "$releases/catalogue.json" "$releases"/gimbal-1.004-2.030.tuvo \
  --notes-en "For the older hardware." >/dev/null || fail "catalogue add"
"$native_ctl" catalogue keygen "$work/release-key" >/dev/null || fail "catalogue keygen"
"$native_ctl" catalogue sign "$releases/catalogue.json" --key "$work/release-key" >/dev/null ||
  fail "catalogue sign"
timeout 60 wine reg add 'HKCU\Software\QUORVANTI\Gimbal Tool' /v TrustedKey /t REG_SZ \
  /d "$(windows_path "$work/release-key.pub")" /f >/dev/null 2>&1 || fail "reg add TrustedKey"
chosen="$releases/gimbal-1.005-2.020.tuvo"
# run_catalogue HOW [TOOL ARGS...]: a gimbal of 1.005 with 2.010 each time.
run_catalogue() {
  start_simulator "$native_ctl" "$work" --versions 1.005,2.010
  ln -sfn "$(readlink -f "$work/gimbal")" "$WINEPREFIX/dosdevices/com$com_port"
  run_tool "catalogue-$1" catalogue "$1" "COM$com_port" "$(windows_path "$releases/catalogue.json")" \
    "$(windows_path "$chosen")" "Steadier yaw hold." "$(windows_path "$work/shots")" \
    -- --lang en --add-port "COM$com_port" "${@:2}"
  stop_simulator
  check_boards_hold "$chosen" "$work/sim.out" || fail "a board does not hold the chosen release ($1)"
}
run_catalogue menu
run_catalogue command-line --catalogue "$(windows_path "$releases/catalogue.json")"
say "every board holds the release the catalogue chose"

if [[ -n "${WINDOWS_SHOTS_DIR:-}" ]]; then
  mkdir -p "$WINDOWS_SHOTS_DIR"
  for shot in "$work"/shots/*.bmp; do
    convert "$shot" "$WINDOWS_SHOTS_DIR/$(basename "${shot%.bmp}").png"
  done
  say "pictures in $WINDOWS_SHOTS_DIR"
fi
say "passed"
