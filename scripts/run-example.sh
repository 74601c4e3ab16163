#!/usr/bin/env bash
# run-example.sh BUILD_DIR: the main job on a small built-in example.
set -euo pipefail
build=$1
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/velmar-purgo-example.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
export VP_REGISTRY_DIR="$sandbox/registry"
echo "== silent starts and reads its command line"
"$build/bin/silent" --version
