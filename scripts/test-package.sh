#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test-package.sh: the Debian package, tried as a new user would.
#
# Builds the .deb from the tree as it is (dpkg-buildpackage -us -uc -b in a
# copy), lints it with lintian (errors fail), makes a fresh Debian 12 system
# with debootstrap --variant=minbase from the mirror apt is configured with,
# installs the package there with apt (so its dependencies are resolved as on
# a user's machine) - as an upgrade from the previous release (tag v0.1,
# built too) that must keep a user's own method - and runs the installed
# programs: --help, --version and the man pages, the example job, purgo as
# root and as an ordinary account (its files, the Privacy Guard's preview
# and run, the Trash, free space of a loop volume searched afterwards with
# purgo-search), a disk wipe of a loop device with its PDF certificate
# rendered, the Ansible role, and a purge that must leave nothing behind.
# Nothing is kept between runs.
#
# Skips (exit 0, with the reason) only where no chroot can be made: not
# root, no Debian mirror configured or reachable, or /proc cannot be mounted.
# Every other failure fails. VP_KEEP_PACKAGE_TREE=1 keeps the work folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm

skip() {
  echo "test-package: SKIPPED: $*"
  exit 0
}
passed=0
failed=0
check() {  # check NAME COMMAND...: one counted check
  local name=$1
  shift
  if "$@"; then
    echo "test-package: ok    $name"
    passed=$((passed + 1))
  else
    echo "test-package: FAIL  $name"
    failed=$((failed + 1))
  fi
}

