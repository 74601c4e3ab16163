#!/usr/bin/env bash
# Many files on a loop-mounted ext4 volume on disk, side by side in one run:
#   files  10,000 files of 4 KiB erased with names scrambled (one zero pass)
#          vs shred -u -n1 on every file
#   walk   the identification walk of a FOLDER target over FILES files in
#          FOLDERS folders vs find DIR -type f | wc -l, each with its peak
#          memory (/usr/bin/time -v); both walk a warm cache (each is run
#          once untimed first)
# Ratios are ours/theirs (below 1 is faster). Needs root (loop device, mount).
#
#   bench/files_and_walk_vs_tools.sh [BUILD_DIR]     (default build-bench)
#   BENCH_DIR=/var/tmp SMALL=10000 FILES=1000000 FOLDERS=10000
set -euo pipefail

build=${1:-build-bench}
erase="$build/bin/erase_files_driver"
walk="$build/bin/pass_driver"
for b in "$erase" "$walk"; do [ -x "$b" ] || { echo "missing $b (build with -DVP_BENCH=ON)" >&2; exit 2; }; done
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found (package time)" >&2; exit 2; }

. "$(dirname "$0")/loop_volume.sh"

small=${SMALL:-10000}
files=${FILES:-1000000}
folders=${FOLDERS:-10000}
loop_volume walk-bench 8192 -N $((files + small * 2 + folders + 10000))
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
sync -f "$mnt"
peak() {  # seconds and peak KiB of the command
  /usr/bin/time -v "$@" 2>"$work/time.txt" >/dev/null
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident/ { k = $2 } END { printf "%.2f %d\n", s, k }' "$work/time.txt"
}
"$walk" count "$mnt/tree" >/dev/null; find "$mnt/tree" -type f | wc -l >/dev/null
read -r ow ok < <(peak "$walk" count "$mnt/tree")
read -r fw fk < <(peak bash -c "find '$mnt/tree' -type f | wc -l")
counted=$("$walk" count "$mnt/tree" | cut -d' ' -f2)
echo "walk: ${files} files in ${folders} folders (counted ${counted}): ours ${ow}s ${ok} KiB peak   find | wc -l ${fw}s ${fk} KiB peak   ratio ours/find $(ratio "$ow" "$fw")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
