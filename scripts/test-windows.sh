#!/usr/bin/env bash
# The Windows build, proven under Wine without a Windows machine:
#   1. cross-builds the core, gimbalctl and the tests with mingw-w64;
#   2. runs the test programs as Windows programs under Wine;
#   3. flashes a simulated gimbal (a Linux process on a pseudo-terminal)
#      with gimbalctl.exe through a Wine COM port linked to that terminal,
#      from a file in a folder named in Chinese, with its report in another,
#      and checks that every board stored the file's image;
#   3b. signs a catalogue with gimbalctl.exe and checks it with the Linux
#      build, and the reverse; a changed catalogue or another key is refused;
#   4. runs scripts/test-windows-gui.sh: the window, gimbal-tool.exe, on a
#      virtual display of its own;
#   5. runs scripts/test-windows-installer.sh: the installer run silently
#      and with its pages, rebuilt, upgraded and removed.
# Steps 1 to 3 need no display. Environment:
#   WINDOWS_BUILD_DIR  cross build directory (build/windows)
#   NATIVE_BUILD_DIR   Linux build with gimbalctl and make-sample-firmware (build/release)
#   JOBS               parallel build jobs (nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

win_dir=${WINDOWS_BUILD_DIR:-build/windows}
native_dir=${NATIVE_BUILD_DIR:-build/release}
jobs=${JOBS:-$(nproc)}
com_port=12  # from 10 on the \\.\COMn device name form is used

say() { echo "test-windows: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}
# shellcheck source=scripts/windows-common.sh
source scripts/windows-common.sh

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh windows)"
done

# ---------------------------------------------------------------- builds
# The native build first: its generators make the window's resources.
say "native simulator and resource generators in $native_dir"
if [[ ! -f "$native_dir/CMakeCache.txt" ]]; then
  cmake --preset release -B "$native_dir" >/dev/null
fi
cmake --build "$native_dir" -j "$jobs" --target gimbalctl make-sample-firmware make-dialog-rc \
  make-app-icon make-help-picture

say "cross build in $win_dir"
cmake --preset windows -B "$win_dir" -DGIMBAL_HOST_BUILD_DIR="$(realpath "$native_dir")" >/dev/null
cmake --build "$win_dir" -j "$jobs"