[ "$(id -u)" -eq 0 ] || skip "needs root for debootstrap and chroot"
for tool in dpkg-buildpackage lintian debootstrap chroot appstreamcli xmllint; do
  command -v "$tool" >/dev/null || { echo "test-package: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

# The first mirror apt uses for Debian's main archive (deb822 or one-line form).
mirror=${VP_DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(awk 'tolower($1) == "uris:" { uri = $2 }
                tolower($1) == "suites:" && uri != "" && $0 ~ /(bookworm|stable)( |$)/ && uri !~ /security/ { print uri; exit }' \
             /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
fi
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
             /etc/apt/sources.list || true)
fi
[ -n "$mirror" ] || skip "no Debian mirror in apt's sources (set VP_DEBIAN_MIRROR)"

work=$(mktemp -d "${TMPDIR:-/tmp}/vp-package.XXXXXX")
root="$work/root"
wipe_loop=""
cleanup() {
  local code=$?
  [ -n "$wipe_loop" ] && losetup -d "$wipe_loop" 2>/dev/null
  # Mounts first, and nothing removed across a mount that is still there.
  for m in "$root/mnt/vpvol" "$root/sys" "$root/proc"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m"
  done
  if [ "${VP_KEEP_PACKAGE_TREE:-0}" = 1 ]; then
    echo "test-package: work folder kept: $work"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$code"
}
trap cleanup EXIT

started=$(date +%s)
# The chroot is made while the package builds: debootstrap mostly waits for
# the mirror, the build for the processors.
mkdir -p "$root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 &
bootstrap_pid=$!

# A copy of the tree as it is now, committed or not, without build output.
mkdir -p "$work/src/velmar-purgo"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 -r bash -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
     tar --null -T - -cf -) | tar -xf - -C "$work/src/velmar-purgo"
else
  tar -C "$top" --exclude='./build*' --exclude=./.ccache --exclude=./.git -cf - . | tar -xf - -C "$work/src/velmar-purgo"
fi
echo "test-package: building the package"
if ! (cd "$work/src/velmar-purgo" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "test-package: dpkg-buildpackage failed" >&2
  exit 1
fi
built=$(date +%s)
deb=$(ls "$work/src"/velmar-purgo_*.deb)
# The previous release, built from its tag: installed first, it must leave
# what a user made with it to the upgrade.
old_deb=""
if old_rev=$(git -C "$top" rev-parse -q --verify "refs/tags/v0.1^{commit}" 2>/dev/null); then
  mkdir -p "$work/old/velmar-purgo"
  git -C "$top" archive "$old_rev" | tar -xf - -C "$work/old/velmar-purgo"
  echo "test-package: building the previous release (v0.1) for the upgrade"
  if (cd "$work/old/velmar-purgo" && dpkg-buildpackage -us -uc -b) >"$work/old-build.log" 2>&1; then
    old_deb=$(ls "$work/old"/velmar-purgo_*.deb)
  else
    tail -n 30 "$work/old-build.log"
    echo "test-package: the previous release did not build" >&2
    exit 1
  fi
else
  echo "test-package: this clone has no tag v0.1: the upgrade from it is not tried"
fi
deb_version=$(dpkg-deb -f "$deb" Version)
changes=$(ls "$work/src"/velmar-purgo_*.changes)
echo "test-package: built $(basename "$deb") in $((built - started)) s"
dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Installed-Size\):/  \1:/p'

echo "test-package: lintian"
# Every tag is shown (--pedantic); errors and warnings fail. A tag that
# stays has an override with its reason (debian/source/lintian-overrides).
lintian --pedantic --info --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$changes" \
  >"$work/lintian.log" 2>&1 && lint_ok=1 || lint_ok=0
sed 's/^/  /' "$work/lintian.log"
check "lintian reports no error or warning" test "$lint_ok" = 1
check "release binaries are stripped" bash -c "dpkg-deb --fsys-tarfile '$deb' | tar -xf - -C '$work' ./usr/bin/silent && ! readelf -S '$work/usr/bin/silent' | grep -q '[.]symtab'"

if ! wait "$bootstrap_pid"; then
  tail -n 20 "$work/debootstrap.log"
  if grep -Eq "Failed getting release file|Couldn't download|Temporary failure resolving|Connection (refused|timed out)" \
       "$work/debootstrap.log"; then
    skip "the Debian mirror $mirror cannot be reached: no chroot to install into"
  fi
  echo "test-package: debootstrap failed" >&2
  exit 1
fi
echo "test-package: chroot ready after $(($(date +%s) - started)) s"
mount -t proc proc "$root/proc" || skip "cannot mount /proc in the chroot"
mount -t sysfs -o ro sysfs "$root/sys" || echo "test-package: no /sys in the chroot (storage and journal checks will say so)"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
install -m 0755 "$top/scripts/run-example.sh" "$root/tmp/run-example.sh"

# A clean environment, as at a log-in; a proxy apt needs is passed on.
proxy_env=()
for v in http_proxy https_proxy no_proxy; do [ -n "${!v:-}" ] && proxy_env+=("$v=${!v}"); done
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb \
    ${proxy_env[@]+"${proxy_env[@]}"} "$@"
}

apt_install() {  # apt_install DEB LOG: as a user's apt would, its dependencies resolved
  { in_root apt-get update -qq && in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
      --no-install-recommends man-db "$1"; } >"$2" 2>&1 || { tail -n 30 "$2"; false; }
}

