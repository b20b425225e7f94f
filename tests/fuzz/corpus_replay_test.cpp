// Replays the fuzz corpus through the loader entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "notarix.h"
#include "tests/fuzz/engine_interface_entry.h"
#include "tests/fuzz/midi_load_entry.h"
#include "tests/fuzz/score_build_entry.h"
#include "tests/fuzz/song_import_entry.h"

namespace {

TEST(MidiFuzzCorpus, EveryInputLoadsWithoutFault) {
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(FuzzMidiLoad(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(FuzzSongImport(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(FuzzScoreBuild(bytes.data(), bytes.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}

TEST(MidiFuzzCorpus, EveryInputLoadsThroughTheCInterface) {
    ASSERT_EQ(NX_Init(), 0) << "the notation font beside the library";
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(FuzzEngineInterface(bytes.data(), bytes.size()), 0);
        ++replayed;
    }
    NX_Terminate();
    EXPECT_GT(replayed, 0u);
}

}  // namespace
