#!/bin/bash
# The layering the code promises: only src/platform/ (and src/backup/, the
# stream lister loaded as a library of its own) call the operating system,
# and an include never points up the layers or across to a sibling:
#   platform < common < job < lang, wipe < dialogs < exec, helperlib, guard, diskwiper, search < app
# (dialogs: the descriptor dialogs, one body of window code for purgo and silent)
# Usage: check-layers.sh <source root>. Exits 1 naming every breach.
#
# The KNOWN lists name the breaches that are still in the tree, each to be
# moved behind the platform layer; the check fails on any other one, and on
# a known one that is gone (so that the list shrinks with the tree).
set -u
root=${1:-$(dirname "$0")/..}
cd "$root/src" || exit 2

known_os=(
)
known_up=(
)

os_headers='#include <(unistd\.h|fcntl\.h|dirent\.h|dlfcn\.h|pwd\.h|grp\.h|poll\.h|termios\.h|signal\.h|sys/[a-z_]+\.h|linux/[a-z_/]+\.h|sqlite3\.h|blkid/blkid\.h)>'
os_calls='(std::getenv|[^_a-z]getenv|(^|[^A-Za-z0-9_:])::(open|openat|close|read|write|pread|pwrite|fsync|fdatasync|ftruncate|fallocate|rename|renameat|renameat2|unlink|unlinkat|mkdir|mkdirat|rmdir|stat|lstat|fstat|statx|fcntl|ioctl|getuid|geteuid|getcwd|fork|execv|execvp|waitpid|mkstemp|mkostemp|dup|dup2|pipe|kill))\('

fail=0
declare -A seen_os=()
while IFS= read -r f; do
  case "$f" in platform/*|backup/*) continue ;; esac
  if grep -qE "$os_headers|$os_calls" "$f"; then
    seen_os[$f]=1
    is_known=0
    for k in "${known_os[@]}"; do [[ "$k" == "$f" ]] && is_known=1; done
    if (( ! is_known )); then
      echo "OS call or header outside src/platform: $f"
      grep -nE "$os_headers|$os_calls" "$f" | sed 's/^/    /'
      fail=1
    fi
  fi
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
for k in "${known_os[@]}"; do
  [[ -n "${seen_os[$k]:-}" ]] || { echo "known breach no longer there, drop it from the list: $k"; fail=1; }
done

level() {
  case "$1" in
    platform|backup) echo 0 ;;
    common) echo 1 ;;
    job) echo 2 ;;
    lang|wipe) echo 3 ;;
    dialogs) echo 4 ;;
    exec|helperlib|guard|diskwiper|search) echo 5 ;;
    app) echo 6 ;;
    *) echo 9 ;;
  esac
}
declare -A seen_up=()
while IFS= read -r f; do
  from=${f%%/*}
  lf=$(level "$from")
  while IFS= read -r inc; do
    to=${inc%%/*}
    [[ "$to" == "$from" ]] && continue
    lt=$(level "$to")
    (( lt == 9 )) && continue
    if (( lt > lf || (lt == lf && lt != 0) )); then
      pair="$from -> $to"
      seen_up[$pair]=1
      is_known=0
      for k in "${known_up[@]}"; do [[ "$k" == "$pair" ]] && is_known=1; done
      (( is_known )) || { echo "include points up the layers: $f includes $inc"; fail=1; }
    fi
  done < <(grep -oE '#include "[a-z_]+/[^"]+"' "$f" | sed -E 's/#include "([^"]+)"/\1/')
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
for k in "${known_up[@]}"; do
  [[ -n "${seen_up[$k]:-}" ]] || { echo "known upward include no longer there, drop it from the list: $k"; fail=1; }
done
(( fail )) && exit 1
echo "layers: no new breach"
