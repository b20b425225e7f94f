// libFuzzer target for the MIDI loader.
#include "tests/fuzz/midi_load_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzMidiLoad(data, size); }
