#!/usr/bin/env bash
# One random pass over a 1 GiB file on tmpfs: our engine (overwrite_once,
# ISAAC-32 pass data, fsync) against `shred -n1`, in one run, best of ROUNDS.
#
#   bench/random_pass_vs_shred.sh [BUILD_DIR]   (default build-bench)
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

seconds() {  # run the command, print its wall time in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }' 
}

best_ours=
best_shred=
for ((i = 1; i <= rounds; i++)); do
  ours=$(seconds "$driver" "$file")
  theirs=$(seconds shred -n1 "$file")
  printf 'round %d: overwrite_once %.3f s   shred -n1 %.3f s\n' "$i" "$ours" "$theirs"
  best_ours=$(awk -v a="$ours" -v b="${best_ours:-$ours}" 'BEGIN { print (a < b ? a : b) }')
  best_shred=$(awk -v a="$theirs" -v b="${best_shred:-$theirs}" 'BEGIN { print (a < b ? a : b) }')
done

awk -v o="$best_ours" -v s="$best_shred" -v m="$size_mib" 'BEGIN {
  printf "\n%-28s %10s %10s\n", "one random pass, " m " MiB", "seconds", "MiB/s"
  printf "%-28s %10.3f %10.0f\n", "overwrite_once (ISAAC-32)", o, m / o
  printf "%-28s %10.3f %10.0f\n", "shred -n1", s, m / s
  printf "ratio ours/shred: %.2f (goal <= 1.00)\n", o / s
}' 
