#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Many small files on a loop-mounted ext4 volume on disk, side by side in one
# run: 10,000 files of 4 KiB erased with names scrambled (one zero pass) vs
# shred -u -n1 on every file. The ratio is ours/shred (below 1 is faster).
# Needs root (loop device, mount). The identification walk of a large tree
# is bench/walk_vs_find.sh.
#
#   bench/files_vs_shred.sh [BUILD_DIR]     (default build-bench)
#   BENCH_DIR=/var/tmp SMALL=10000
set -euo pipefail

build=${1:-build-bench}
erase="$build/bin/erase_files_driver"
[ -x "$erase" ] || { echo "missing $erase (build with -DVP_BENCH=ON)" >&2; exit 2; }

. "$(dirname "$0")/loop_volume.sh"

small=${SMALL:-10000}
loop_volume files-bench 1024 -N $((small * 2 + 10000))
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
make_small() {  # DIR
  python3 - "$1" "$small" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
os.makedirs(d, exist_ok=True)
block = os.urandom(4096)
for i in range(n):
    with open(os.path.join(d, "f%d.dat" % i), "wb") as f:
        f.write(block)
PY
  sync -f "$mnt"
}

echo "file system: ext4 on a loop image in $base ($(stat -f -c %T "$base"))"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
make_small "$mnt/a"; make_small "$mnt/b"
ours=$(wall "$erase" files "$mnt/a")
theirs=$(wall find "$mnt/b" -type f -exec shred -u -n1 {} +)
left=$(find "$mnt/a" "$mnt/b" -type f | wc -l)
echo "files: ${small} x 4 KiB scrambled: ours ${ours}s  shred -u -n1 ${theirs}s  ratio ours/shred $(ratio "$ours" "$theirs")  (files left: ${left})"

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
