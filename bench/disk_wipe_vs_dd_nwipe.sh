#!/usr/bin/env bash
# Wiping a whole device against the plain tools, side by side in one run on
# the same 2 GiB loop device (backed by a file on disk, not in memory):
#   blankora, one zero pass (/M0) and one random pass (ISAAC, /I),
#   dd if=/dev/zero of=DEV bs=1M oflag=direct,
#   nwipe --autonuke --nogui --method=zero (Debian's nwipe, installed here).
# Prints each wall time, the rate and the speed ratios (dd time / ours: 1.00
# is dd's speed, the goal is 0.95 or more), and the load average.
#
#   bench/disk_wipe_vs_dd_nwipe.sh [BUILD_DIR]    (default build-bench)
#   BENCH_DIR=/var/tmp SIZE_MIB=2048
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
work=$(mktemp -d "$base/vp-disk-bench-XXXXXX")
dev=""
cleanup() {
  [ -n "$dev" ] && losetup -d "$dev" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

img="$work/disk.img"
# Real blocks on the disk (no sparse file), so that every tool writes over
# allocated space.
dd if=/dev/zero of="$img" bs=1M count="$size_mib" status=none
sync
dev=$(losetup -f --show "$img")

wall() {  # prints the wall seconds of the command
  local TIMEFORMAT='%R' out
  out=$( { time "$@" >/dev/null 2>&1 </dev/null; } 2>&1 )
  echo "$out"
}
rate() { awk -v s="$1" -v m="$size_mib" 'BEGIN { printf "%.0f MiB/s", (s > 0 ? m / s : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

dd_t=$(wall dd if=/dev/zero of="$dev" bs=1M count="$size_mib" oflag=direct)
zero_t=$(wall "$blankora" --console --yes --loop /M0 "$dev")
rand_m=$("$blankora" --console --list | awk -F"\t" '/^\/M[0-9]+\tOne random pass$/ { print $1; exit }')
[ -n "$rand_m" ] || { echo "no random one-pass method installed" >&2; exit 2; }
rand_t=$(wall "$blankora" --console --yes --loop "$rand_m" /I "$dev")
nwipe_t=$(wall nwipe --autonuke --nogui --nowait --method=zero --verify=off --logfile="$work/nwipe.log" "$dev")

echo "device $dev: ${size_mib} MiB loop device over a file on $(stat -f -c %T "$work") ($work)"
printf '%-44s %8s %12s %10s\n' "tool" "seconds" "rate" "dd/tool"
printf '%-44s %8s %12s %10s\n' "dd if=/dev/zero bs=1M oflag=direct" "$dd_t" "$(rate "$dd_t")" "1.00"
printf '%-44s %8s %12s %10s\n' "blankora /M0 (one zero pass)" "$zero_t" "$(rate "$zero_t")" "$(ratio "$dd_t" "$zero_t")"
printf '%-44s %8s %12s %10s\n' "blankora $rand_m /I (one random pass, ISAAC)" "$rand_t" "$(rate "$rand_t")" "$(ratio "$dd_t" "$rand_t")"
printf '%-44s %8s %12s %10s\n' "nwipe --method=zero --verify=off" "$nwipe_t" "$(rate "$nwipe_t")" "$(ratio "$dd_t" "$nwipe_t")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
