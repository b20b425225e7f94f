#!/usr/bin/env bash
# Builds the MIDI loader fuzz target with clang and runs it: scripts/fuzz.sh [SECONDS]
# New inputs go to build-fuzz/corpus; inputs that found a fault belong in tests/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVIRELLAN_SANITIZE=ON -DVIRELLAN_FUZZ=ON -DVIRELLAN_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_midi_load -j 3
mkdir -p build-fuzz/corpus
build-fuzz/tests/fuzz/fuzz_midi_load build-fuzz/corpus tests/fuzz/corpus \
  -dict=tests/fuzz/midi.dict -max_len=4096 -malloc_limit_mb=64 -rss_limit_mb=1024 \
  -max_total_time="$seconds" -artifact_prefix=build-fuzz/
