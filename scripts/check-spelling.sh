#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Spell-checks what users read: the English language file, the compiled-in
# texts, the manual pages, the README, the menu entries, the AppStream file
# and the package's description and changelog. Exit 77 (skipped) without
# codespell, so that a machine without it says so instead of passing.
set -u
top="${1:-$(dirname "$0")/..}"
cd "$top" || exit 1
if ! command -v codespell >/dev/null 2>&1; then
  echo "codespell is not installed (scripts/setup.sh installs it): shipped texts not checked"
  exit 77
fi
# Words codespell takes for mistakes that are not: the ".Nd" macro of the
# manual pages, the mnemonic of "Elimina&te" and the GOST standard's name.
# German translations (menu entries' "[de]" keys, xml:lang="de") are not
# English.
ignore=nd,te,gost
german='\[de\]=.*|xml:lang="de">[^<]*'

files=(data/language/english.txt README.md debian/control debian/changelog)
files+=(man/*.[1-9] data/desktop/*.desktop data/metainfo/*.xml data/polkit/*.policy)
files+=(src/common/key_tables.cpp src/*/*texts.cpp src/*/*/*texts.cpp)
present=()
for f in "${files[@]}"; do [ -f "$f" ] && present+=("$f"); done
if codespell -L "$ignore" --ignore-regex "$german" "${present[@]}"; then
  echo "${#present[@]} files of shipped texts checked, no spelling mistake"
  exit 0
fi
exit 1
