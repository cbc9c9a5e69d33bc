#!/usr/bin/env bash
# Flashes a sample firmware file into the simulated gimbal and shows the log,
# as the window's log box would show it.
#   scripts/demo.sh BUILD_DIR [KIND]
# KIND is the sample's firmware kind: 0x13 (three images, one per board; the
# default), 0x12, 0x11, 3 or 2 (one image the gimbal passes on).
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: scripts/demo.sh BUILD_DIR [KIND]" >&2
  exit 2
fi
build=$1
kind=${2:-0x13}
gimbalctl=$build/apps/gimbalctl/gimbalctl
make_sample=$build/sim/make-sample-firmware
for tool in "$gimbalctl" "$make_sample"; do
  if [[ ! -x $tool ]]; then
    echo "demo: $tool is missing; build first (cmake --build --preset release)" >&2
    exit 1
  fi
done

case $kind in
  2 | 3) suffix=tuvo ;;
  *) suffix=bin ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=$work/sample-$kind.$suffix
"$make_sample" "$kind" "$sample"

echo "== gimbalctl info $(basename "$sample")"
"$gimbalctl" info "$sample"
echo
echo "== gimbalctl flash --port sim $(basename "$sample")"
"$gimbalctl" flash --port sim "$sample"
