// Every fuzz entry by its target name: the libFuzzer targets and the corpus replay share it.
#ifndef TESTS_FUZZ_FUZZ_ENTRIES_H
#define TESTS_FUZZ_FUZZ_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/fuzz/engine_interface_entry.h"
#include "tests/fuzz/midi_load_entry.h"
#include "tests/fuzz/print_pdf_entry.h"
#include "tests/fuzz/score_build_entry.h"
#include "tests/fuzz/screen_pages_entry.h"
#include "tests/fuzz/song_import_entry.h"

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

struct NamedFuzzEntry {
    const char* name;  // also the corpus folder tests/fuzz/corpus/<name>
    FuzzEntry entry;
};

// One per layer, lowest first.
inline constexpr NamedFuzzEntry kFuzzEntries[] = {
    {"midi_load", &FuzzMidiLoad},
    {"song_import", &FuzzSongImport},
    {"score_build", &FuzzScoreBuild},
    {"screen_pages", &FuzzScreenPages},
    {"print_pdf", &FuzzPrintPdf},
};

inline FuzzEntry FindFuzzEntry(const char* name) {
    for (const NamedFuzzEntry& e : kFuzzEntries)
        if (std::strcmp(e.name, name) == 0) return e.entry;
    return nullptr;
}

#endif
