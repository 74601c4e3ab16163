#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layering the code promises: only src/platform/ (and src/backup/, the
# stream lister loaded as a library of its own) call the operating system,
# and an include never points up the layers or across to a sibling:
#   platform < common < job < lang, wipe, ui < dialogs
#     < exec, helperlib, guard, diskwiper, search < app
# (ui: the window base every program's windows stand on; dialogs: the
# descriptor dialogs, one body of window code for purgo and silent)
#
# Inside src/platform every call that changes data or a file's state goes
# through the sys_calls table, so that a test can fail it: a raw one
# anywhere but sys_calls.cpp is a breach. Outside it no std::filesystem,
# stream or Qt call changes a file either.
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
# Files the write pattern names although they change no file: the
# certificate is drawn into a buffer in memory (opened for writing) and
# written out by the platform's output-file writer. A test may add names
# through VP_LAYERS_KNOWN_WRITES.
known_writes=(
  diskwiper/ui/certificate.cpp
  ${VP_LAYERS_KNOWN_WRITES:-}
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

# The calls of the system that change data or a file's state. Names that
# other code uses for its own functions count only with the global `::`.
changing_qualified='open|openat|open64|creat|write|pwrite|pwrite64|pwritev|writev|fsync|fdatasync|syncfs|sync_file_range|ftruncate|truncate|fallocate|posix_fallocate|rename|renameat|renameat2|unlink|unlinkat|rmdir|mkdir|mkdirat|chmod|fchmod|fchmodat|chown|fchown|fchownat|lchown|utime|utimes|futimes|lutimes|utimensat|futimens|setxattr|lsetxattr|fsetxattr|removexattr|lremovexattr|fremovexattr|ioctl|mount|umount|umount2|link|linkat|symlink|symlinkat|mknod|mknodat|mkfifo|mkstemp|mkostemp|copy_file_range|sendfile|fopen|freopen'
changing_bare='pwrite|pwrite64|pwritev|fsync|fdatasync|syncfs|sync_file_range|ftruncate|fallocate|posix_fallocate|renameat|renameat2|unlinkat|mkdirat|fchmod|fchmodat|fchown|fchownat|lchown|utimensat|futimens|setxattr|lsetxattr|fsetxattr|removexattr|lremovexattr|fremovexattr|ioctl|umount2|linkat|symlinkat|mknodat|mkstemp|mkostemp|copy_file_range|fopen|freopen'
raw_call="(^|[^A-Za-z0-9_.>:])(::($changing_qualified)|($changing_bare))\\(|std::(rename|fopen|tmpfile)\\("
# Code with its comments blanked, so that a call named in one is no breach.
code_of() { sed -E 's://.*$::' "$1"; }
while IFS= read -r f; do
  case "$f" in platform/sys_calls.cpp|platform/sys_calls.h) continue ;; esac
  hits=$(code_of "$f" | grep -nE "$raw_call")
  if [[ -n "$hits" ]]; then
    echo "data-changing call past the sys_calls table: $f"
    echo "$hits" | sed 's/^/    /'
    fail=1
  fi
done < <(grep -rlE "$raw_call" platform --include='*.cpp' --include='*.h' | sort)

# Calls that change a file through the standard library or Qt. An alias of
# std::filesystem (namespace fs = std::filesystem) counts as the name.
fs_changes='remove|remove_all|rename|create_directory|create_directories|create_directory_symlink|create_symlink|create_hard_link|copy|copy_file|copy_symlink|permissions|resize_file'
declare -A seen_writes=()
while IFS= read -r f; do
  case "$f" in platform/sys_calls.cpp) continue ;; esac
  aliases=$(code_of "$f" | grep -oE 'namespace [A-Za-z_]+ = std::filesystem' | awk '{print $2}' | paste -sd'|')
  names='std::filesystem'
  [[ -n "$aliases" ]] && names="(std::filesystem|$aliases)"
  # (last_write_time changes a file only when given the time to set)
  pattern="(^|[^A-Za-z0-9_:])$names::($fs_changes)\\(|std::filesystem::($fs_changes)\\(|$names::last_write_time\\([^;]*,"
  pattern+='|std::(basic_)?(o|)fstream|(^|[^A-Za-z0-9_:])(o|)fstream[ <]|QSaveFile|QTemporaryFile|QFile::(remove|rename|copy|link|setPermissions|resize|moveToTrash|setFileTime)\(|QIODevice::(WriteOnly|ReadWrite|Append|Truncate)|QFile::(WriteOnly|ReadWrite|Append|Truncate)|\.(mkpath|mkdir|rmdir|removeRecursively)\(|QPdfWriter [A-Za-z_]+\(QString'
  pattern+='|fopen\([^;]*"[^"]*[wa+][^"]*"'
  hits=$(code_of "$f" | grep -nE "$pattern")
  [[ -z "$hits" ]] && continue
  seen_writes[$f]=1
  is_known=0
  for k in "${known_writes[@]}"; do [[ "$k" == "$f" ]] && is_known=1; done
  (( is_known )) && continue
  echo "file changed past the platform layer: $f"
  echo "$hits" | sed 's/^/    /'
  fail=1
done < <(grep -rlE 'filesystem|fstream|QSaveFile|QTemporaryFile|QFile|QIODevice|mkpath|mkdir|rmdir|removeRecursively|QPdfWriter|fopen|last_write_time' . \
           --include='*.cpp' --include='*.h' | sed 's|^\./||' | sort)
for k in "${known_writes[@]}"; do
  [[ -n "${seen_writes[$k]:-}" ]] || { echo "known file write no longer there, drop it from the list: $k"; fail=1; }
done

level() {
  case "$1" in
    platform|backup) echo 0 ;;
    common) echo 1 ;;
    job) echo 2 ;;
    lang|wipe|ui) echo 3 ;;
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
