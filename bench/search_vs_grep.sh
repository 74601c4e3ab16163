#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# purgo-search against `grep -c -a TEXT IMAGE` on the same image file (2 GiB
# of random bytes by default, a marker planted at a few places), the page
# cache dropped before every run, in one run. Prints each round and the best
# wall time and speed of each side by side. Needs root (drop_caches).
#
#   bench/search_vs_grep.sh [BUILD_DIR]     (default build-bench; only the
#                                            purgo-search target is needed:
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVP_TESTS=OFF
#   cmake --build build-bench --target purgo-search vp_language)
#   SIZE_MIB=2048 ROUNDS=3 BENCH_DIR=/var/tmp   (a disk, not tmpfs: the
#                                            cache must be droppable)
set -euo pipefail

build=${1:-build-bench}
tool="$build/bin/purgo-search"
[ -x "$tool" ] || { echo "missing $tool (build the purgo-search target)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root to drop the page cache" >&2; exit 2; }

dir=${BENCH_DIR:-/var/tmp}
size_mib=${SIZE_MIB:-2048}
rounds=${ROUNDS:-3}
work=$(mktemp -d "$dir/vp-search-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
image="$work/image"
marker="VPBENCH-MARKER-5e1d"

head -c "${size_mib}M" /dev/urandom >"$image"
for at in 4096 $((size_mib * 524288 - 9)) $((size_mib * 1048576 - 64)); do
  printf '%s' "$marker" | dd of="$image" bs=1 seek="$at" conv=notrunc status=none
done
# A 1 MiB file whose 256 blocks are searched at once (-f), one of them in the image.
head -c 1M /dev/urandom >"$work/secret"
dd if="$work/secret" of="$image" bs=4096 skip=100 seek=$((size_mib * 64)) count=1 conv=notrunc status=none
sync

# Wall seconds of one run, cache dropped first; the command's output to $2.
seconds() {  # OUT CMD...
  local out=$1; shift
  sync
  echo 3 >/proc/sys/vm/drop_caches
  local TIMEFORMAT='%R' t
  t=$( { time "$@" >"$out" 2>&1; } 2>&1 ) || true
  echo "$t"
}

best_ours=9999 best_grep=9999 best_file=9999
printf '%-6s %14s %14s %18s\n' round "purgo-search" "grep -c -a" "purgo-search -f"
for r in $(seq 1 "$rounds"); do
  a=$(seconds "$work/ours.out" "$tool" -s "$marker" "$image")
  b=$(seconds "$work/grep.out" grep -c -a "$marker" "$image")
  c=$(seconds "$work/file.out" "$tool" -f "$work/secret" "$image")
  printf '%-6s %13ss %13ss %17ss\n' "$r" "$a" "$b" "$c"
  best_ours=$(awk -v x="$a" -v y="$best_ours" 'BEGIN{print (x<y)?x:y}')
  best_grep=$(awk -v x="$b" -v y="$best_grep" 'BEGIN{print (x<y)?x:y}')
  best_file=$(awk -v x="$c" -v y="$best_file" 'BEGIN{print (x<y)?x:y}')
done
found=$(grep -c "Found at offset" "$work/ours.out" || true)
lines=$(cat "$work/grep.out")
blocks=$(grep -c "Found at offset" "$work/file.out" || true)
echo "found: purgo-search $found offsets, grep $lines lines, purgo-search -f $blocks block(s)"
awk -v m="$size_mib" -v a="$best_ours" -v b="$best_grep" -v c="$best_file" 'BEGIN{
  printf "best   purgo-search %.2fs (%.0f MiB/s)   grep -c -a %.2fs (%.0f MiB/s)   ratio grep/ours %.2f   purgo-search -f (256 blocks) %.2fs (%.0f MiB/s)\n",
    a, m/a, b, m/b, b/a, c, m/c }'
