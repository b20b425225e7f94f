#!/usr/bin/env bash
# Installs what the build needs, builds, and prints a song to PDF as the engine engraves it.
# usage: ./run.sh [FILE.mid [OUT.pdf]] [nxprint options: --piano --page K --lyrics FILE --view-mode N --all]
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
out=build/$(basename "${file%.*}").pdf
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  out=$1
  shift
fi
build/tools/nxprint "$file" "$out" "$@"
echo "wrote $out" >&2
