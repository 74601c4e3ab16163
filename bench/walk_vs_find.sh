#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The identification walk of a FOLDER target against find, side by side in
# one run, on a tree of FILES empty files in FOLDERS folders on an ext4
# image on disk (loop-mounted, the loop device in direct I/O mode so that
# the image's blocks are not also kept in the host's page cache).
#
#   ours        pass_driver count DIR: the engine's counting walk
#               (TargetExpander::count on one FOLDER entry, the call the run
#               controller makes for identification), nothing erased
#   find        find DIR -type f | wc -l: names and kinds from the listing
#   find+stat   find DIR -type f -printf '%s %n\n' | wc -l: the same with the
#               size and link count of every file, one stat per file (what
#               identification needs for the byte total, the progress weights
#               and the hard-link rule)
#
# warm: every contender run once untimed first, then timed; cold: the volume
# is unmounted and mounted again before every timed run, so the folders and
# inodes come from the disk. Each figure is the median of ROUNDS rounds, the
# contenders in turn inside every round. Peak memory is /usr/bin/time -v's
# maximum resident set. Ratios are ours/theirs (below 1 is faster).
#
# The image is built once and kept (BENCH_DIR/vp-walk-FILESxFOLDERS.img);
# later runs reuse it. Needs root (loop device, mount).
#
#   bench/walk_vs_find.sh [BUILD_DIR]   (default build-bench)
#   BENCH_DIR=/var/tmp FILES=1000000 FOLDERS=10000 ROUNDS=3 KEEP=1
set -euo pipefail

build=${1:-build-bench}
walk="$build/bin/pass_driver"
[ -x "$walk" ] || { echo "missing $walk (build with -DVP_BENCH=ON)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found (package time)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root for the loop mount" >&2; exit 2; }
walk=$(cd "$(dirname "$walk")" && pwd)/$(basename "$walk")

base=${BENCH_DIR:-/var/tmp}
files=${FILES:-1000000}
folders=${FOLDERS:-10000}
rounds=${ROUNDS:-3}
image="$base/vp-walk-${files}x${folders}.img"
mnt=$(mktemp -d "$base/vp-walk-mnt-XXXXXX")
out=$(mktemp -d "$base/vp-walk-out-XXXXXX")
loop=""
cleanup() {
  umount "$mnt" 2>/dev/null || true
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  rmdir "$mnt" 2>/dev/null || true
  rm -rf "$out"
  [ "${KEEP:-1}" = 1 ] || rm -f "$image"
}
trap cleanup EXIT

attach() {
  loop=$(losetup -f --show --direct-io=on "$image")
  mount "$loop" "$mnt"
}
remount() {  # empties the volume's caches: dentries, inodes and the device's buffers
  umount "$mnt"
  blockdev --flushbufs "$loop"
  mount "$loop" "$mnt"
}

if [ ! -f "$image" ] || ! { attach && [ -f "$mnt/complete" ]; }; then
  [ -n "$loop" ] && { umount "$mnt" 2>/dev/null || true; losetup -d "$loop"; loop=""; }
  echo "building $image: $files files in $folders folders (once)"
  rm -f "$image"
  # Empty files take an inode each and no block; 256-byte inodes.
  truncate -s $(( (files + folders) / 1000 * 300 / 1024 + 512 ))M "$image"
  mkfs.ext4 -q -F -b 4096 -I 256 -N $((files + folders + 1000)) "$image"
  attach
  python3 - "$mnt/tree" "$files" "$folders" <<'PY'
import os, sys
top, n, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
per = max(1, n // folders)
made = 0
for d in range(folders):
    p = os.path.join(top, "d%05d" % d)
    os.makedirs(p)
    for i in range(per if d < folders - 1 else n - made):
        os.close(os.open(os.path.join(p, "f%d" % i), os.O_CREAT | os.O_WRONLY, 0o644))
        made += 1
PY
  touch "$mnt/complete"
  sync -f "$mnt"
fi
tree="$mnt/tree"

run_ours() { "$walk" count "$tree"; }
run_find() { find "$tree" -type f | wc -l; }
run_stat() { find "$tree" -type f -printf '%s %n\n' | wc -l; }
export -f run_ours run_find run_stat
export walk tree

measure() {  # NAME: appends "seconds peak_kib" to $out/NAME
  /usr/bin/time -v bash -c "run_$1" 2>"$out/time.txt" >"$out/$1.last"
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident/ { k = $2 } END { printf "%.2f %d\n", s, k }' "$out/time.txt" >>"$out/$1"
}
median() { sort -n "$1" | awk '{ s[NR] = $1; k[NR] = $2 } END { m = int((NR + 1) / 2); printf "%s %s\n", s[m], k[m] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "file system: ext4 on a loop image in $base ($(stat -f -c %T "$base")), $files files in $folders folders"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in warm cold; do
  rm -f "$out/ours" "$out/find" "$out/stat"
  [ $mode = warm ] && for c in ours find stat; do bash -c "run_$c" >/dev/null; done
  for ((r = 0; r < rounds; r++)); do
    for c in ours find stat; do
      [ $mode = cold ] && remount
      measure $c
    done
  done
  counted=$(cut -d' ' -f2 "$out/ours.last")
  read -r os ok < <(median "$out/ours")
  read -r fs fk < <(median "$out/find")
  read -r ss sk < <(median "$out/stat")
  echo "walk $mode (counted ours $counted, find $(cat "$out/find.last")): ours ${os}s ${ok} KiB peak" \
       "  find | wc -l ${fs}s ${fk} KiB peak   find -printf size ${ss}s ${sk} KiB peak" \
       "  ratio ours/find $(ratio "$os" "$fs")  ours/find+stat $(ratio "$os" "$ss")"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
