#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Overwrite passes over one file against the device's speed, side by side in
# one run on a loop-mounted ext4 image on disk:
#   zero    one zero pass (Zeropas.met)            vs dd if=/dev/zero bs=1M oflag=direct conv=fsync
#   random  one random pass (Randpas.met, ISAAC)   vs the same dd, and vs dd
#           writing the same amount of random bytes read from a file in RAM
#           (/dev/shm): on disks that store zeros faster than other data
#           (thin or compressing storage) that is the device's speed for a
#           random pass, and dd pays nothing to generate it
#   dod     DoD 5220.22-M: 3 passes + the read-back (Dod.met)
#                                                  vs 3 x that dd + dd iflag=direct bs=1M
# Every round runs each contender once, in turn, so that the load of the
# machine falls on all of them alike; the median of the rounds is printed
# with the ratio baseline/ours (1.00 = the device's speed, higher is faster).
# Needs root (loop device, mount).
#
#   bench/file_passes_vs_dd.sh [BUILD_DIR]     (default build-bench)
#   BENCH_DIR=/var/tmp SIZE_MIB=1024 ROUNDS=3
set -euo pipefail

build=${1:-build-bench}
driver="$build/bin/pass_driver"
methods="$(cd "$(dirname "$0")/.." && pwd)/data/methods"
[ -x "$driver" ] || { echo "missing $driver (build with -DVP_BENCH=ON)" >&2; exit 2; }
. "$(dirname "$0")/loop_volume.sh"

size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
loop_volume pass-bench "$((size_mib * 3))" -E lazy_itable_init=0,lazy_journal_init=0
noise=$(mktemp /dev/shm/vp-pass-bench-XXXXXX)
cleanup_extra=$noise
f="$mnt/file.bin"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$noise"

make_file() { dd if=/dev/zero of="$f" bs=1M count="$size_mib" conv=fsync status=none; }
dd_write() { dd if=/dev/zero of="$f" bs=1M count="$size_mib" oflag=direct conv=fsync,notrunc status=none; }
dd_noise() { dd if="$noise" of="$f" bs=1M count="$size_mib" oflag=direct conv=fsync,notrunc status=none; }
dd_read() { dd if="$f" of=/dev/null bs=1M iflag=direct status=none; }
dd_dod() { dd_write; dd_write; dd_write; dd_read; }

echo "file system: ext4 on a loop image in $base ($(stat -f -c %T "$base")), file ${size_mib} MiB, ${rounds} rounds"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
rows=()
for ((i = 1; i <= rounds; i++)); do
  make_file; oz=$(wall "$driver" file "$methods/Zeropas.met" "$f")
  make_file; dz=$(wall dd_write)
  make_file; orr=$(wall "$driver" file "$methods/Randpas.met" "$f")
  make_file; od=$(wall "$driver" file "$methods/Dod.met" "$f")
  make_file; dd3=$(wall dd_dod)
  make_file; dr=$(wall dd_read)
  make_file; dn=$(wall dd_noise)
  rows+=("$oz $dz $orr $od $dd3 $dr $dn")
  echo "round $i: ours zero ${oz}s, dd write ${dz}s, ours random ${orr}s, dd random from RAM ${dn}s, ours DoD+verify ${od}s, dd 3 writes + read ${dd3}s (dd read alone ${dr}s)"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${rows[@]}" | awk -v mib="$size_mib" '
  { for (k = 1; k <= NF; k++) v[k, NR] = $k; n = NR }
  function median(k,   a, i, j, t) {
    for (i = 1; i <= n; i++) a[i] = v[k, i]
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((n + 1) / 2)]
  }
  END {
    oz = median(1); dz = median(2); orr = median(3); od = median(4); dd3 = median(5); dn = median(7)
    printf "\n%-36s %9s %9s %8s\n", "median of rounds, " mib " MiB", "ours s", "dd s", "dd/ours"
    printf "%-36s %9.2f %9.2f %8.2f\n", "one zero pass", oz, dz, dz / oz
    printf "%-36s %9.2f %9.2f %8.2f\n", "one random pass", orr, dz, dz / orr
    printf "%-36s %9.2f %9.2f %8.2f\n", "one random pass vs random dd", orr, dn, dn / orr
    printf "%-36s %9.2f %9.2f %8.2f\n", "DoD 3 passes + verify", od, dd3, dd3 / od
  }'
