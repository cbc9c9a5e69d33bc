#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix, as a technician meets it:
#   1. the programs it ships are stripped and keep their icon, version
#      information and manifest;
#   2. the Windows Installer package installed silently twice leaves one
#      entry; over it, a silent install of the setup program
#      (/S) leaves one uninstall entry (name, version, publisher, install
#      location, help link), both programs under Program Files and a
#      Start-menu shortcut;
#   3. the firmware file types open with the window: the registry says so,
#      and a .tuvo file opened as Explorer opens it starts gimbal-tool.exe
#      with the file;
#   4. the installed programs run (gimbalctl.exe --version and a signing
#      key, the window);
#   5. the installer built a second time, same version, run with its pages
#      under a Chinese system, keys only: the pages speak Chinese, one entry;
#   6. a newer version, with its pages in English, replaces it in place; the
#      older one then refuses to go over it;
#   7. a silent uninstall leaves nothing: no file, no shortcut, no registry
#      value that names the tool.
# Called by scripts/test-windows.sh after its cross build. Environment:
#   WINDOWS_BUILD_DIR  cross build directory (build/windows)
#   WINDOWS_SHOTS_DIR  where the pictures of the pages go (none when unset)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-common.sh

win_dir=$(realpath "${WINDOWS_BUILD_DIR:-build/windows}")
say() { echo "test-windows-installer: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

version=$(sed -n 's/^project(gimbal_service_tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup="$win_dir/gimbal-tool-$version-x64-setup.exe"
msi="$win_dir/gimbal-tool-$version-x64.msi"
stage="$win_dir/packaging/windows/stage"
for file in "$setup" "$stage/gimbal-tool.nsi"; do
  [[ -f "$file" ]] || fail "$file is missing (cmake --build --preset windows makes it)"
done
for program in Xvfb wine wineboot wineserver makensis wixl wrestool localedef xdotool import; do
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

# Waits up to a generous ceiling for CONDITION (a command) to hold.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  fail "waited 60 s for $what"
}

# The visible window titled exactly TITLE, waited for up to 60 s; empty when none came.
window_titled() {
  local id=''
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  echo "$id"
}

# export_hive NAME KEY: KEY exported to $work/NAME.reg. On a loaded machine
# regedit has been seen to fail once on a prefix whose installer just ended;
# a hung or failed export is tried again before the test gives up.
export_hive() {
  local name=$1 key=$2 status=0
  for _ in 1 2 3; do
    status=0
    timeout 180 wine regedit /E "$(windows_path "$work/$name.reg")" "$key" \
      >"$work/regedit.log" 2>&1 || status=$?
    ((status == 0)) && [[ -s "$work/$name.reg" ]] && return 0
    sleep 2
  done
  fail "regedit could not export $name (exit $status): $(tail -3 "$work/regedit.log")"
}

# ------------------------------------------------------- what it ships
for program in gimbal-tool.exe gimbalctl.exe; do
  size=$(stat -c %s "$stage/$program")
  ((size < 4 * 1024 * 1024)) || fail "$program ships with $size bytes: not stripped"
  types=$(wrestool -l "$stage/$program" | sed -n 's/.*--type=\([0-9]*\).*/\1/p' | sort -un | tr '\n' ' ')
  for type in 14 16 24; do  # icon group, version, manifest
    [[ " $types" == *" $type "* ]] || fail "$program ships without resource type $type (has $types)"
  done
  say "$program ships stripped ($size bytes) with icon, version and manifest"
done
# A second build of the same version, from the same staged sources.
(cd "$stage" && makensis -V1 -DOUT_FILE="$work/rebuilt-setup.exe" gimbal-tool.nsi >"$work/makensis.log" 2>&1) ||
  fail "makensis: $(cat "$work/makensis.log")"
newer_version="${version%.*}.$((${version##*.} + 1))"
mkdir -p "$work/newer"
cp "$stage"/* "$work/newer/"
sed -i "s/^!define VERSION \"$version\"/!define VERSION \"$newer_version\"/" "$work/newer/gimbal-tool.nsi"
grep -q "^!define VERSION \"$newer_version\"" "$work/newer/gimbal-tool.nsi" || fail "no version line to raise"
(cd "$work/newer" && makensis -V1 -DOUT_FILE="$work/newer-setup.exe" gimbal-tool.nsi >"$work/makensis.log" 2>&1) ||
  fail "makensis: $(cat "$work/makensis.log")"

start_display_and_wine "$work" 1024x600
# Wine would copy the Start-menu shortcut into this machine's own desktop
# menus (and keep a record of it in the prefix); the shortcut is checked in
# the prefix alone.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
# The Chinese system language comes from the locale; ours, made here.
mkdir -p "$work/locales"
localedef -i zh_CN -f UTF-8 "$work/locales/zh_CN.UTF-8" >/dev/null 2>&1 ||
  [[ -d "$work/locales/zh_CN.UTF-8" ]] || fail "localedef could not make zh_CN.UTF-8"

product="QUORVANTI Gimbal Tool"
program_dir="$WINEPREFIX/drive_c/Program Files/$product"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The Start menu of all users on Windows; Wine's may be the user's own, so
# either counts.
shortcut_path() {
  find "$WINEPREFIX/drive_c" -path "*/Start Menu/Programs/$product/$product.lnk" -print -quit 2>/dev/null
}
reg_query() { timeout 60 wine reg query "$@" 2>/dev/null | tr -d '\r'; }
# One registry value's data ('' when it is not there); (Default) is the key's own.
reg_value() {
  if [[ $2 == "(Default)" ]]; then reg_query "$1" /ve; else reg_query "$1" /v "$2"; fi |
    awk -v name="$2" '$1 == name { $1 = $2 = ""; sub(/^ +/, ""); print }'
}

