#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test-package.sh: the Debian package, tried as a new user would.
#
# Builds the .deb from the tree as it is (dpkg-buildpackage -us -uc -b in a
# copy), lints it with lintian (errors fail), makes a fresh Debian 12 system
# with debootstrap --variant=minbase from the mirror apt is configured with,
# installs the package there with apt (so its dependencies are resolved as on
# a user's machine), and runs the installed programs: silent --version,
# silent --help, man silent, the example job, the placeholders, and a purge
# that must leave nothing behind. Nothing is kept between runs.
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
cleanup() {
  local code=$?
  # Mounts first, and nothing removed across a mount that is still there.
  for m in "$root/sys" "$root/proc"; do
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

echo "test-package: installing $(basename "$deb") with apt"
if ! { in_root apt-get update -qq && in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
         --no-install-recommends man-db "/tmp/$(basename "$deb")"; } >"$work/install.log" 2>&1; then
  tail -n 30 "$work/install.log"
  echo "test-package: the package did not install" >&2
  exit 1
fi
check "package installed" in_root dpkg-query -W -f='${Status}\n' velmar-purgo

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
msg=$(out blankora) && code=0 || code=$?
check "blankora without --console says the window is not there and exits 3" bash -c "[ $code -eq 3 ] && grep -q 'use --console' <<<\"\$1\"" bash "$msg"
msg=$(out blankora --console --list) && code=0 || code=$?
check "an installed blankora lists its methods" bash -c "[ $code -eq 0 ] && grep -q '^/M0' <<<\"\$1\"" bash "$msg"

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
  check "the fetched results pass the installed schemas" in_root python3 -c '
import json, jsonschema
folder = "/usr/share/velmar-purgo/schema"
silent = json.load(open(folder + "/silent-result.schema.json"))
purgo = json.load(open(folder + "/purgo-result.schema.json"))
resolver = jsonschema.RefResolver.from_schema(purgo, store={silent["$id"]: silent})
for name in ("erase", "privacy-guard"):
    doc = json.load(open("/tmp/fleet/results/localhost/%s.json" % name))
    jsonschema.Draft202012Validator(purgo, resolver=resolver).validate(doc)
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
