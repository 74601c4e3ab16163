#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A FOLDER target of many small folders on a loop-mounted ext4 volume with a
# journal, names scrambled, one zero pass: every emptied folder is written
# out and the journal written back before the folders go. Prints our wall
# time beside rm -rf of the same tree (which leaves every name on the disk),
# and how many journal write-backs (ioctl EXT4_IOC_CHECKPOINT) the run made
# when strace is there. Needs root (loop device, mount).
#
#   bench/emptied_folders.sh [BUILD_DIR]      (default build-bench)
#   BENCH_DIR=/var/tmp FOLDERS=500 PER=4
set -euo pipefail

build=${1:-build-bench}
erase="$build/bin/erase_files_driver"
[ -x "$erase" ] || { echo "missing $erase (build with -DVP_BENCH=ON)" >&2; exit 2; }

. "$(dirname "$0")/loop_volume.sh"

folders=${FOLDERS:-500}
per=${PER:-4}
loop_volume folders-bench 1024
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
make_tree() {  # DIR
  python3 - "$1" "$folders" "$per" <<'PY'
import os, sys
top, folders, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for d in range(folders):
    p = os.path.join(top, "d%05d" % d)
    os.makedirs(p)
    for i in range(per):
        with open(os.path.join(p, "f%d.dat" % i), "wb") as f:
            f.write(b"x" * 100)
PY
  sync -f "$mnt"
}

echo "file system: ext4 (journal) on a loop image in $base ($(stat -f -c %T "$base")); ${folders} folders of ${per} files"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
make_tree "$mnt/a"; make_tree "$mnt/b"
ours=$(wall "$erase" folder "$mnt/a")
theirs=$(wall rm -rf "$mnt/b")
[ ! -e "$mnt/a" ] || { echo "the tree was not removed" >&2; exit 1; }
echo "folder tree: ours ${ours}s  rm -rf ${theirs}s  ratio ours/rm $(ratio "$ours" "$theirs")"
if command -v strace >/dev/null; then
  make_tree "$mnt/c"
  n=$(strace -f -e trace=ioctl "$erase" folder "$mnt/c" 2>&1 >/dev/null | grep -cE 'EXT4_IOC_CHECKPOINT|0x66, 0x2b|0x4004662b' || true)
  echo "journal write-backs in one run: $n"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
