#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds the test tree with AddressSanitizer and UBSan,
# runs the fuzz targets for a bounded time, then the whole test suite, then
# builds the Debian package and tries it in a fresh chroot.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" build-test -DCMAKE_BUILD_TYPE=Debug -DVP_SANITIZE=ON
"$top/scripts/fuzz.sh" "${VP_FUZZ_SECONDS:-30}"
(cd "$top/build-test" && ctest --output-on-failure -j "$(nproc)" --timeout 900)
"$top/scripts/test-package.sh"
