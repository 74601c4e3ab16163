#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lints every manual page in man/ with mandoc; exit 77 (skipped) when mandoc
# is not installed, so that a machine without it says so instead of passing.
set -u
dir="${1:-$(dirname "$0")/../man}"
if ! command -v mandoc >/dev/null 2>&1; then
  echo "mandoc is not installed (scripts/setup.sh installs it): manual pages not linted"
  exit 77
fi
status=0
count=0
for page in "$dir"/*.[1-9]; do
  [ -e "$page" ] || continue
  count=$((count + 1))
  if ! mandoc -T lint -W warning "$page"; then
    status=1
  fi
  # What man-db's groff says when it lays the page out on an 80-column
  # terminal (a word too long to break, for one): installed, man shows it.
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      echo "$page: $warnings"
      status=1
    fi
  fi
done
if [ "$count" -eq 0 ]; then
  echo "no manual pages in $dir"
  exit 1
fi
echo "$count manual pages linted"
exit $status
