#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run-example.sh BUILD_DIR: the main job on a generated sandbox.
# run-example.sh --installed: the same with the installed silent (on PATH)
# and the installed example job (scripts/test-package.sh runs it so).
#
# Builds a small folder tree with marker text in a fresh sandbox, writes the
# shipped example job (data/jobs/example.wjb) into it with the sandbox path
# filled in, runs silent on it and prints the erase log and what is left.
# The registry, the user's data folders and the runtime folder all point into
# the sandbox, so nothing outside it is read or changed.
set -euo pipefail
if [ "${1:-}" = --installed ]; then
  silent=$(command -v silent)
  template="$(dirname "$silent")/../share/velmar-purgo/jobs/example.wjb"
else
  build=$(cd "$1" && pwd)
  top=$(cd "$(dirname "$0")/.." && pwd)
  silent="$build/bin/silent"
  template="$build/share/velmar-purgo/jobs/example.wjb"
  [ -f "$template" ] || template="$top/data/jobs/example.wjb"
fi

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/velmar-purgo-example.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
case "$sandbox" in
  *'"'* | *$'\n'* | *'\\'*) echo "unusable sandbox path: $sandbox" >&2; exit 1 ;;
esac
export VP_REGISTRY_DIR="$sandbox/registry"
export XDG_DATA_HOME="$sandbox/xdg-data"
export XDG_CONFIG_HOME="$sandbox/xdg-config"
export XDG_CACHE_HOME="$sandbox/xdg-cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export VP_FINAL_ACTIONS_RECORD="$sandbox/final-actions"
mkdir -p "$VP_REGISTRY_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

echo "== sandbox $sandbox"
mkdir -p "$sandbox/documents/letters" "$sandbox/documents/photos" "$sandbox/cache/a/b"
for i in 1 2 3; do
  printf 'MARKER-LETTER-%s %s\n' "$i" "$(head -c 3000 /dev/zero | tr '\0' 'x')" > "$sandbox/documents/letters/letter$i.txt"
done
head -c 200000 /dev/urandom > "$sandbox/documents/photos/holiday.jpg"
printf 'MARKER-NOTES\n' > "$sandbox/notes.txt"
printf 'MARKER-CACHE-1\n' > "$sandbox/cache/one.tmp"
printf 'MARKER-CACHE-2\n' > "$sandbox/cache/a/b/two.tmp"
printf 'stays: not a .tmp file\n' > "$sandbox/cache/a/index.dat"
printf 'stays: excluded by the job\n' > "$sandbox/documents/keep-me.txt"
find "$sandbox" -path "$sandbox/registry" -prune -o -path "$sandbox/xdg-*" -prune -o -type f -print | sed "s|$sandbox|  <sandbox>|" | sort

sed "s|@SANDBOX@|$sandbox|g" "$template" > "$sandbox/example.wjb"

echo "== silent $sandbox/example.wjb"
set +e
"$silent" "$sandbox/example.wjb"
code=$?
set -e
echo "== exit code $code"
echo "== erase log"
tr -d '\r' < "$sandbox/erase.log"
echo "== left in the sandbox"
find "$sandbox" -path "$sandbox/registry" -prune -o -path "$sandbox/xdg-*" -prune -o -path "$sandbox/runtime" -prune \
  -o -print | sed "s|$sandbox|  <sandbox>|" | sort
if grep -rqs MARKER- "$sandbox/documents" "$sandbox/cache" "$sandbox/notes.txt"; then
  echo "== a marker is still readable" >&2
  exit 1
fi
exit "$code"
