#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Erasing files against the plain tools, side by side in one run on the same
# file system:
#   (a) one 1 GiB file, one pass of zeros:  erase_files_driver vs
#       `dd if=/dev/zero oflag=dsync conv=notrunc` and `shred -u -n1`
#   (b) 10,000 files of 4 KiB, names scrambled:  erase_files_driver vs
#       `shred -u -n1` on every file
# Prints each wall time and the ratios (ours / theirs; below 1 is faster).
#
#   bench/erase_files_vs_dd.sh [BUILD_DIR]    (default build-bench)
#   BENCH_DIR=/var/tmp SIZE_MIB=1024 FILES=10000
set -euo pipefail

build=${1:-build-bench}
driver="$build/bin/erase_files_driver"
[ -x "$driver" ] || { echo "missing $driver (build with -DVP_BENCH=ON)" >&2; exit 2; }
for t in dd shred; do command -v $t >/dev/null || { echo "$t not found" >&2; exit 2; }; done

base=${BENCH_DIR:-/var/tmp}
size_mib=${SIZE_MIB:-1024}
nfiles=${FILES:-10000}
work=$(mktemp -d "$base/vp-erase-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

wall() {  # prints the wall seconds of the command
  local TIMEFORMAT='%R' out
  out=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  echo "$out"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

big="$work/big.bin"
make_big() { head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$big"; sync; }
make_small() {
  rm -rf "$work/small"; mkdir "$work/small"
  local block; block=$(head -c 3072 /dev/urandom | base64 -w0)  # 4096 bytes
  for ((i = 0; i < nfiles; i++)); do printf '%s' "$block" > "$work/small/f$i.dat"; done
  sync
}

echo "file system: $(stat -f -c %T "$work"), folder $work"
make_big; ours_a=$(wall "$driver" single "$big")
make_big; dd_a=$(wall dd if=/dev/zero of="$big" bs=1M count="$size_mib" oflag=dsync conv=notrunc)
shred_a=$(wall shred -u -n1 "$big")
echo "(a) ${size_mib} MiB, one zero pass: ours ${ours_a}s  dd oflag=dsync ${dd_a}s  shred -u -n1 ${shred_a}s"
echo "    ratio ours/dd $(ratio "$ours_a" "$dd_a")  ours/shred $(ratio "$ours_a" "$shred_a")"

make_small; ours_b=$(wall "$driver" files "$work/small")
left=$(find "$work/small" -type f | wc -l)
make_small; shred_b=$(wall find "$work/small" -type f -exec shred -u -n1 {} +)
echo "(b) ${nfiles} x 4 KiB, scrambled: ours ${ours_b}s (left ${left})  shred -u -n1 ${shred_b}s"
echo "    ratio ours/shred $(ratio "$ours_b" "$shred_b")"
