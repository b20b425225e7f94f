// Replays the fuzz corpus through every fuzz entry: the shared inputs in corpus/ and each
// target's own in corpus/<target>/.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "notarix.h"
#include "tests/fuzz/fuzz_entries.h"
#include "tests/fuzz/fuzz_work_bound.h"
#include "tests/support/smf_builder.h"

// Test names and failures show the target's name.
void PrintTo(const NamedFuzzEntry& target, std::ostream* out) { *out << target.name; }

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The engine starts once for the whole run, as in a fuzz process.
class Engine : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(NX_Init(), 0) << "the notation font beside the library"; }
    void TearDown() override { NX_Terminate(); }
};
const ::testing::Environment* const kEngine = ::testing::AddGlobalTestEnvironment(new Engine);

class FuzzCorpus : public ::testing::TestWithParam<NamedFuzzEntry> {};

TEST_P(FuzzCorpus, EveryInputRunsWithoutFault) {
    std::vector<fs::path> files = FilesIn(FUZZ_CORPUS_DIR);
    const std::vector<fs::path> own = FilesIn(fs::path(FUZZ_CORPUS_DIR) / GetParam().name);
    files.insert(files.end(), own.begin(), own.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = ReadBytes(file);
        EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kFuzzEntries),
                         [](const ::testing::TestParamInfo<NamedFuzzEntry>& info) { return std::string(info.param.name); });

TEST(FuzzCorpusInterface, EveryInputLoadsThroughTheCInterface) {
    const std::vector<fs::path> files = FilesIn(FUZZ_CORPUS_DIR);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = ReadBytes(file);
        EXPECT_EQ(FuzzEngineInterface(bytes.data(), bytes.size()), 0);
    }
}

// Four tracks of one note a thousand measures long: a hundred-odd bytes past the bound. The
// demo song, a real one, lies inside.
TEST(FuzzWorkBound, TinyFilesOfLongSongsLiePastItRealSongsInside) {
    testsupport::SmfBuilder b;
    b.Division(96);
    for (int t = 0; t < 4; ++t) b.Track().NoteOn(0, t, 60, 90).NoteOff(96 * 4000, t, 60);
    const std::vector<uint8_t> tiny = b.Build();
    ASSERT_LT(tiny.size(), 150u);
    // 4,000 quarters and the one the note-off begins, in each track.
    EXPECT_EQ(FuzzSongWork(tiny.data(), tiny.size()), 4 * 4001);
    EXPECT_FALSE(WithinFuzzWork(tiny.data(), tiny.size()));

    const std::vector<uint8_t> demo = ReadBytes(fs::path(FUZZ_CORPUS_DIR) / "demo.mid");
    ASSERT_FALSE(demo.empty());
    EXPECT_TRUE(WithinFuzzWork(demo.data(), demo.size()));
}

}  // namespace