# An ordinary account of the fresh system, for what people do without root.
in_root useradd -m -s /bin/bash vpuser >"$work/useradd.log" 2>&1 || { cat "$work/useradd.log"; exit 1; }
# Its home as the fresh system made it, inside the chroot and seen from here.
account_home=$(chroot "$root" getent passwd vpuser | cut -d: -f6)
user_home="$root$account_home"
mkdir -p "$root/tmp/vpuser-run" && chroot "$root" chown vpuser:vpuser /tmp/vpuser-run && chmod 0700 "$root/tmp/vpuser-run"
as_user() {
  chroot --userspec=vpuser:vpuser "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$account_home" LANG=C.UTF-8 TERM=dumb \
    XDG_RUNTIME_DIR=/tmp/vpuser-run "$@"
}
# A method of the user's own (the next number after the twelve shipped).
user_method() {
  mkdir -p "$user_home/.local/share/velmar-purgo/methods"
  printf '#Velmar Purgo 2006\r\nMETHODNR=13\r\nNAME=Package test pass\r\nDESCRIPTION=One pass of 5Ah.\r\n\r\n#pass 1\r\nHEXA=$5A\r\n' \
    >"$user_home/.local/share/velmar-purgo/methods/Fleet.met"
  chroot "$root" chown -R vpuser:vpuser "$account_home/.local"
}
start_count() {  # purgo's count of its starts in the account's settings store
  sqlite3 "$user_home/.config/velmar-purgo/hkcu.db" "select cast(data as text) from vals where name = 'RunCount'" 2>/dev/null |
    tr -cd '0-9'
}
uses_user_method() {  # the user's method number 13 erases a file
  echo "UPGRADE-MARKER" >"$user_home/upgrade.txt" && chroot "$root" chown vpuser:vpuser "$account_home/upgrade.txt"
  as_user purgo /B /M13 "$account_home/upgrade.txt" >"$work/m13.log" 2>&1 && [ ! -e "$user_home/upgrade.txt" ] ||
    { sed 's/^/  /' "$work/m13.log"; false; }
}
if [ -n "$old_deb" ]; then
  cp "$old_deb" "$root/tmp/"
  echo "test-package: installing the previous release $(basename "$old_deb") with apt"
  apt_install "/tmp/$(basename "$old_deb")" "$work/old-install.log" || { echo "test-package: the previous release did not install" >&2; exit 1; }
  as_user purgo /B "$account_home/.profile-not-there" >/dev/null 2>&1 || true  # first start: settings and methods folder
  user_method
  check "the previous release runs the user's own method" uses_user_method
  method_sum=$(md5sum <"$user_home/.local/share/velmar-purgo/methods/Fleet.met")
  starts_before=$(start_count)
fi

echo "test-package: installing $(basename "$deb") with apt"
apt_install "/tmp/$(basename "$deb")" "$work/install.log" || { echo "test-package: the package did not install" >&2; exit 1; }
check "package installed" in_root dpkg-query -W -f='${Status}\n' velmar-purgo
check "the installed version is the new one" bash -c "[ \"\$(chroot '$root' dpkg-query -W -f='\${Version}' velmar-purgo)\" = '$deb_version' ]"
if [ -n "$old_deb" ]; then
  check "the upgrade keeps the user's method file as it was" \
    bash -c "[ \"\$(md5sum <'$user_home/.local/share/velmar-purgo/methods/Fleet.met')\" = '$method_sum' ]"
  check "the upgraded purgo still runs the user's own method" uses_user_method
  starts_after=$(start_count)
  echo "  purgo's start count in the account's settings: $starts_before before the upgrade, $starts_after after one more start"
  check "the upgrade keeps the user's settings (the start count goes on)" \
    bash -c "[ -n '$starts_before' ] && [ '$starts_after' = \"\$(( $starts_before + 1 ))\" ]"
fi

out() { in_root "$@" 2>&1; }
version=$(out silent --version) && code=0 || code=$?
echo "  \$ silent --version"; echo "$version" | sed 's/^/  /'
check "silent --version exits 0 and names the version" bash -c "[ $code -eq 0 ] && printf '%s' '$version' | grep -q 'silent (Velmar Purgo) '"

help=$(out silent --help) && code=0 || code=$?
echo "  \$ silent --help"; echo "$help" | sed 's/^/  /'
check "silent --help exits 0" test "$code" -eq 0
check "silent --help names --run-once" grep -q -- '--run-once' <<<"$help"
check "silent --help is read from the installed language file" grep -q 'Exit codes:' <<<"$help"

