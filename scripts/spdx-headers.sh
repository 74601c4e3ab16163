#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence identifier on the first line (after a shebang) of every
# source file of ours. Running it again changes nothing.
#
#   scripts/spdx-headers.sh [--check] [TREE]
#
# --check changes nothing: it names each source without the line and exits 1
# if there is one. Test fixtures (fuzz seeds, golden job scripts) are data,
# not sources, and are left as they are.
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
tree="${1:-$(dirname "$0")/..}"
cd "$tree"

readonly ident="SPDX-License-Identifier: GPL-3.0-or-later"

# Tracked files and new ones not yet added (another branch's files arrive
# this way), never what .gitignore leaves out (build trees). Without git (a
# source tarball), every file outside the build trees.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -path './build*' -prune -o -path './.git' -prune -o -path './debian/velmar-purgo' -prune \
      -o -type f -printf '%P\0'
  fi
}

is_source() {
  case "$1" in
    fuzz/corpus/* | tests/app/golden/* | debian/*) return 1 ;;
    */CMakeLists.txt | CMakeLists.txt | *.cmake | *.cpp | *.h | *.c | *.sh | *.py) return 0 ;;
  esac
  return 1
}

comment_for() {
  case "$1" in
    *.cpp | *.h | *.c) printf '// %s' "$ident" ;;
    *) printf '# %s' "$ident" ;;
  esac
}

# The line counts where it stands first, or second after a shebang.
has_line() {
  local first second
  first=$(sed -n 1p "$1")
  second=$(sed -n 2p "$1")
  [[ "$first" == *"$ident"* ]] && return 0
  [[ "$first" == '#!'* && "$second" == *"$ident"* ]] && return 0
  return 1
}

add_line() {
  local file="$1" line tmp
  line=$(comment_for "$file")
  tmp=$(mktemp "$file.spdx.XXXXXX")
  if [[ "$(head -c 2 "$file")" == '#!' ]]; then
    { sed -n 1p "$file"; printf '%s\n' "$line"; sed -n '2,$p' "$file"; } >"$tmp"
  else
    { printf '%s\n' "$line"; cat "$file"; } >"$tmp"
  fi
  # Keep the mode (scripts stay executable).
  chmod --reference="$file" "$tmp"
  mv "$tmp" "$file"
}

missing=0
changed=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  is_source "$file" || continue
  has_line "$file" && continue
  if [ "$check" -eq 1 ]; then
    echo "no licence line: $file"
    missing=$((missing + 1))
  else
    add_line "$file"
    changed=$((changed + 1))
  fi
done < <(list_files)

if [ "$check" -eq 1 ]; then
  if [ "$missing" -gt 0 ]; then
    echo "$missing source file(s) without '$ident' (scripts/spdx-headers.sh adds it)"
    exit 1
  fi
  echo "every source file carries '$ident'"
  exit 0
fi
echo "licence line added to $changed file(s)"
