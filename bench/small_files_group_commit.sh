#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Many small files, as in a browser cache, on a loop-mounted ext4 image on
# disk, the same tree erased three ways in one run:
#   ours   silent on a FOLDER job: one zero pass, names scrambled, the
#          scramble journal kept (the installed behaviour)
#   limit  the same work done with group commit, as a small script: every
#          file overwritten once, one syncfs, 25 renames per file, removal,
#          one syncfs (no journal, no checks: what the file system allows)
#   shred  shred -u -n1 on every file
# Prints seconds, peak memory (max RSS) and the ratios ours/limit and
# ours/shred, for every tree size asked for. Needs root (loop mount).
#
#   bench/small_files_group_commit.sh [BUILD_DIR]     (default build-bench)
#   SIZES="4000 40000" FOLDERS=40 BENCH_DIR=/var/tmp
#   SHRED_UP_TO=N: shred only trees of at most N files (it takes minutes
#   for large ones); "-" in its columns otherwise
set -euo pipefail

build=${1:-build-bench}
silent="$build/bin/silent"
[ -x "$silent" ] || { echo "missing $silent" >&2; exit 2; }
silent=$(cd "$(dirname "$silent")" && pwd)/silent

. "$(dirname "$0")/loop_volume.sh"

sizes=${SIZES:-4000 40000}
shred_up_to=${SHRED_UP_TO:-1000000}
folders=${FOLDERS:-40}
largest=0
for n in $sizes; do [ "$n" -gt "$largest" ] && largest=$n; done
# Three trees of the largest size side by side, with room for their inodes.
loop_volume small-files $((largest * 3 * 8 / 1024 + 512)) -N $((largest * 3 + 10000))

user="$work/user"
mkdir -p "$user/registry" "$user/xdg" "$user/run"
chmod 700 "$user/run"

make_tree() {  # DIR FILES: FILES files of 4 KiB spread over $folders folders
  python3 - "$1" "$2" "$folders" <<'PY'
import os, sys
d, n, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
block = os.urandom(4096)
for i in range(n):
    sub = os.path.join(d, "cache%02d" % (i % k))
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "entry%06d.bin" % i), "wb") as f:
        f.write(block)
PY
}

# The group-commit limit.
limit_script=$(cat <<'PY'
import os, random, string, sys
top = sys.argv[1]
files = []
for d, _, names in os.walk(top):
    files += [os.path.join(d, n) for n in names]
zeros = bytes(4096)
for p in files:
    fd = os.open(p, os.O_WRONLY)
    size = os.fstat(fd).st_size
    off = 0
    while off < size:
        off += os.pwrite(fd, zeros[: min(4096, size - off)] if size - off < 4096 else zeros, off)
    os.close(fd)
fd = os.open(top, os.O_RDONLY)
os.syncfs(fd) if hasattr(os, "syncfs") else os.sync()
for p in files:
    d, n = os.path.split(p)
    cur = p
    for _ in range(25):
        new = os.path.join(d, "".join(c if c == "." else random.choice(string.ascii_uppercase) for c in n))
        os.rename(cur, new)
        cur = new
    os.unlink(cur)
for d, subs, _ in os.walk(top, topdown=False):
    for s in subs:
        os.rmdir(os.path.join(d, s))
os.rmdir(top)
os.syncfs(fd) if hasattr(os, "syncfs") else os.sync()
PY
)

# Runs a command on a settled volume; prints "seconds max_rss_kib exit_code".
measure() {
  sync -f "$mnt"
  python3 - "$@" <<'PY'
import os, resource, subprocess, sys, time
env = dict(os.environ)
t = time.monotonic()
rc = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
s = time.monotonic() - t
print("%.2f %d %d" % (s, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, rc))
PY
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "file system: ext4 on a loop image in $base ($(stat -f -c %T "$base")), ${folders} folders, files of 4 KiB"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%8s  %16s  %16s  %16s  %11s  %11s  %s\n" files "ours s (MiB)" "limit s (MiB)" "shred s (MiB)" ours/limit ours/shred "left"
for n in $sizes; do
  rm -rf "$mnt/ours" "$mnt/limit" "$mnt/shred"
  make_tree "$mnt/ours" "$n"; make_tree "$mnt/limit" "$n"
  [ "$n" -le "$shred_up_to" ] && make_tree "$mnt/shred" "$n"
  cat >"$user/job.wjb" <<EOF
AREA   job
   CHECKED
   USERTARGET  FOLDER  "$mnt/ours"
ENDAREA
DESCRIPTOR   job
   STANDARD
DESCRIPTORMAIN
   EXECEXPORTED
ENDDESCRIPTOR
SHOWCONFIRMATIONS 0
SHOW_ERRORS 0
EOF
  read -r o_s o_m o_rc < <(VP_REGISTRY_DIR="$user/registry" XDG_DATA_HOME="$user/xdg" XDG_CONFIG_HOME="$user/xdg" \
    XDG_RUNTIME_DIR="$user/run" VP_FINAL_ACTIONS_RECORD="$user/final-actions" measure "$silent" "$user/job.wjb" /V)
  read -r l_s l_m l_rc < <(measure python3 -c "$limit_script" "$mnt/limit")
  s_s=- s_m=0 s_rc=-
  if [ "$n" -le "$shred_up_to" ]; then
    read -r s_s s_m s_rc < <(measure sh -c "find '$mnt/shred' -type f -exec shred -u -n1 {} +")
  fi
  left=$( (find "$mnt/ours" "$mnt/limit" "$mnt/shred" -type f 2>/dev/null || true) | wc -l)
  printf "%8s  %8s (%5d)  %8s (%5d)  %8s (%5d)  %11s  %11s  %s\n" "$n" "$o_s" $((o_m / 1024)) "$l_s" $((l_m / 1024)) \
    "$s_s" $((s_m / 1024)) "$(ratio "$o_s" "$l_s")" "$([ "$s_s" = - ] && echo - || ratio "$o_s" "$s_s")" \
    "files left: $left; exit codes ours $o_rc limit $l_rc shred $s_rc"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