for page in silent silent-job silent-method silentctl purgo-search purgo blankora; do
  text=$(in_root env MANPAGER=cat MANWIDTH=80 man "$page" 2>"$work/man.err") && code=0 || code=$?
  [ "$page" = silent ] && { echo "  \$ man silent (head)"; echo "$text" | head -n 12 | sed 's/^/  /'; }
  # Anything on standard error (groff's "can't break line", a missing page) fails.
  [ -s "$work/man.err" ] && sed 's/^/  man: /' "$work/man.err"
  check "man $page" bash -c "[ $code -eq 0 ] && [ -n \"\$1\" ] && [ ! -s '$work/man.err' ]" bash "$text"
done
check "man silent tells --run-once and the silent.ini places" \
  bash -c 'grep -q -- "--run-once" <<<"$1" && grep -q "/etc/velmar-purgo/silent.ini" <<<"$1"' bash "$(in_root env MANPAGER=cat man silent 2>/dev/null)"

echo "  \$ run-example.sh --installed"
# The dynamic loader notes every library it opens: the stream lister must
# come from the private library folder (without it, alternate data streams
# would go unerased without a word).
example=$(out env LD_DEBUG=files LD_DEBUG_OUTPUT=/tmp/ld-debug /tmp/run-example.sh --installed) && code=0 || code=$?
echo "$example" | sed 's/^/  /'
check "the example job erases everything it names (exit 0)" test "$code" -eq 0
check "the stream lister is loaded from the private library folder" \
  bash -c "cat '$root'/tmp/ld-debug.* | grep -q 'file=/usr/lib/[^ ]*/velmar-purgo/libbackup.so .*dynamically loaded by /usr/bin/silent'"
check "an installed silent writes no silent.ini beside itself" test ! -e "$root/usr/bin/silent.ini"
check "the system-wide silent.ini is a conffile and unchanged" \
  bash -c "in_conf=\$(chroot '$root' dpkg-query -W -f='\${Conffiles}' velmar-purgo) &&
         grep -q '/etc/velmar-purgo/silent.ini' <<<\"\$in_conf\" &&
         sum=\$(md5sum < '$root/etc/velmar-purgo/silent.ini' | cut -d' ' -f1) && grep -q \"\$sum\" <<<\"\$in_conf\""

for program in silent silentctl purgo blankora purgo-search; do
  help=$(in_root "$program" --help 2>/dev/null) && code=0 || code=$?
  check "$program --help exits 0 and answers on standard output" bash -c "[ $code -eq 0 ] && [ -n \"\$1\" ]" bash "$help"
  version=$(in_root "$program" --version 2>/dev/null) && code=0 || code=$?
  check "$program --version names the package's version" \
    bash -c "[ $code -eq 0 ] && [ \"\$1\" = '$program (Velmar Purgo) ${deb_version%%-*}' ]" bash "$version"
done
check "the licence is installed in the machine-readable form" \
  bash -c "head -n 1 '$root/usr/share/doc/velmar-purgo/copyright' | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
           grep -q '^License: GPL-3.0-or-later' '$root/usr/share/doc/velmar-purgo/copyright'"
check "the README is installed" bash -c "zcat -f '$root'/usr/share/doc/velmar-purgo/README.md* | grep -q '^# Velmar Purgo'"
metainfo="$root/usr/share/metainfo/com.velmar.purgo.metainfo.xml"
echo "  \$ appstreamcli validate --pedantic --no-net /usr/share/metainfo/com.velmar.purgo.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" 2>&1 | sed 's/^/  /'
check "the AppStream file is installed and passes appstreamcli --pedantic" \
  bash -c "out=\$(appstreamcli validate --pedantic --no-net '$metainfo' 2>&1) && ! grep -q '^[EWIP]: ' <<<\"\$out\""
policy="$root/usr/share/polkit-1/actions/com.velmar.purgo.policy"
check "the polkit actions are installed and valid" \
  xmllint --noout --nonet --dtdvalid /usr/share/polkit-1/policyconfig-1.dtd "$policy"
