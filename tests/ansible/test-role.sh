#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The fleet role (contrib/ansible) as a fleet runs it: ansible-playbook
# against this machine (connection local) with the programs of the build and
# every store in a scratch folder. It erases named files, runs a job script
# and, as root, wipes a loop device; then the results it fetched are checked
# against the schemas and against what happened on the disk.
#   test-role.sh SOURCE_DIR BINARY_DIR
# Exit 77 (skipped) without ansible-playbook or python3-jsonschema.
set -euo pipefail
src=$1
bin=$2
command -v ansible-playbook >/dev/null || { echo "SKIPPED: ansible-playbook is not installed (scripts/setup.sh installs ansible-core)"; exit 77; }
python3 -c 'import jsonschema' 2>/dev/null || { echo "SKIPPED: python3-jsonschema is not installed (scripts/setup.sh installs it)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vp-ansible.XXXXXX")
loop=""
cleanup() {
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{registry,xdg,run,home,victims/folder,fetched}
chmod 700 "$work/run"
echo ANSIBLE-MARKER-ONE >"$work/victims/one.txt"
echo ANSIBLE-MARKER-TWO >"$work/victims/folder/two.txt"
echo ANSIBLE-MARKER-JOB >"$work/victims/job.txt"
echo ANSIBLE-KEEP >"$work/keep.txt"
cat >"$work/job.wjb" <<JOB
AREA   job
   CHECKED
   USERTARGET  SINGLEFILE  "$work/victims/job.txt"
ENDAREA
DESCRIPTOR   job
   STANDARD
DESCRIPTORMAIN
   EXECEXPORTED
ENDDESCRIPTOR
SHOWCONFIRMATIONS 0
SHOW_ERRORS 0
JOB

wipes="[]"
if [ "$(id -u)" -eq 0 ] && command -v losetup >/dev/null; then
  head -c 4194304 /dev/urandom >"$work/disk.img"
  if loop=$(losetup -f --show "$work/disk.img" 2>/dev/null); then
    wipes="[{\"device\": \"$loop\", \"method\": 0, \"loop\": true, \"pdf\": true}]"
  else
    loop=""
    echo "test-role: no loop device here: the wipe is not tried"
  fi
else
  echo "test-role: not root: the wipe is not tried"
fi

cat >"$work/vars.json" <<VARS
{
  "velmar_purgo_become": false,
  "velmar_purgo_install": false,
  "velmar_purgo_bin_dir": "$bin",
  "velmar_purgo_erase_paths": ["$work/victims/one.txt", "$work/victims/folder"],
  "velmar_purgo_job_scripts": ["$work/job.wjb"],
  "velmar_purgo_wipe_devices": $wipes,
  "velmar_purgo_results_dir": "$work/on-host",
  "velmar_purgo_fetch_dir": "$work/fetched",
  "velmar_purgo_environment": {
    "VP_REGISTRY_DIR": "$work/registry", "XDG_DATA_HOME": "$work/xdg", "XDG_CONFIG_HOME": "$work/xdg",
    "XDG_RUNTIME_DIR": "$work/run", "VP_FINAL_ACTIONS_RECORD": "$work/final-actions", "HOME": "$work/home",
    "DISPLAY": "", "WAYLAND_DISPLAY": ""
  }
}
VARS

export HOME="$work/home" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_LOCAL_TEMP="$work/ansible-tmp" \
  ANSIBLE_REMOTE_TEMP="$work/ansible-tmp" ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3
ansible-playbook -i localhost, -c local "$src/contrib/ansible/playbook.yml" -e "@$work/vars.json" | tee "$work/play.log"
grep -A3 '^PLAY RECAP' "$work/play.log"

fail=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then echo "test-role: ok    $name"; else echo "test-role: FAIL  $name"; fail=1; fi
}
got="$work/fetched/localhost"
check "the recap has no failed host" grep -Eq 'localhost +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0' "$work/play.log"
check "the named items are gone, the rest kept" \
  bash -c "[ ! -e '$work/victims/one.txt' ] && [ ! -e '$work/victims/folder' ] && [ ! -e '$work/victims/job.txt' ] && [ -e '$work/keep.txt' ]"
cat >"$work/check.py" <<'PY'
import json, sys
got, wiped = sys.argv[1], sys.argv[2] == "1"
erase = json.load(open(got + "/erase.json"))
assert erase["exit_code"] == 0, erase
assert [j["kind"] for j in erase["jobs"]] == ["erase_list"], erase
assert erase["jobs"][0]["silent"]["items_erased"] >= 2, erase
job = json.load(open(got + "/job-0.json"))
assert job["items_erased"] == 1 and job["exit_code"] == 0, job
if wiped:
    wipe = json.load(open(got + "/wipe-0.json"))
    print("wipe record:", json.dumps(wipe)[:300])
    assert wipe["outcome"] == "wiped" and wipe["exit_code"] == 0, wipe
print("erase.json:", json.dumps(erase)[:400])
PY
check "the fetched results pass their schemas" \
  bash -c "python3 '$src/tests/support/result_schema.py' '$src/data/schema' purgo '$got/erase.json' &&
           python3 '$src/tests/support/result_schema.py' '$src/data/schema' silent '$got/job-0.json'"
check "the fetched results hold what was done" \
  python3 "$work/check.py" "$got" "$([ -n "$loop" ] && echo 1 || echo 0)"
if [ -n "$loop" ]; then
  check "the wiped loop device reads back zeros" cmp -s -n 4194304 "$loop" /dev/zero
  check "the certificate was fetched as a PDF" bash -c "head -c 5 '$got/wipe-0.pdf' | grep -q '%PDF-'"
fi
exit "$fail"