# The uninstall entries that name the tool, as "DisplayName|DisplayVersion|Publisher".
uninstall_entries() {
  reg_query "$uninstall_key" /s | awk '
    /^HKEY_/ { if (name != "") print name "|" version "|" publisher; name = version = publisher = "" }
    $1 == "DisplayName" { $1 = $2 = ""; sub(/^ +/, ""); name = $0 }
    $1 == "DisplayVersion" { version = $3 }
    $1 == "Publisher" { $1 = $2 = ""; sub(/^ +/, ""); publisher = $0 }
    END { if (name != "") print name "|" version "|" publisher }' |
    grep "^$product|" || true
}
one_entry() {
  local entries
  entries=$(uninstall_entries)
  [[ "$entries" == "$product|$1|QUORVANTI" ]] || fail "the uninstall entries read '$entries', want one of $1"
}

# shot WINDOW NAME: the window's picture into WINDOWS_SHOTS_DIR, if set.
shot() {
  if [[ -n "${WINDOWS_SHOTS_DIR:-}" ]]; then
    mkdir -p "$WINDOWS_SHOTS_DIR"
    timeout 20 import -window "$1" "$WINDOWS_SHOTS_DIR/$2.png" 2>/dev/null || true
  fi
}

# run_with_pages SETUP LOCALE CAPTION NAME: runs the installer as a user
# does who takes its defaults: Enter on every page (Next, Install, Finish)
# until it ends. CAPTION is the window's title in LOCALE's language.
run_with_pages() {
  local setup=$1 locale=$2 caption=$3 name=$4 window='' page=0
  LOCPATH="$work/locales" LC_ALL=$locale LANG=$locale wine "$(windows_path "$setup")" \
    >"$work/setup.log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the installer ended without a window titled '$caption'"
    sleep 0.1
  done
  [[ -n "$window" ]] || fail "no installer window titled '$caption': $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ',')"
  # Pictures of the first two pages and of the last one seen.
  local pages=(welcome folder)
  while kill -0 "$pid" 2>/dev/null; do
    ((page < 120)) || fail "the installer did not finish after $page presses of Enter"
    sleep 1
    if [[ -n "${WINDOWS_SHOTS_DIR:-}" ]]; then
      timeout 20 import -window "$window" "$work/page.png" 2>/dev/null || true
      if ((page < 2)); then cp "$work/page.png" "$WINDOWS_SHOTS_DIR/installer-$name-${pages[page]}.png"; fi
    fi
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key Return
    page=$((page + 1))
  done
  wait "$pid" || fail "the installer exited with $?: $(tail -5 "$work/setup.log")"
  if [[ -f "$work/page.png" ]]; then mv "$work/page.png" "$WINDOWS_SHOTS_DIR/installer-$name-finish.png"; fi
  say "the installer's pages in '$caption', through with Enter $page times"
}

