#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Free space of a loop-mounted ext4 volume on disk (2 GiB by default), one
# zero and one random pass of our engine (free_space_once) against dd
# filling the same free space past the page cache
# (dd if=/dev/zero bs=1M oflag=direct conv=fsync until the volume is full,
# then the fill file deleted), and the random pass also against dd filling
# it with random bytes read from a file in RAM (/dev/shm), the device's
# speed for data that is not zeros. Each round runs every contender once, in
# turn; the median of the rounds is printed with the ratio dd/ours (1.00 =
# the device's speed). Needs root (loop device, mount).
#
#   bench/free_space_passes_vs_dd.sh [BUILD_DIR]     (default build-bench)
#   BENCH_DIR=/var/tmp SIZE_MIB=2048 ROUNDS=3
set -euo pipefail

build=${1:-build-bench}
driver="$build/bin/free_space_once"
[ -x "$driver" ] || { echo "missing $driver (build with -DVP_BENCH=ON)" >&2; exit 2; }
. "$(dirname "$0")/loop_volume.sh"

size_mib=${SIZE_MIB:-2048}
rounds=${ROUNDS:-3}
loop_volume freepass-bench "$size_mib" -E lazy_itable_init=0,lazy_journal_init=0
noise=$(mktemp /dev/shm/vp-freepass-bench-XXXXXX)
cleanup_extra=$noise

dd_fill() {  # [SOURCE]
  dd if="${1:-/dev/zero}" of="$mnt/fill" bs=1M oflag=direct conv=fsync status=none 2>/dev/null || true
  rm -f "$mnt/fill"
}
# Warm-up: the image's own blocks are allocated once, for nobody's account.
dd_fill; sync -f "$mnt"
free_mib=$(df -m --output=avail "$mnt" | tail -1 | tr -d ' ')
head -c "$(((free_mib + 64) * 1024 * 1024))" /dev/urandom > "$noise"

echo "file system: ext4 on a loop image in $base ($(stat -f -c %T "$base")), ${size_mib} MiB volume, ${free_mib} MiB free, ${rounds} rounds"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
rows=()
for ((i = 1; i <= rounds; i++)); do
  oz=$(wall "$driver" "$mnt" zero)
  dz=$(wall dd_fill)
  orr=$(wall "$driver" "$mnt" random)
  dn=$(wall dd_fill "$noise")
  rows+=("$oz $dz $orr $dn")
  echo "round $i: ours zero ${oz}s, dd fill ${dz}s, ours random ${orr}s, dd fill with random from RAM ${dn}s"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${rows[@]}" | awk -v mib="$free_mib" '
  { for (k = 1; k <= NF; k++) v[k, NR] = $k; n = NR }
  function median(k,   a, i, j, t) {
    for (i = 1; i <= n; i++) a[i] = v[k, i]
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((n + 1) / 2)]
  }
  END {
    oz = median(1); dz = median(2); orr = median(3); dn = median(4)
    printf "\n%-36s %9s %9s %8s\n", "median of rounds, " mib " MiB free", "ours s", "dd s", "dd/ours"
    printf "%-36s %9.2f %9.2f %8.2f\n", "free space, one zero pass", oz, dz, dz / oz
    printf "%-36s %9.2f %9.2f %8.2f\n", "free space, one random pass", orr, dz, dz / orr
    printf "%-36s %9.2f %9.2f %8.2f\n", "free space, random vs random dd", orr, dn, dn / orr
  }'
