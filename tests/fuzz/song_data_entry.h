// The song-data build and its preparation as the fuzzer and the corpus replay drive them.
#ifndef TESTS_FUZZ_SONG_DATA_ENTRY_H
#define TESTS_FUZZ_SONG_DATA_ENTRY_H

class CMidiStream;

// Builds and prepares the song data of a loaded stream and runs its conversions. Aborts on
// a broken invariant.
void FuzzSongData(const CMidiStream& stream);

#endif
