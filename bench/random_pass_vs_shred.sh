#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One random pass over a 1 GiB file on tmpfs: our engine (overwrite_once,
# ISAAC-32 pass data, fsync) against `shred -n1`, side by side in one run.
# Prints every round and the best wall time of each, with CPU seconds
# (user + system), which busy machines distort less than wall time.
#
#   bench/random_pass_vs_shred.sh [BUILD_DIR]   (default build-bench)
#   SIZE_MIB=1024 ROUNDS=3 BENCH_DIR=/dev/shm
set -euo pipefail

build=${1:-build-bench}
driver="$build/bin/overwrite_once"
[ -x "$driver" ] || { echo "missing $driver (build with -DVP_BENCH=ON)" >&2; exit 2; }
command -v shred >/dev/null || { echo "shred not found" >&2; exit 2; }

dir=${BENCH_DIR:-/dev/shm}
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
file=$(mktemp "$dir/vp-bench-XXXXXX")
trap 'rm -f "$file"' EXIT
head -c "$((size_mib * 1024 * 1024))" /dev/zero > "$file"

# Prints "wall user sys" of one run of the command.
measure() {
  local TIMEFORMAT='%R %U %S' out
  out=$( { time "$@" >/dev/null; } 2>&1 )
  echo "$out"
}

results=()
for ((i = 1; i <= rounds; i++)); do
  ours=$(measure "$driver" "$file")
  theirs=$(measure shred -n1 "$file")
  results+=("$ours $theirs")
done

printf '%s\n' "${results[@]}" | awk -v m="$size_mib" '
  {
    printf "round %d: overwrite_once %.3f s (cpu %.3f)   shred -n1 %.3f s (cpu %.3f)\n", NR, $1, $2 + $3, $4, $5 + $6
    if (NR == 1 || $1 < ow) { ow = $1 }
    if (NR == 1 || $2 + $3 < oc) { oc = $2 + $3 }
    if (NR == 1 || $4 < sw) { sw = $4 }
    if (NR == 1 || $5 + $6 < sc) { sc = $5 + $6 }
  }
  END {
    printf "\n%-30s %9s %9s %9s\n", "one random pass, " m " MiB", "wall s", "MiB/s", "cpu s"
    printf "%-30s %9.3f %9.0f %9.3f\n", "overwrite_once (ISAAC-32)", ow, m / ow, oc
    printf "%-30s %9.3f %9.0f %9.3f\n", "shred -n1", sw, m / sw, sc
    printf "ratio ours/shred: wall %.2f, cpu %.2f (goal <= 1.00)\n", ow / sw, oc / sc
  }'
