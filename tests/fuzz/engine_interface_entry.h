// The C interface as a host drives it: a song file loaded with NX_SetMidiFile, then its queries.
#ifndef TESTS_FUZZ_ENGINE_INTERFACE_ENTRY_H
#define TESTS_FUZZ_ENGINE_INTERFACE_ENTRY_H

#include <cstddef>
#include <cstdint>

// Reads every lyric, chord, credit and key answer of the song the engine holds; aborts on a
// broken contract.
void CheckSongAnswers();

// Starts the engine over the font beside the library when none runs, loads the bytes as a song
// file and reads every lyric, chord, credit and key answer. Aborts on a broken contract; returns 0.
int FuzzEngineInterface(const uint8_t* data, size_t size);

#endif
