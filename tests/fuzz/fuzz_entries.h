// Every fuzz entry by its target name: the libFuzzer targets and the corpus replay share it.
#ifndef TESTS_FUZZ_FUZZ_ENTRIES_H
#define TESTS_FUZZ_FUZZ_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/fuzz/cast_message_entry.h"
#include "tests/fuzz/engine_interface_entry.h"
#include "tests/fuzz/midi_load_entry.h"
#include "tests/fuzz/picture_decode_entry.h"
#include "tests/fuzz/print_pdf_entry.h"
#include "tests/fuzz/score_build_entry.h"
#include "tests/fuzz/screen_pages_entry.h"
#include "tests/fuzz/song_import_entry.h"

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

struct NamedFuzzEntry {
    const char* name;  // also the corpus folder tests/fuzz/corpus/<name>
    FuzzEntry entry;
    bool notates;  // notates and lays out every measure: its fuzz target bounds the work (fuzz_work_bound.h)
};

// One per layer, lowest first.
inline constexpr NamedFuzzEntry kFuzzEntries[] = {
    {"midi_load", &FuzzMidiLoad, false},
    {"song_import", &FuzzSongImport, false},
    {"score_build", &FuzzScoreBuild, true},
    {"screen_pages", &FuzzScreenPages, true},
    {"print_pdf", &FuzzPrintPdf, true},
    // The program's casting reader: messages from the network.
    {"cast_message", &FuzzCastMessage, false},
    // The program's picture header reader and decoders: covers, intro and album pictures.
    {"picture_decode", &FuzzPictureDecode, false},
};

inline const NamedFuzzEntry* FindFuzzEntry(const char* name) {
    for (const NamedFuzzEntry& e : kFuzzEntries)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

#endif
