#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it: scripts/fuzz.sh TARGET SECONDS
# With no target it lists the targets. New inputs go to build-fuzz/corpus/TARGET; an input that
# found a fault belongs in tests/fuzz/corpus/TARGET, which ctest replays.
# Seeds: tests/fuzz/corpus, the MIDI files of tests/data and tests/fixtures/notation, the real
# songs ctest gathers (build-test/tests/real_songs/songs/songs) and every folder in FUZZ_SEEDS
# (colon-separated). FUZZ_JOBS=N runs N fuzz processes side by side (logs in fuzz-N.log);
# FUZZ_TIMEOUT (20 s) is the time one input may take: a real song of 150 KB takes 5 s here.
# FUZZ_MAX_LEN (256 KB) caps an input; a small cap (4096) cuts the real songs and runs many more
# inputs a second. FUZZ_BUILD=0 runs the targets already built (a long run over several targets
# while the sources change).
set -euo pipefail
cd "$(dirname "$0")/.."
targets=$(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
if [[ $# -lt 1 ]]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]"
  echo "targets: $targets"
  exit 2
fi
target=$1
seconds=${2:-300}
if [[ " $targets " != *" $target "* ]]; then
  echo "unknown target $target; targets: $targets" >&2
  exit 2
fi

# -O1 keeps the sanitizers and runs several times faster than a plain Debug build.
if [[ ${FUZZ_BUILD:-1} != 0 ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DVIRELLAN_SANITIZE=ON -DVIRELLAN_FUZZ=ON -DVIRELLAN_BENCH=OFF >/dev/null
  cmake --build build-fuzz --target "fuzz_$target" -j 3
fi

seeds=build-fuzz/seeds
mkdir -p "$seeds" "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
find tests/data tests/fixtures/notation -maxdepth 1 -name '*.mid' -exec cp -u {} "$seeds" \;
extra=${FUZZ_SEEDS:-}
for folder in build-test/tests/real_songs/songs/songs ${extra//:/ }; do
  [[ -d $folder ]] && find "$folder" -maxdepth 1 -name '*.mid' -exec cp -u {} "$seeds" \;
done
# libFuzzer reads corpus folders with their subfolders: tests/fuzz/corpus brings every target's.
dirs=("build-fuzz/corpus/$target" tests/fuzz/corpus "$seeds")
jobs=()
[[ -n ${FUZZ_JOBS:-} ]] && jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")

# The cast reader reads message texts and the picture reader pictures: their own dictionaries.
dict=tests/fuzz/midi.dict
[[ $target == cast_message ]] && dict=tests/fuzz/cast.dict
[[ $target == picture_decode ]] && dict=tests/fuzz/picture.dict

# The engine targets keep the engine and its song from one input to the next, so every input
# ends holding more memory than it freed: libFuzzer's leak check would run each input twice.
leaks=()
[[ $target == screen_pages || $target == print_pdf ]] && leaks=(-detect_leaks=0)

# A slow input (-timeout) and a large allocation (-malloc_limit_mb) are findings too.
build-fuzz/tests/fuzz/"fuzz_$target" "${dirs[@]}" \
  -dict="$dict" -max_len="${FUZZ_MAX_LEN:-262144}" -timeout="${FUZZ_TIMEOUT:-20}" \
  -rss_limit_mb=2048 -malloc_limit_mb=512 -max_total_time="$seconds" -print_final_stats=1 \
  "${jobs[@]}" "${leaks[@]}" -artifact_prefix="build-fuzz/artifacts/$target/"