check "the polkit actions name the installed disk wiper and purgo" \
  bash -c "grep -q '>/usr/bin/blankora<' '$policy' && grep -q '>/usr/bin/purgo<' '$policy' && [ -x '$root/usr/bin/blankora' ] && [ -x '$root/usr/bin/purgo' ]"

msg=$(out purgo) && code=0 || code=$?
check "purgo without a display says its window needs one and exits 1" bash -c "[ $code -eq 1 ] && grep -q 'needs a display' <<<\"\$1\"" bash "$msg"
check "the desktop menu entry of purgo is installed and valid" \
  bash -c "grep -q '^Exec=purgo /X %F' '$root/usr/share/applications/velmar-purgo.desktop' && desktop-file-validate '$root/usr/share/applications/velmar-purgo.desktop'"
mkdir -p "$root/srv/purgo-pkg"
echo PKG-MARKER-GONE > "$root/srv/purgo-pkg/erase.txt"
echo PKG-MARKER-KEEP > "$root/srv/purgo-pkg/keep.txt"
msg=$(out purgo /B /srv/purgo-pkg/erase.txt) && code=0 || code=$?
echo "$msg" | sed 's/^/  /'
check "an installed purgo /B erases the named file and nothing else" \
  bash -c "[ $code -eq 0 ] && [ ! -e '$root/srv/purgo-pkg/erase.txt' ] && [ -e '$root/srv/purgo-pkg/keep.txt' ]"
rm -rf "$root/srv/purgo-pkg"
# What an ordinary account does: its files, its traces, its Trash, free
# space of a volume it owns; then the raw image searched for every marker.
echo "test-package: as the ordinary account vpuser"
mkdir -p "$user_home/files"
echo USER-MARKER-FILE >"$user_home/files/erase.txt"
echo USER-MARKER-KEEP >"$user_home/files/keep.txt"
echo "echo USER-MARKER-HISTORY" >"$user_home/.bash_history"
mkdir -p "$user_home/.local/share/Trash/files" "$user_home/.local/share/Trash/info"
echo USER-MARKER-TRASH >"$user_home/.local/share/Trash/files/old.txt"
printf '[Trash Info]\nPath=%s/old.txt\nDeletionDate=2026-12-01T10:00:00\n' "$account_home" >"$user_home/.local/share/Trash/info/old.txt.trashinfo"
chroot "$root" chown -R vpuser:vpuser "$account_home"
msg=$(as_user purgo /B "$account_home/files/erase.txt" 2>&1) && code=0 || code=$?
check "vpuser: purgo /B erases its file and nothing else" \
  bash -c "[ $code -eq 0 ] && [ ! -e '$user_home/files/erase.txt' ] && [ -e '$user_home/files/keep.txt' ]"
preview=$(as_user purgo /P --preview --areas SHELL_BASH_HISTORY 2>&1) && code=0 || code=$?
echo "$preview" | sed 's/^/  /'
check "vpuser: the preview names the shell history and erases nothing" \
  bash -c "[ $code -eq 0 ] && grep -q '.bash_history' <<<\"\$1\" && [ -e '$user_home/.bash_history' ]" bash "$preview"
msg=$(as_user purgo /B /P --areas SHELL_BASH_HISTORY 2>&1) && code=0 || code=$?
check "vpuser: purgo /P erases the shell history" bash -c "[ $code -eq 0 ] && [ ! -e '$user_home/.bash_history' ]"
msg=$(as_user purgo /B /X /GR= 2>&1) && code=0 || code=$?
echo "$msg" | sed 's/^/  /'
check "vpuser: the Trash is emptied beyond recovery" \
  bash -c "[ $code -eq 0 ] && [ -z \"\$(ls -A '$user_home/.local/share/Trash/files')\" ]"
