#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# fuzz.sh SECONDS: builds every fuzz target with clang and runs each for
# SECONDS on a scratch copy of its seed corpus. A crash fails the script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shopt -s nullglob
targets=("$top"/fuzz/fuzz_*.cpp)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets"; exit 0; }
CC=clang CXX=clang++ "$top/scripts/build.sh" build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVP_FUZZ=ON -DVP_TESTS=OFF
for src in "${targets[@]}"; do
  name=$(basename "$src" .cpp)
  work=$(mktemp -d)
  if [ -d "$top/fuzz/corpus/$name" ]; then cp -r "$top/fuzz/corpus/$name/." "$work/"; fi
  echo "fuzz: $name for ${seconds}s"
  status=0
  "$top/build-fuzz/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" >"$work.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|Done [0-9]+ runs)' "$work.log" || true
  [ "$status" -eq 0 ] || tail -n 60 "$work.log"
  rm -f "$work.log"
  rm -rf "$work"
  [ "$status" -eq 0 ] || { echo "fuzz: $name failed"; exit 1; }
done
