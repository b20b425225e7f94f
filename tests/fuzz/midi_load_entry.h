// The MIDI loader as the fuzzer and the corpus replay drive it.
#ifndef TESTS_FUZZ_MIDI_LOAD_ENTRY_H
#define TESTS_FUZZ_MIDI_LOAD_ENTRY_H

#include <cstddef>
#include <cstdint>

// Loads the bytes, walks every event, writes the stream back and checks that writing is
// stable. Aborts on a broken invariant; returns 0.
int FuzzMidiLoad(const uint8_t* data, size_t size);

#endif