msg=$(as_user silentctl list 2>&1) && code=0 || code=$?
check "vpuser: silentctl list answers" test "$code" -eq 0
# Free space of a volume the account owns: a file written and deleted
# before, then /GFS=; the image must hold no copy afterwards. Without root's
# reserve and the clusters ext4 holds back (root gives both up here), every
# free block is one the account can fill; with them, silent says what it
# could not reach and ends with 3.
image="$work/volume.img"
truncate -s 48M "$image"
mkfs.ext4 -q -F -m 0 -E root_owner="$(chroot "$root" id -u vpuser):$(chroot "$root" id -g vpuser)" "$image"
mkdir -p "$root/mnt/vpvol"
if mount -o loop "$image" "$root/mnt/vpvol" 2>"$work/mount.err"; then
  # The account's volume is its own all through, lost+found included.
  chroot "$root" chown vpuser:vpuser /mnt/vpvol/lost+found
  volume_dev=$(findmnt -n -o SOURCE "$root/mnt/vpvol")
  echo 0 >"/sys/fs/ext4/$(basename "$volume_dev")/reserved_clusters" 2>/dev/null ||
    echo "test-package: the clusters ext4 holds back could not be given up"
  for i in 1 2 3; do echo "USER-MARKER-FREESPACE-$i" >"$root/mnt/vpvol/deleted-$i.txt"; done
  sync
  rm -f "$root"/mnt/vpvol/deleted-*.txt
  sync
  msg=$(as_user purgo /B /GFS=/mnt/vpvol 2>&1) && code=0 || code=$?
  echo "$msg" | sed 's/^/  /'
  umount "$root/mnt/vpvol"
  check "vpuser: purgo /GFS= on its volume ends with 0" test "$code" -eq 0
  mv "$image" "$root/tmp/volume.img"
  search=$(in_root purgo-search -s USER-MARKER-FREESPACE /tmp/volume.img 2>&1) && code=0 || code=$?
  echo "  \$ purgo-search -s USER-MARKER-FREESPACE volume.img"; echo "$search" | sed 's/^/  /'
  check "purgo-search finds no copy of the deleted files on the raw image (exit 0)" test "$code" -eq 0
  rm -f "$root/tmp/volume.img"
else
  sed 's/^/  /' "$work/mount.err"
  echo "test-package: no loop mount here: the free-space check is not tried"
fi

msg=$(out blankora) && code=0 || code=$?
check "blankora without a display says the wizard needs one, points to --console and exits 3" bash -c "[ $code -eq 3 ] && grep -q 'use --console' <<<\"\$1\"" bash "$msg"
check "the disk wiper's menu entry is installed, valid, and asks pkexec for its wizard" \
  bash -c "grep -q '^Exec=pkexec /usr/bin/blankora$' '$root/usr/share/applications/velmar-blankora.desktop' && desktop-file-validate '$root/usr/share/applications/velmar-blankora.desktop'"
msg=$(out blankora --console --list) && code=0 || code=$?
check "an installed blankora lists its methods" bash -c "[ $code -eq 0 ] && grep -q '^/M0' <<<\"\$1\"" bash "$msg"
# A disk wipe as root: a loop device of the host, its node made in the
# fresh system; the report, the certificate (rendered) and the raw image.
disk="$work/disk.img"
head -c 8388608 /dev/urandom >"$disk"
if wipe_loop=$(losetup -f --show "$disk" 2>/dev/null); then
  mknod "$root$wipe_loop" b 7 "${wipe_loop#/dev/loop}"
  msg=$(out blankora --console --yes --loop /R/tmp/wipe.txt --pdf=/tmp/wipe.pdf "$wipe_loop") && code=0 || code=$?
  echo "$msg" | tail -n 6 | sed 's/^/  /'
  check "an installed blankora wipes a loop device (exit 0)" test "$code" -eq 0
  check "the wiped device reads back zeros" cmp -s -n 8388608 "$wipe_loop" /dev/zero
  losetup -d "$wipe_loop"; wipe_loop=""
  rm -f "$root/dev/loop"*
  check "the certificate renders (pdftoppm) and says the device was wiped" \
    bash -c "pdftoppm -r 50 -png -f 1 -l 1 '$root/tmp/wipe.pdf' '$work/wipe-page' && [ -s '$work/wipe-page-1.png' ] &&
             pdftotext '$root/tmp/wipe.pdf' - | grep -qi 'wiped'"
