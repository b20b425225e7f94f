// The work a fuzz input may ask of the notation and layout: a few bytes can name a song of
// thousands of measures in many tracks, and one such input costs as much as thousands of small
// ones. The fuzz targets of those layers pass an input on only within the bound; the corpus
// replay runs every input whole.
#ifndef TESTS_FUZZ_FUZZ_WORK_BOUND_H
#define TESTS_FUZZ_FUZZ_WORK_BOUND_H

#include <cstddef>
#include <cstdint>

// Quarter notes x tracks of the file's track chunks as read (the song's length in quarters, at
// least one, times its tracks); 0 when the file gives no tracks or no division in ticks.
int64_t FuzzSongWork(const uint8_t* data, size_t size);

// Work for every input and per byte: the real songs of the seeds take under a tenth of it.
inline constexpr int64_t kFuzzFreeWork = 1024;
inline constexpr int64_t kFuzzWorkPerByte = 2;

// True when the song's work is at most kFuzzFreeWork + kFuzzWorkPerByte x size.
bool WithinFuzzWork(const uint8_t* data, size_t size);

#endif
