// The staff load (import pipe and build passes) as the fuzzer and the corpus replay drive it.
#ifndef TESTS_FUZZ_SCORE_BUILD_ENTRY_H
#define TESTS_FUZZ_SCORE_BUILD_ENTRY_H

#include <cstddef>
#include <cstdint>

// Loads the bytes into a staff, checks the built tracks and reruns the rebuild passes.
// Aborts on a broken invariant; returns 0.
int FuzzScoreBuild(const uint8_t* data, size_t size);

#endif
