# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that run on a loop-mounted ext4 image on disk.
#
# loop_volume NAME SIZE_MIB [mkfs.ext4 options...]
#   makes $work below $BENCH_DIR (default /var/tmp) with an ext4 image of
#   SIZE_MIB mounted on $mnt; both go when the script ends, with the files
#   the script names in $cleanup_extra.
# wall COMMAND...   wall seconds of the command, run on a settled volume.

[ "$(id -u)" -eq 0 ] || { echo "needs root for the loop mount" >&2; exit 2; }

base=${BENCH_DIR:-/var/tmp}
cleanup_extra=""
loop_volume() {
  local name=$1 size_mib=$2
  shift 2
  work=$(mktemp -d "$base/vp-$name-XXXXXX")
  mnt="$work/mnt"
  trap 'umount "$mnt" 2>/dev/null || true; rm -rf "$work" $cleanup_extra' EXIT
  mkdir -p "$mnt"
  truncate -s "${size_mib}M" "$work/image"
  mkfs.ext4 -q -F -b 4096 "$@" "$work/image"
  mount -o loop "$work/image" "$mnt"
}

wall() {
  sync -f "$mnt"
  local TIMEFORMAT='%R' out
  out=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  echo "$out"
}
