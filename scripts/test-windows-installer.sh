#!/usr/bin/env bash
# The Windows Installer package under Wine, as a technician meets it:
#   1. silent install (msiexec /i /qn): both programs under Program Files, a
#      Start-menu shortcut, an uninstall entry with name, version, publisher;
#   2. the installed programs run: gimbalctl.exe --version, and the window
#      opens on a virtual display (WINDOWS_SHOTS_DIR: its picture goes there);
#   3. a newer package (the same one with a higher version) replaces it in
#      place: one uninstall entry, the new version;
#   4. silent uninstall (msiexec /x /qn) removes programs, shortcut and entry.
# Called by scripts/test-windows.sh after its cross build. Environment:
#   WINDOWS_BUILD_DIR  cross build directory (build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-common.sh

win_dir=${WINDOWS_BUILD_DIR:-build/windows}
say() { echo "test-windows-installer: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

version=$(sed -n 's/^project(gimbal_service_tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
msi="$win_dir/gimbal-tool-$version-x64.msi"
wxs="$win_dir/packaging/windows/stage/gimbal-tool.wxs"
for file in "$msi" "$wxs"; do
  [[ -f "$file" ]] || fail "$file is missing (cmake --build --preset windows makes it)"
done
for program in Xvfb wine wineboot wineserver wixl xdotool import; do
  command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh windows)"
done

work=$(mktemp -d /tmp/gimbal-installer-XXXXXX)
xvfb_pid=
tool_pid=
cleanup() {
  if [[ -n "$tool_pid" ]]; then kill "$tool_pid" 2>/dev/null || true; fi
  WINEPREFIX="$work/prefix" timeout 30 wineserver -k 2>/dev/null || true
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_display_and_wine "$work" 1024x600

program_dir="$WINEPREFIX/drive_c/Program Files/QUORVANTI Gimbal Tool"
# The Start menu of all users on Windows; Wine's installer may use the
# user's own, so either counts.
shortcut_path() {
  find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/QUORVANTI Gimbal Tool/QUORVANTI Gimbal Tool.lnk' \
    -print -quit 2>/dev/null
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The uninstall entries that name the tool, as "DisplayName|DisplayVersion|Publisher".
uninstall_entries() {
  timeout 60 wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | awk '
    /^HKEY_/ { if (name != "") print name "|" version "|" publisher; name = version = publisher = "" }
    $1 == "DisplayName" { $1 = $2 = ""; sub(/^ +/, ""); name = $0 }
    $1 == "DisplayVersion" { version = $3 }
    $1 == "Publisher" { $1 = $2 = ""; sub(/^ +/, ""); publisher = $0 }
    END { if (name != "") print name "|" version "|" publisher }' |
    grep '^QUORVANTI Gimbal Tool|' || true
}

msiexec_run() {
  timeout 300 wine msiexec "$@" >"$work/msiexec.log" 2>&1 || fail "msiexec $*: $(tail -5 "$work/msiexec.log")"
  timeout 60 wineserver -w 2>/dev/null || true
}

# ---------------------------------------------------------------- install
say "silent install of $(basename "$msi")"
msiexec_run /i "$(winepath -w "$msi")" /qn
for program in gimbal-tool.exe gimbalctl.exe; do
  [[ -f "$program_dir/$program" ]] || fail "$program is not in $program_dir"
done
shortcut=$(shortcut_path)
[[ -n "$shortcut" ]] || fail "no Start-menu shortcut"
entries=$(uninstall_entries)
[[ "$entries" == "QUORVANTI Gimbal Tool|$version|QUORVANTI" ]] ||
  fail "uninstall entry reads '$entries', want 'QUORVANTI Gimbal Tool|$version|QUORVANTI'"
say "installed: both programs, the shortcut ${shortcut#"$WINEPREFIX/"}, uninstall entry $entries"

# ------------------------------------------------------- installed programs
out=$(timeout 60 wine "$program_dir/gimbalctl.exe" --version | tr -d '\r')
[[ "$out" == "gimbalctl $version" ]] || fail "installed gimbalctl.exe --version says '$out'"
say "installed gimbalctl.exe says '$out'"

wine "$program_dir/gimbal-tool.exe" --lang zh >"$work/tool.log" 2>&1 &
tool_pid=$!
title="QUORVANTI Gimbal Tool for Windows V$version"
window=
for _ in $(seq 600); do
  window=$(xdotool search --name "^$title\$" 2>/dev/null | head -1 || true)
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || fail "the installed gimbal-tool.exe opened no window titled '$title'"
say "the installed window is open"
if [[ -n "${WINDOWS_SHOTS_DIR:-}" ]]; then
  sleep 2
  mkdir -p "$WINDOWS_SHOTS_DIR"
  import -window "$window" "$WINDOWS_SHOTS_DIR/win-installed.png"
  say "picture in $WINDOWS_SHOTS_DIR/win-installed.png"
fi
kill "$tool_pid" 2>/dev/null || true
wait "$tool_pid" 2>/dev/null || true
tool_pid=

# ----------------------------------------------------------- upgrade in place
newer="$work/newer"
mkdir -p "$newer"
cp "$(dirname "$wxs")"/* "$newer/"
next_version="${version%.*}.$((${version##*.} + 1))"
sed -i "s/Version=\"$version\"/Version=\"$next_version\"/" "$newer/gimbal-tool.wxs"
(cd "$newer" && wixl --arch x64 -o newer.msi gimbal-tool.wxs 2>"$work/wixl.log") ||
  fail "wixl: $(cat "$work/wixl.log")"
say "installing $next_version over $version"
msiexec_run /i "$(winepath -w "$newer/newer.msi")" /qn
entries=$(uninstall_entries)
[[ "$entries" == "QUORVANTI Gimbal Tool|$next_version|QUORVANTI" ]] ||
  fail "after the upgrade the uninstall entries read '$entries'"
[[ -f "$program_dir/gimbalctl.exe" ]] || fail "the upgrade removed gimbalctl.exe"
say "upgraded in place: $entries"

# -------------------------------------------------------------- uninstall
msiexec_run /x "$(winepath -w "$newer/newer.msi")" /qn
for program in gimbal-tool.exe gimbalctl.exe; do
  [[ ! -e "$program_dir/$program" ]] || fail "$program is still there after uninstall"
done
[[ -z "$(shortcut_path)" ]] || fail "the shortcut is still there after uninstall: $(shortcut_path)"
[[ -z "$(uninstall_entries)" ]] || fail "the uninstall entry is still there: $(uninstall_entries)"
say "uninstalled: programs, shortcut and entry gone"
say "passed"
