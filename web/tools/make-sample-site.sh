#!/bin/sh
# make-sample-site.sh SITE OUT KEYS GIMBALCTL MAKE_SAMPLE_FIRMWARE
# OUT: a copy of the built SITE with a signed sample release catalogue beside
# the page (files for hardware 1.004 and 1.005, two firmware versions), made
# by the native tools, so the page's one-click update can be tried against
# `gimbalctl simulate --versions 1.005,2.010`. The secret key stays in KEYS.
set -eu
site=$1 out=$2 keys=$3 gimbalctl=$4 make_sample=$5
rm -rf "$out"
mkdir -p "$out" "$keys"
cp -R "$site"/. "$out"/
cd "$out"
add() {  # HW FW NOTES-EN NOTES-ZH
    mkdir -p "hw$1"
    "$make_sample" --versions "$1,$2" 0x13 "hw$1/fw$2.bin"
    "$gimbalctl" catalogue add catalogue.json "hw$1/fw$2.bin" --notes-en "$3" --notes-zh "$4" >/dev/null
}
add 1.004 2.010 "First release for hardware 1.004" "硬件 1.004 的首个版本"
add 1.005 2.010 "First release for hardware 1.005" "硬件 1.005 的首个版本"
add 1.005 2.020 "Steadier pan; quicker start" "平移更稳；启动更快"
[ -f "$keys/sample-maker" ] || "$gimbalctl" catalogue keygen "$keys/sample-maker" >/dev/null
"$gimbalctl" catalogue sign catalogue.json --key "$keys/sample-maker" >/dev/null
cp "$keys/sample-maker.pub" catalogue.pub