# ----------------------------------------------- the Windows Installer package
# Installed silently twice (a rebuild of one version is the same product:
# one entry), then the setup program replaces it.
[[ -f "$msi" ]] || fail "$msi is missing (cmake --build --preset windows makes it)"
for round in 1 2; do
  timeout 300 wine msiexec /i "$(windows_path "$msi")" /qn >"$work/msiexec.log" 2>&1 || true
  one_entry "$version"
done
for program in gimbal-tool.exe gimbalctl.exe; do
  [[ -f "$program_dir/$program" ]] || fail "the package did not install $program in $program_dir"
done
[[ "$(reg_value "HKCR\\.tuvo" '(Default)')" == QUORVANTI.GimbalTool.Firmware ]] ||
  fail "the package did not make .tuvo open with the tool"
say "the .msi installed silently, twice: one entry"

# ---------------------------------------------------------- silent install
timeout 300 wine "$(windows_path "$setup")" /S >"$work/setup.log" 2>&1 ||
  fail "silent install exited with $?: $(tail -5 "$work/setup.log")"
one_entry "$version"
for program in gimbal-tool.exe gimbalctl.exe uninstall.exe; do
  [[ -f "$program_dir/$program" ]] || fail "$program is not in $program_dir"
done
shortcut=$(shortcut_path)
[[ -n "$shortcut" ]] || fail "no Start-menu shortcut"
key="$uninstall_key\\$product"
location=$(reg_value "$key" InstallLocation)
[[ "$location" == "C:\\Program Files\\$product" ]] || fail "InstallLocation is '$location'"
for name in HelpLink URLInfoAbout; do
  link=$(reg_value "$key" "$name")
  [[ "$link" == https://* ]] || fail "$name is '$link'"
done
say "silent install over the earlier package: one entry, in '$location', help at $link"

# ------------------------------------------------------- file association
prog_id=QUORVANTI.GimbalTool.Firmware
for type in .tuvo .1tuvo .2tuvo .3tuvo; do
  [[ "$(reg_value "HKCR\\$type" '(Default)')" == "$prog_id" ]] || fail "$type does not open with the tool"
done
reg_query "HKCR\\.bin\\OpenWithProgids" | grep -q "$prog_id" || fail ".bin does not offer the tool"
[[ "$(reg_value "HKCR\\.bin" '(Default)')" != "$prog_id" ]] || fail ".bin was taken from its owner"
command=$(reg_value "HKCR\\$prog_id\\shell\\open\\command" '(Default)')
[[ "$command" == "\"C:\\Program Files\\$product\\gimbal-tool.exe\" \"%1\"" ]] ||
  fail "the open command is '$command'"

mkdir -p "$work/固件"
firmware="$work/固件/云台 固件.tuvo"
head -c 2048 /dev/zero >"$firmware"
title="QUORVANTI Gimbal Tool for Windows V$version"
# As Explorer opens a file: by its type, through the shell.
timeout 60 wine start /unix "$firmware" >"$work/start.log" 2>&1 || fail "start: $(cat "$work/start.log")"
window=$(window_titled "$title")
[[ -n "$window" ]] || fail "opening a .tuvo file started no window titled '$title'"
tool_pid=$(pgrep -f 'gimbal-tool\.exe' | head -1 || true)
[[ -n "$tool_pid" ]] || fail "no gimbal-tool.exe process"
arguments=$(tr '\0' ' ' <"/proc/$tool_pid/cmdline" | sed 's/ *$//')
[[ "$arguments" == *"云台 固件.tuvo"* ]] || fail "gimbal-tool.exe was started as '$arguments'"
kill "$tool_pid" 2>/dev/null || true
wait_for "the window to close" bash -c "! kill -0 $tool_pid 2>/dev/null"
tool_pid=
say "a .tuvo file opens the window: $arguments"

# ------------------------------------------------------ installed programs
out=$(timeout 60 wine "$program_dir/gimbalctl.exe" --version | tr -d '\r')
[[ "$out" == "gimbalctl $version" ]] || fail "installed gimbalctl.exe --version says '$out'"
say "installed gimbalctl.exe says '$out'"
# Signatures need nothing beside the programs: the library is linked in.
(cd "$work" && timeout 60 wine "$program_dir/gimbalctl.exe" catalogue keygen installed-key \
  >"$work/keygen.log" 2>&1) || fail "installed gimbalctl.exe catalogue keygen: $(cat "$work/keygen.log")"
grep -qE '^ed25519-public-key [0-9a-f]{64}$' "$work/installed-key.pub" ||
  fail "installed gimbalctl.exe made no public key"
say "installed gimbalctl.exe makes a signing key"
# As a Chinese technician keeps it: from Program Files, in Chinese.
wine "$program_dir/gimbal-tool.exe" --lang zh >"$work/tool.log" 2>&1 &
tool_pid=$!
window=$(window_titled "$title")
[[ -n "$window" ]] || fail "the installed gimbal-tool.exe opened no window titled '$title'"
if [[ -n "${WINDOWS_SHOTS_DIR:-}" ]]; then
  sleep 2
  shot "$window" win-installed
fi
kill "$tool_pid" 2>/dev/null || true
wait "$tool_pid" 2>/dev/null || true
tool_pid=
say "the installed window opens"

# ------------------------------------ the same version again, in Chinese
run_with_pages "$work/rebuilt-setup.exe" zh_CN.UTF-8 "$product 安装" zh
one_entry "$version"
say "a second build of $version replaced the first: one entry"

# ------------------------------- a newer version in English, then an older
run_with_pages "$work/newer-setup.exe" C.UTF-8 "$product Setup" en
one_entry "$newer_version"
[[ -f "$program_dir/gimbalctl.exe" ]] || fail "the upgrade removed gimbalctl.exe"
set +e
timeout 300 wine "$(windows_path "$setup")" /S >"$work/setup.log" 2>&1
status=$?
set -e
[[ $status -eq 2 ]] || fail "installing $version over $newer_version exited with $status, want 2"
one_entry "$newer_version"
say "$newer_version replaced $version in place; $version then refuses to go over it"

# -------------------------------------------------------------- uninstall
timeout 300 wine "$program_dir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
  fail "uninstall exited with $?: $(tail -5 "$work/uninstall.log")"
# The uninstaller runs on from a copy of itself, so its end is awaited.
wait_for "the program folder to go" test ! -e "$program_dir"
[[ -z "$(shortcut_path)" ]] || fail "the shortcut is still there after uninstall: $(shortcut_path)"
[[ -z "$(uninstall_entries)" ]] || fail "the uninstall entry is still there: $(uninstall_entries)"
for hive in HKLM HKCU; do
  export_hive "$hive" "$([[ $hive == HKLM ]] && echo HKEY_LOCAL_MACHINE || echo HKEY_CURRENT_USER)"
  left=$(iconv -f UTF-16LE -t UTF-8 "$work/$hive.reg" | tr -d '\r' |
    grep -i -E 'quorvanti|gimbal-tool|\.tuvo' || true)
  [[ -z "$left" ]] || fail "after uninstall $hive still has: $left"
done
left=$(find "$WINEPREFIX/drive_c" \( -iname '*quorvanti*' -o -iname 'gimbal*' \) -print 2>/dev/null)
[[ -z "$left" ]] || fail "after uninstall these are left: $left"
say "uninstalled: no file, shortcut or registry value names the tool"
say "passed"