# ------------------------------------------------------------------ Wine
work=$(mktemp -d /tmp/gimbal-windows-XXXXXX)
sim_pid=
unplug_sim_pid=
unplugger_pid=
cleanup() {
  if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null || true; fi
  if [[ -n "$unplug_sim_pid" ]]; then kill "$unplug_sim_pid" 2>/dev/null || true; fi
  if [[ -n "$unplugger_pid" ]]; then kill "$unplugger_pid" 2>/dev/null || true; fi
  WINEPREFIX="$work/prefix" timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# Wine reads Linux file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
# No Mono or Gecko installer prompts; console programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

say "creating a Wine prefix"
# One server for the whole run, its output out of the way.
mkdir -p "$WINEPREFIX"
wineserver --persistent >/dev/null 2>&1
# A first boot has been seen to fail at once on a fresh machine and succeed
# when repeated; one more try, then give up with the reason.
timeout 300 wineboot --init >/dev/null 2>&1 || timeout 300 wineboot --init >/dev/null 2>&1 ||
  fail "wineboot failed twice or did not finish within 300 s"

wine_run() { timeout "$1" wine "${@:2}"; }

# ------------------------------------------------------ simulated gimbals
# start_simulator NAME PORT: a simulated gimbal whose terminal Wine knows as
# COM<PORT>; leaves its process id in started_pid.
start_simulator() {
  "$native_dir/apps/gimbalctl/gimbalctl" simulate --link "$work/$1" >"$work/$1.out" \
    2>"$work/$1.err" &
  local pid=$!
  for _ in $(seq 100); do
    [[ -e "$work/$1" ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the simulator ended: $(cat "$work/$1.err")"
    sleep 0.1
  done
  [[ -e "$work/$1" ]] || fail "the simulator made no link"
  # Wine opens COMn through this link; it finds the terminal under it.
  ln -sfn "$(readlink -f "$work/$1")" "$WINEPREFIX/dosdevices/com$2"
  started_pid=$pid
}
start_simulator gimbal "$com_port"
sim_pid=$started_pid

# A second gimbal for the hang-up test, unplugged when the test creates the
# request file: ending the simulator closes its end of the terminal, as a
# pulled cable would.
unplug_port=$((com_port + 1))
start_simulator unplugged "$unplug_port"
unplug_sim_pid=$started_pid
(
  while [[ ! -e "$work/unplug-request" ]] && kill -0 "$unplug_sim_pid" 2>/dev/null; do
    sleep 0.05
  done
  kill -INT "$unplug_sim_pid" 2>/dev/null
) &
unplugger_pid=$!

# ----------------------------------------------------------- unit tests
# The serial class tests that need a device use the simulator's port.
for test in "$win_dir"/tests/*_tests.exe; do
  say "running $(basename "$test") under Wine"
  GIMBAL_TEST_COM_PORT="COM$com_port" GIMBAL_TEST_UNPLUG_PORT="COM$unplug_port" \
    GIMBAL_TEST_UNPLUG_REQUEST="Z:${work//\//\\}\\unplug-request" \
    wine_run 600 "$test" --gtest_brief=1 ||
    fail "$(basename "$test")"
done

# -------------------------------------------------------- end to end flash
# The file and the report in folders named in Chinese, as technicians' are.
say "flashing the simulated gimbal through COM$com_port"
mkdir -p "$work/固件" "$work/报告"
firmware="$work/固件/云台 固件.tuvo"
report="$work/报告/升级.jsonl"
"$native_dir/sim/make-sample-firmware" 3 "$firmware"

wine_run 120 "$win_dir/apps/gimbalctl/gimbalctl.exe" info --lang zh "$(windows_path "$firmware")" \
  >"$work/info.out" 2>"$work/info.err" || fail "gimbalctl.exe info: $(cat "$work/info.err")"
sed 's/^/  info: /' "$work/info.out" >&2
grep -q "硬件版本" "$work/info.out" || fail "info printed no Chinese version line"

set +e
wine_run 300 "$win_dir/apps/gimbalctl/gimbalctl.exe" flash --port "COM$com_port" --pace 0 \
  --report "$(windows_path "$report")" "$(windows_path "$firmware")" >"$work/flash.out" \
  2>"$work/flash.err"
status=$?
set -e
sed 's/^/  flash: /' "$work/flash.out" "$work/flash.err" >&2
[[ $status -eq 0 ]] || fail "gimbalctl.exe flash exited with $status"
grep -q '"result":"complete"' "$report" || fail "the report in $report says no complete run"
say "the report in the Chinese folder: $(head -c 120 "$report")..."

kill -INT "$sim_pid"
wait "$sim_pid" || fail "the simulator exited with $?"
sim_pid=
sed 's/^/  simulator: /' "$work/gimbal.out" >&2

check_boards_hold "$firmware" "$work/gimbal.out" || fail "a board does not hold the file's image"

# ------------------------------------------------------ signed catalogues
# Keys and signatures made on one system are good on the other: a catalogue
# signed by gimbalctl.exe verifies under the Linux build and the reverse, and
# a changed catalogue is refused where a key is trusted.
say "signing catalogues under Wine and on Linux, checking each on the other"
catalogues="$work/发布"
mkdir -p "$catalogues"
cp "$firmware" "$catalogues/"
native_ctl="$native_dir/apps/gimbalctl/gimbalctl"
win_ctl() {
  wine_run 120 "$win_dir/apps/gimbalctl/gimbalctl.exe" "$@" >"$work/ctl.out" 2>"$work/ctl.err"
}
"$native_ctl" catalogue add "$catalogues/catalogue.json" "$catalogues/云台 固件.tuvo" \
  --notes-zh "签名测试" >/dev/null || fail "gimbalctl catalogue add"
win_ctl catalogue keygen "$(windows_path "$work/windows-key")" ||
  fail "gimbalctl.exe catalogue keygen: $(cat "$work/ctl.err")"
grep -qE '^ed25519-public-key [0-9a-f]{64}$' "$work/windows-key.pub" ||
  fail "gimbalctl.exe wrote no public key: $(cat "$work/windows-key.pub")"
win_ctl catalogue sign "$(windows_path "$catalogues/catalogue.json")" \
  --key "$(windows_path "$work/windows-key")" || fail "gimbalctl.exe catalogue sign: $(cat "$work/ctl.err")"
"$native_ctl" catalogue check "$catalogues/catalogue.json" --trust "$work/windows-key.pub" \
  >"$work/check.out" 2>&1 || fail "Linux refused the Windows signature: $(cat "$work/check.out")"
"$native_ctl" catalogue keygen "$work/linux-key" >/dev/null || fail "gimbalctl catalogue keygen"
"$native_ctl" catalogue sign "$catalogues/catalogue.json" --key "$work/linux-key" >/dev/null ||
  fail "gimbalctl catalogue sign"
win_ctl catalogue check "$(windows_path "$catalogues/catalogue.json")" \
  --trust "$(windows_path "$work/linux-key.pub")" ||
  fail "gimbalctl.exe refused the Linux signature: $(cat "$work/ctl.err")"
grep -q "signature verified" "$work/ctl.out" || fail "gimbalctl.exe check said: $(cat "$work/ctl.out")"
win_ctl catalogue check "$(windows_path "$catalogues/catalogue.json")" \
  --trust "$(windows_path "$work/windows-key.pub")" &&
  fail "gimbalctl.exe took the Linux signature for the Windows key"
grep -q "does not verify" "$work/ctl.err" || fail "a wrong key was refused as: $(cat "$work/ctl.err")"
sed -i 's/签名测试/签名测验/' "$catalogues/catalogue.json"
win_ctl catalogue check "$(windows_path "$catalogues/catalogue.json")" \
  --trust "$(windows_path "$work/linux-key.pub")" &&
  fail "gimbalctl.exe took a changed catalogue"
grep -q "does not verify" "$work/ctl.err" || fail "a changed catalogue was refused as: $(cat "$work/ctl.err")"
say "each system verifies the other's signature and refuses a changed catalogue or another key"

# ------------------------------------------------------------- the window
WINDOWS_BUILD_DIR="$win_dir" NATIVE_BUILD_DIR="$native_dir" scripts/test-windows-gui.sh ||
  fail "the window under Wine"
WINDOWS_BUILD_DIR="$win_dir" scripts/test-windows-installer.sh || fail "the installer under Wine"
say "passed"
