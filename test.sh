#!/usr/bin/env bash
# Installs what the build needs, builds with AddressSanitizer and UBSan, and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
ensure_packages
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIRELLAN_SANITIZE=ON
cmake --build build-test -j "$(nproc)"
cd build-test
ctest --output-on-failure -j "$(nproc)"
