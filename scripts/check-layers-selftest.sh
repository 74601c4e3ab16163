#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-layers.sh must fail on each kind of breach it exists for: a copy of
# the tree gets one planted breach at a time, and the check has to name it.
# Usage: check-layers-selftest.sh <source root>.
set -u
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
check="$root/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail=0
fresh() {
  rm -rf "$work/src"
  cp -r "$root/src" "$work/src"
}

# The tree as it is passes.
fresh
if ! out=$(bash "$check" "$work" 2>&1); then
  echo "the clean tree fails the check:"; echo "$out"; exit 1
fi

# Every kind of breach is planted at once, each in a file of its own: the
# check must exit 1 and name every one of these files with the breach found.
fresh
planted=()
plant() {
  local file=$1 line=$2 kind=$3
  printf '%s\n' "$line" >>"$work/src/$file"
  planted+=("$kind|$file")
}

plant platform/io_thread.cpp 'int f(int fd) { return ::pwrite(fd, "", 0, 0); }' "past the sys_calls table"
plant platform/fs_streams.cpp 'int g(int fd) { return fsetxattr(fd, "user.x", "", 0, 0); }' "past the sys_calls table"
plant platform/volume.cpp 'int h(int fd) { return ::syncfs(fd); }' "past the sys_calls table"
plant platform/block_device.cpp 'int i(int fd) { return ioctl(fd, 0, nullptr); }' "past the sys_calls table"
plant platform/fs_trash.cpp 'int j() { return ::renameat2(0, "a", 0, "b", 0); }' "past the sys_calls table"
plant platform/named_mutex.cpp 'int k() { return ::chmod("a", 0); }' "past the sys_calls table"
plant platform/storage_kind.cpp 'void l() { std::ofstream out("/tmp/x"); }' "past the platform layer"
plant wipe/method_folder.cpp 'void m() { fs::remove("/tmp/x"); }' "past the platform layer"
plant app/launch.cpp 'void n() { std::error_code ec; std::filesystem::create_directories("/tmp/x", ec); }' \
  "past the platform layer"
plant exec/final_actions.cpp 'void o() { std::ofstream out("/tmp/x", std::ios::app); }' "past the platform layer"
plant guard/deffile_sync.cpp 'void p() { std::filesystem::last_write_time("/tmp/x", {}); }' "past the platform layer"
plant exec/ui/confirm_dialog.cpp 'void q() { QFile f("x"); f.open(QIODevice::WriteOnly); }' "past the platform layer"
plant helperlib/exports/stream_exports.cpp 'void r() { QFile::remove("x"); }' "past the platform layer"
plant search/main.cpp 'void s() { FILE* f = fopen("/tmp/x", "w"); }' "past the platform layer"
plant ui/look.cpp '#include "dialogs/dialog_env.h"' "points up the layers"
plant wipe/method_list.cpp '#include "ui/look.h"' "points up the layers"
if out=$(bash "$check" "$work" 2>&1); then
  echo "the planted breaches passed the check"; fail=1
fi
for p in "${planted[@]}"; do
  kind=${p%%|*} file=${p#*|}
  grep -F "$kind" <<<"$out" | grep -qF "$file" || { echo "not caught: $kind in $file"; fail=1; }
done

# A call named in a comment, a read and a method of the same name are no breach.
fresh
printf '%s\n' '// ::pwrite(fd, p, n, o) is what pwrite_full wraps' 'int t(int fd) { char c; return ::read(fd, &c, 1); }' \
  >>"$work/src/platform/io_thread.cpp"
printf '%s\n' 'void u() { std::ifstream in("/etc/hostname"); std::error_code ec; std::filesystem::exists("/", ec); }' \
  >>"$work/src/app/launch.cpp"
if ! out=$(bash "$check" "$work" 2>&1); then
  echo "a comment, a read or a look counted as a breach:"; echo "$out"; fail=1
fi

# A file on the list of known writes that no longer writes must be named.
fresh
if out=$(VP_LAYERS_KNOWN_WRITES=app/launch.h bash "$check" "$work" 2>&1) ||
    ! grep -q 'drop it from the list: app/launch.h' <<<"$out"; then
  echo "a known write that went was not named"; fail=1
fi

(( fail )) && exit 1
echo "layers self-test: every planted breach caught"
