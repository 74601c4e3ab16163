#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, testing, the file-system tests and the package test
# (scripts/test-package.sh) need on Debian 12.
# Idempotent: packages already present are not touched, and apt-get runs only
# when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libglib2.0-dev
  libsqlite3-dev nlohmann-json3-dev libblkid-dev libfuse3-dev libcrypt-dev libsystemd-dev dbus-daemon
  clang libfuzzer-14-dev libclang-rt-14-dev
  e2fsprogs dosfstools fusefat exfatprogs exfat-fuse ntfs-3g fuse3 attr btrfs-progs xfsprogs
  coreutils util-linux secure-delete time
  fdisk poppler-utils
  mandoc man-db
  debhelper lintian debootstrap codespell appstream libxml2-utils polkitd
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth x11-utils imagemagick fonts-dejavu-core
  openbox desktop-file-utils fonts-urw-base35 fonts-noto-core fonts-cantarell
  chromium firefox-esr
  libsecret-1-dev gnome-keyring thunderbird
  python3 python3-jsonschema bsdutils less vim zsh fish nano sqlite3
  ansible-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