else
  echo "test-package: no loop device here: the disk wipe is not tried"
fi

# The fleet role as a fleet runs it on a fresh machine: ansible-core in the
# chroot, the playbook against it (connection local), the package installed
# from the .deb by the role, a file erased and the Privacy Guard run, the
# JSON results fetched and checked against the shipped schemas.
echo "test-package: the Ansible role"
if in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ansible-core python3-jsonschema \
     >"$work/ansible-install.log" 2>&1; then
  mkdir -p "$root/tmp/fleet" "$root/srv/fleet"
  cp -r "$top/contrib/ansible" "$root/tmp/fleet/"
  echo FLEET-MARKER-GONE >"$root/srv/fleet/erase.txt"
  echo FLEET-MARKER-KEEP >"$root/srv/fleet/keep.txt"
  cat >"$root/tmp/fleet/vars.json" <<VARS
{"velmar_purgo_become": false, "velmar_purgo_deb": "/tmp/$(basename "$deb")",
 "velmar_purgo_erase_paths": ["/srv/fleet/erase.txt"], "velmar_purgo_privacy_guard": true,
 "velmar_purgo_results_dir": "/var/lib/velmar-purgo-fleet", "velmar_purgo_fetch_dir": "/tmp/fleet/results"}
VARS
  in_root env ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
    ansible-playbook -i localhost, -c local /tmp/fleet/ansible/playbook.yml -e @/tmp/fleet/vars.json \
    >"$work/ansible.log" 2>&1 && play=0 || play=$?
  sed -n '/^PLAY RECAP/,$p' "$work/ansible.log" | sed 's/^/  /'
  [ "$play" -eq 0 ] || tail -n 40 "$work/ansible.log"
  check "ansible-playbook ran the role on the fresh system" test "$play" -eq 0
  check "the role erased the named file and nothing else" \
    bash -c "[ ! -e '$root/srv/fleet/erase.txt' ] && [ -e '$root/srv/fleet/keep.txt' ]"
  for result in erase privacy-guard; do
    echo "  results/localhost/$result.json: $(head -c 300 "$root/tmp/fleet/results/localhost/$result.json" 2>/dev/null)"
  done
  cp "$top/tests/support/result_schema.py" "$root/tmp/fleet/"
  check "the fetched results pass the installed schemas" in_root python3 /tmp/fleet/result_schema.py \
    /usr/share/velmar-purgo/schema purgo /tmp/fleet/results/localhost/erase.json /tmp/fleet/results/localhost/privacy-guard.json
  check "the fetched results say both runs ended well" in_root python3 -c '
import json
for name in ("erase", "privacy-guard"):
    doc = json.load(open("/tmp/fleet/results/localhost/%s.json" % name))
    assert doc["exit_code"] == 0, doc
'
  rm -rf "$root/srv/fleet"
else
  tail -n 20 "$work/ansible-install.log"
  check "ansible-core installs in the fresh system" false
fi

in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmar-purgo >"$work/purge.log" 2>&1 || tail -n 20 "$work/purge.log"
check "purge leaves no file of the package" bash -c "! ls -d '$root'/usr/share/velmar-purgo '$root'/etc/velmar-purgo '$root'/usr/lib/*/velmar-purgo '$root'/usr/bin/silent 2>/dev/null | grep -q ."

echo "test-package: $(($(date +%s) - started)) s in all"
echo "test-package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
