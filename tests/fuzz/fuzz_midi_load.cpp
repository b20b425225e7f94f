// libFuzzer target for the MIDI loader.
#include "tests/fuzz/engine_interface_entry.h"
#include "tests/fuzz/midi_load_entry.h"
#include "tests/fuzz/score_build_entry.h"
#include "tests/fuzz/song_import_entry.h"

// The first three entries abort on a broken check and otherwise return 0, so only the last one's
// result is passed on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMidiLoad(data, size);
    FuzzScoreBuild(data, size);
    FuzzEngineInterface(data, size);
    return FuzzSongImport(data, size);
}
