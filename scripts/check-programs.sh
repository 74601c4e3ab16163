#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every installed program, as a new user meets it:
#   - `--help` exits 0 and prints to standard output,
#   - `--version` exits 0 and prints "NAME (Velmar Purgo) VERSION",
#   - it has a manual page in man/ (section 1, or 8 for a tool the
#     administrator runs on devices, as nwipe's),
#   - the README's install table names it,
# and the README's install table names no program that is not installed.
#
#   check-programs.sh SOURCE-TREE VERSION NAME=PATH...
set -u
top="$1"
version="$2"
shift 2
readme="$top/README.md"
# The install table: the row that ends in `/usr/bin`.
table_row=$(grep -E '^\|.*\| `/usr/bin` \|$' "$readme")
if [ -z "$table_row" ]; then
  echo "README.md: no install table row for /usr/bin"
  exit 1
fi
# Each program its own home and configuration: a program must not write
# into the account that runs the tests.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" VP_REGISTRY_DIR="$scratch/registry"
unset DISPLAY WAYLAND_DISPLAY

status=0
fail() {
  echo "FAIL: $*"
  status=1
}
names=()
for pair in "$@"; do
  name=${pair%%=*}
  program=${pair#*=}
  names+=("$name")
  for ask in --help --version; do
    out=$("$program" "$ask" </dev/null 2>"$scratch/err") && code=0 || code=$?
    if [ "$code" -ne 0 ]; then
      fail "$name $ask exits $code: $(head -c 300 "$scratch/err")"
    elif [ -z "$out" ]; then
      fail "$name $ask prints nothing on standard output"
    fi
    if [ "$ask" = --version ] && [ "$code" -eq 0 ] && [ "$out" != "$name (Velmar Purgo) $version" ]; then
      fail "$name --version says '$out', not '$name (Velmar Purgo) $version'"
    fi
  done
  [ -f "$top/man/$name.1" ] || [ -f "$top/man/$name.8" ] || fail "$name has no manual page man/$name.1 or man/$name.8"
  grep -q -- "\`$name\`" <<<"$table_row" || fail "README.md's install table does not name $name"
done
for listed in $(grep -o '`[^`]*`' <<<"$table_row" | tr -d '`'); do
  [ "$listed" = /usr/bin ] && continue
  found=0
  for name in "${names[@]}"; do [ "$name" = "$listed" ] && found=1; done
  [ "$found" -eq 1 ] || fail "README.md's install table names $listed, which is not an installed program"
done
[ "$status" -eq 0 ] && echo "${#names[@]} installed programs: help, version, manual page and README entry in order"
exit "$status"
