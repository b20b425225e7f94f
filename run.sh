#!/usr/bin/env bash
# Installs what the build needs, builds, and dumps what the engine makes of a song.
# usage: ./run.sh [FILE.mid] [nxdump options]
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
ensure_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
file=tests/data/demo.mid
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  file=$1
  shift
fi
exec build/tools/nxdump "$@" "$file"
