#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wiping a whole device against the plain tools, side by side in one run on
# the same 2 GiB loop device (backed by a file on disk, not in memory):
#   blankora, one zero pass (/M0) and one random pass (ISAAC, /I),
#   dd if=/dev/zero of=DEV bs=1M oflag=direct (also with conv=fsync, and
#   writing random bytes from a file in RAM with conv=fsync),
#   nwipe --autonuke --nogui --method=zero --noblank (Debian's nwipe, installed
#   here; without --noblank it writes a second pass of zeros after the first).
# Prints each wall time (median of ROUNDS rounds, the contenders taking turns
# inside every round so that the load of a shared machine falls on all
# alike; nwipe once, it is far slower), the rate and the speed ratios (dd
# time / ours: 1.00 is dd's speed, the goal is 0.95 or more), and the load
# average. blankora flushes the device before a pass counts, dd does not:
# `dd ... conv=fsync` is listed as the like-for-like baseline.
#
# A loop device in its default mode writes into the image file's page cache,
# so the flush before a pass counts writes the whole pass out to the disk
# below; LOOP_DIRECT_IO=on attaches it with --direct-io=on, which passes
# writes straight to the image file as a real disk takes them.
#
#   bench/disk_wipe_vs_dd_nwipe.sh [BUILD_DIR]    (default build-bench)
#   BENCH_DIR=/var/tmp SIZE_MIB=2048 ROUNDS=3 LOOP_DIRECT_IO=off
set -euo pipefail

build=${1:-build-bench}
blankora="$build/bin/blankora"
[ -x "$blankora" ] || { echo "missing $blankora (cmake --build $build --target blankora)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (loop devices)" >&2; exit 2; }
if ! command -v nwipe >/dev/null; then
  apt-get install -y -qq nwipe >/dev/null || { echo "could not install nwipe" >&2; exit 2; }
fi

base=${BENCH_DIR:-/var/tmp}
size_mib=${SIZE_MIB:-2048}
rounds=${ROUNDS:-3}
work=$(mktemp -d "$base/vp-disk-bench-XXXXXX")
dev=""
noise=""
cleanup() {
  [ -n "$dev" ] && losetup -d "$dev" 2>/dev/null || true
  rm -rf "$work"
  [ -n "$noise" ] && rm -f "$noise"
}
trap cleanup EXIT

img="$work/disk.img"
# Real blocks on the disk (no sparse file), so that every tool writes over
# allocated space.
dd if=/dev/zero of="$img" bs=1M count="$size_mib" status=none
sync
# Random bytes in RAM for dd: what writing data that is not zeros costs the
# device alone (storage that keeps zeros cheaper than other data shows it),
# with nothing to generate.
noise=$(mktemp /dev/shm/vp-disk-bench-XXXXXX)
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$noise"
dev=$(losetup -f --show --direct-io="${LOOP_DIRECT_IO:-off}" "$img")

wall() {  # prints the wall seconds of the command
  local TIMEFORMAT='%R' out
  out=$( { time "$@" >/dev/null 2>&1 </dev/null; } 2>&1 )
  echo "$out"
}
rate() { awk -v s="$1" -v m="$size_mib" 'BEGIN { printf "%.0f MiB/s", (s > 0 ? m / s : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
rand_m=$("$blankora" --console --list | awk -F"\t" '/^\/M[0-9]+\tOne random pass$/ { print $1; exit }')
[ -n "$rand_m" ] || { echo "no random one-pass method installed" >&2; exit 2; }
dd_all=(); ddf_all=(); ddr_all=(); zero_all=(); rand_all=()
for ((r = 0; r < rounds; r++)); do
  dd_all+=("$(wall dd if=/dev/zero of="$dev" bs=1M count="$size_mib" oflag=direct)")
  ddf_all+=("$(wall dd if=/dev/zero of="$dev" bs=1M count="$size_mib" oflag=direct conv=fsync)")
  ddr_all+=("$(wall dd if="$noise" of="$dev" bs=1M count="$size_mib" oflag=direct conv=fsync)")
  zero_all+=("$(wall "$blankora" --console --yes --loop /M0 "$dev")")
  rand_all+=("$(wall "$blankora" --console --yes --loop "$rand_m" /I "$dev")")
done
dd_t=$(median "${dd_all[@]}"); ddf_t=$(median "${ddf_all[@]}"); ddr_t=$(median "${ddr_all[@]}")
zero_t=$(median "${zero_all[@]}"); rand_t=$(median "${rand_all[@]}")
nwipe_t=$(wall nwipe --autonuke --nogui --nowait --method=zero --verify=off --noblank --logfile="$work/nwipe.log" "$dev")

echo "rounds: dd ${dd_all[*]} | dd fsync ${ddf_all[*]} | dd random fsync ${ddr_all[*]} | blankora zero ${zero_all[*]} | random ${rand_all[*]}"
echo "device $dev: ${size_mib} MiB loop device over a file on $(stat -f -c %T "$work") ($work), direct I/O $(cat /sys/block/"${dev#/dev/}"/loop/dio)"
printf '%-44s %8s %12s %10s %14s\n' "tool" "seconds" "rate" "dd/tool" "dd-fsync/tool"
printf '%-44s %8s %12s %10s %14s\n' "dd if=/dev/zero bs=1M oflag=direct" "$dd_t" "$(rate "$dd_t")" "1.00" "$(ratio "$ddf_t" "$dd_t")"
printf '%-44s %8s %12s %10s %14s\n' "dd ... oflag=direct conv=fsync" "$ddf_t" "$(rate "$ddf_t")" "$(ratio "$dd_t" "$ddf_t")" "$(ratio "$ddf_t" "$ddf_t")"
printf '%-44s %8s %12s %10s %14s\n' "dd if=<random in RAM> ... conv=fsync" "$ddr_t" "$(rate "$ddr_t")" "$(ratio "$dd_t" "$ddr_t")" "$(ratio "$ddf_t" "$ddr_t")"
printf '%-44s %8s %12s %10s %14s\n' "blankora /M0 (one zero pass)" "$zero_t" "$(rate "$zero_t")" "$(ratio "$dd_t" "$zero_t")" "$(ratio "$ddf_t" "$zero_t")"
printf '%-44s %8s %12s %10s %14s\n' "blankora $rand_m /I (one random pass, ISAAC)" "$rand_t" "$(rate "$rand_t")" "$(ratio "$dd_t" "$rand_t")" "$(ratio "$ddf_t" "$rand_t")"
printf '%-44s %8s %12s %10s %14s\n' "nwipe --method=zero --verify=off --noblank" "$nwipe_t" "$(rate "$nwipe_t")" "$(ratio "$dd_t" "$nwipe_t")" "$(ratio "$ddf_t" "$nwipe_t")"
echo "random pass against dd writing the same amount of random bytes (conv=fsync): $(ratio "$ddr_t" "$rand_t")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
