#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Free-space wiping of a loop-mounted ext4 image (2 GiB by default): our
# engine (free_space_once: one zero pass, one random pass) side by side with
# dd writing a fill file of the same size (from /dev/zero and from
# /dev/urandom, fsync'd and deleted) and with `sfill -l -l` (one random pass,
# secure-delete), all in one run. Prints every round and the best wall time
# of each, and the ratios. Needs root (loop device, mount).
#
#   bench/free_space_vs_dd.sh [BUILD_DIR]      (default build-bench)
#   SIZE_MIB=2048 ROUNDS=3 BENCH_DIR=/dev/shm
set -euo pipefail

build=${1:-build-bench}
driver="$build/bin/free_space_once"
[ -x "$driver" ] || { echo "missing $driver (build with -DVP_BENCH=ON, target free_space_once)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root for the loop mount" >&2; exit 2; }
command -v sfill >/dev/null || { echo "sfill not found (package secure-delete)" >&2; exit 2; }

dir=${BENCH_DIR:-/dev/shm}
size_mib=${SIZE_MIB:-2048}
rounds=${ROUNDS:-3}
work=$(mktemp -d "$dir/vp-free-bench-XXXXXX")
mnt="$work/mnt"
cleanup() {
  umount "$mnt" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$mnt"
truncate -s "${size_mib}M" "$work/image"
mkfs.ext4 -q -F -b 4096 -E lazy_itable_init=0,lazy_journal_init=0 "$work/image"
mount -o loop "$work/image" "$mnt"

# "wall cpu" seconds of one run of the command (cpu = user + system of the
# command and its children: busy machines distort it less than wall time).
# Every run starts on a settled volume: nothing dirty left by the one before.
seconds() {
  sync -f "$mnt"
  sleep 1
  local TIMEFORMAT='%R %U %S' out
  out=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  echo "$out" | awk '{ printf "%s %.3f", $1, $2 + $3 }'
}
dd_fill() {  # SOURCE MIB
  dd if="$1" of="$mnt/fill" bs=1M count="$2" conv=fsync status=none 2>/dev/null || true
  rm -f "$mnt/fill"
  sync -f "$mnt"
}

# Warm-up: the first writes to a fresh image also allocate the image's own
# pages, which no contender should be charged for.
dd_fill /dev/zero "$size_mib"

bytes=$("$driver" "$mnt" zero || true)
mib=$((bytes / 1048576))
echo "free space written per pass: $bytes bytes ($mib MiB)"

results=()
for ((i = 1; i <= rounds; i++)); do
  # Every contender is run as a command of its own (dd_fill through bash).
  oz=$(seconds "$driver" "$mnt" zero)
  dz=$(seconds bash -c "$(declare -f dd_fill); mnt='$mnt'; dd_fill /dev/zero $mib")
  orr=$(seconds "$driver" "$mnt" random)
  du=$(seconds bash -c "$(declare -f dd_fill); mnt='$mnt'; dd_fill /dev/urandom $mib")
  sf=$(seconds sfill -l -l "$mnt")
  # The first fill after sfill pays for the state sfill leaves (seconds of
  # system time, whoever fills next): absorbed here, untimed.
  dd_fill /dev/zero "$mib"
  results+=("$oz $dz $orr $du $sf")
done

printf '%s\n' "${results[@]}" | awk -v m="$mib" '
  function best(a, i, v) { if (!((a, i) in b) || v < b[a, i]) b[a, i] = v }
  {
    printf "round %d (wall/cpu s): ours zero %s/%s | dd zero %s/%s | ours random %s/%s | dd urandom %s/%s | sfill -l -l %s/%s\n", NR, $1, $2, $3, $4, $5, $6, $7, $8, $9, $10
    for (i = 1; i <= 5; i++) { best("w", i, $(2 * i - 1)); best("c", i, $(2 * i)) }
  }
  END {
    split("ours, one zero pass|dd if=/dev/zero, fsync|ours, one random pass (ISAAC)|dd if=/dev/urandom, fsync|sfill -l -l (one random pass)", name, "|")
    printf "\n%-34s %8s %8s %8s\n", "best of rounds, " m " MiB", "wall s", "MiB/s", "cpu s"
    for (i = 1; i <= 5; i++) printf "%-34s %8.2f %8.0f %8.2f\n", name[i], b["w", i], m / b["w", i], b["c", i]
    printf "ratio ours zero / dd zero:        wall %.2f, cpu %.2f (goal <= 1.10)\n", b["w", 1] / b["w", 2], b["c", 1] / b["c", 2]
    printf "ratio ours random / dd urandom:   wall %.2f, cpu %.2f\n", b["w", 3] / b["w", 4], b["c", 3] / b["c", 4]
    printf "ratio ours random / sfill -l -l:  wall %.2f, cpu %.2f (goal < 1.00)\n", b["w", 3] / b["w", 5], b["c", 3] / b["c", 5]
  }'
