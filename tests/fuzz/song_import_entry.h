// The song import (song-file stream in every load mode, song data, lyric manager) as the
// fuzzer and the corpus replay drive it.
#ifndef TESTS_FUZZ_SONG_IMPORT_ENTRY_H
#define TESTS_FUZZ_SONG_IMPORT_ENTRY_H

#include <cstddef>
#include <cstdint>

// Loads the bytes in load modes 0 to 5, checks the lyric-line records, builds the song data
// and exercises its lyrics. Aborts on a broken invariant; returns 0.
int FuzzSongImport(const uint8_t* data, size_t size);

#endif
