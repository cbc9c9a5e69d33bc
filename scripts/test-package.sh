#!/usr/bin/env bash
# Builds the .deb from a release build, checks it (lintian, the desktop entry,
# the AppStream metainfo, the files it must hold), unpacks it into a scratch
# root and runs the installed programs from there: gimbalctl --help, and a
# flash of a sample firmware file into the simulated gimbal.
#   scripts/test-package.sh [BUILD_DIR]   (default build/release, configured)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
jobs=${JOBS:-$(nproc)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "test-package: $*" >&2
  exit 1
}

cmake --build "$build" -j "$jobs"
rm -f "$build"/gimbal-tool_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack could not build the package"
debs=("$build"/gimbal-tool_*.deb)
[[ -f ${debs[0]} ]] || fail "no .deb in $build"
deb=${debs[0]}
echo "package: $deb"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends lacks the C library"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks Qt Widgets"
dpkg-deb -f "$deb" Recommends | grep -q 'qt6-translations-l10n' ||
  fail "Recommends lacks Qt's translations"

# Lintian: no error; warnings and the rest are printed for the reader.
lintian_out=$(lintian --info "$deb" 2>&1) || true
[[ -z $lintian_out ]] || echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in \
  usr/bin/gimbal-tool \
  usr/bin/gimbalctl \
  usr/share/applications/gimbal-tool.desktop \
  usr/share/metainfo/gimbal-tool.metainfo.xml \
  usr/share/mime/packages/gimbal-tool.xml \
  usr/share/man/man1/gimbal-tool.1.gz \
  usr/share/man/man1/gimbalctl.1.gz \
  usr/share/bash-completion/completions/gimbalctl \
  usr/lib/udev/rules.d/70-gimbal-tool.rules \
  usr/share/doc/gimbal-tool/copyright; do
  [[ -f $root/$file ]] || fail "the package lacks /$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/gimbal-tool.png
  [[ -f $icon ]] || fail "the package lacks the ${size} px icon"
  [[ $(identify -format '%m %wx%h' "$icon") == "PNG ${size}x${size}" ]] ||
    fail "$icon is not a $size px PNG"
done
desktop-file-validate "$root/usr/share/applications/gimbal-tool.desktop" ||
  fail "the desktop entry is not valid"
grep -qx 'MimeType=application/x-gimbal-firmware;' "$root/usr/share/applications/gimbal-tool.desktop" ||
  fail "the desktop entry does not open firmware files"
grep -q '^Exec=gimbal-tool %f$' "$root/usr/share/applications/gimbal-tool.desktop" ||
  fail "the desktop entry does not pass the file it opens"
# The type's file as the system's trigger reads it: the names it claims.
[[ ! -e $root/usr/share/mime/mime.cache ]] || fail "the package carries a MIME cache of its own"
update-mime-database "$root/usr/share/mime" || fail "the firmware files' MIME type does not load"
for glob in tuvo 1tuvo 2tuvo 3tuvo; do
  grep -q "^50:application/x-gimbal-firmware:\*\.$glob$" "$root/usr/share/mime/globs2" ||
    fail "the firmware MIME type does not claim *.$glob"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/gimbal-tool.metainfo.xml" ||
  fail "the AppStream metainfo is not valid"
rules=$root/usr/lib/udev/rules.d/70-gimbal-tool.rules
for driver in cp210x ch341 ftdi_sio cdc_acm; do
  grep -Eq "^SUBSYSTEM==\"tty\".*DRIVERS==\"[^\"]*\\b$driver\\b.*TAG\\+=\"uaccess\"" "$rules" ||
    fail "the udev rule does not open $driver ports to the user at the seat"
done
bash -n "$root/usr/share/bash-completion/completions/gimbalctl" ||
  fail "the bash completion does not parse"

# The installed programs, run from the scratch root.
"$root/usr/bin/gimbalctl" --help >"$scratch/help" || fail "gimbalctl --help failed"
grep -q '^usage: gimbalctl' "$scratch/help" || fail "gimbalctl --help printed no usage"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/gimbal-tool" --help >/dev/null ||
  fail "gimbal-tool --help failed"
"$build/sim/make-sample-firmware" 3 "$scratch/sample.tuvo"
"$root/usr/bin/gimbalctl" flash --port sim --pace 0 "$scratch/sample.tuvo" >"$scratch/flash" ||
  fail "the installed gimbalctl could not flash the simulated gimbal: $(cat "$scratch/flash")"
grep -q 'Firmware upgrade Complete' "$scratch/flash" ||
  fail "the flash log does not end complete: $(cat "$scratch/flash")"
echo "package checks passed: lintian clean of errors, installed programs flash the simulated gimbal"
