// A damaged file opens with what was read before the damage, says so, and keeps a sound tempo;
// one with no note left is refused as damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/support/demo_song.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The demo song: header to byte 14, the conductor track to 86 (its tempo event at 60 to 66),
// the melody to 347 (its name at 94, its first note at 124, the second note's lyric at 133),
// the piano to 452.
Bytes Demo() { return testsupport::BuildDemoSong(); }

Bytes CutTo(size_t size) {
    Bytes bytes = Demo();
    bytes.resize(size);
    return bytes;
}

struct Loaded {
    int result = 0;
    int error = 0;
    std::string errorText;
    int damaged = 0;
    int tracksRead = 0;
    int tracksNamed = 0;
    int measures = 0;
};

class DamagedSongTest : public StartedEngineTest {
protected:
    std::string Write(const Bytes& bytes, const std::string& name) {
        const std::string path = testing::TempDir() + "/" + name + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, bytes));
        return path;
    }
    Loaded Load(const std::string& path) {
        Loaded loaded;
        loaded.result = NX_SetMidiFile(U16(path).c_str(), 3, false, -1);
        loaded.error = NX_GetLoadError();
        loaded.errorText = NX_GetLoadErrorText();
        loaded.damaged = NX_GetLoadDamage(&loaded.tracksRead, &loaded.tracksNamed);
        if (loaded.result == 1) NX_GetScorePartInfos(&loaded.measures);
        return loaded;
    }
};

struct CutCase {
    const char* name;
    size_t size;
    int result;              // 1 opens, 0 refused
    const char* errorText;   // of a refusal
    int tracksRead;          // of an opened song
};

TEST_F(DamagedSongTest, ACutFileOpensWithWhatItHoldsOrIsRefusedAsDamaged) {
    const size_t whole = Demo().size();
    const CutCase cases[] = {
        {"inside the header chunk", 10, 0, "damaged header chunk", 0},
        {"inside the first track's header", 18, 0, "damaged chunk (track 1)", 0},
        {"inside the tempo event", 62, 0, "damaged chunk (track 1)", 0},
        {"inside the second track's header", 89, 0, "damaged chunk (track 2)", 0},
        {"inside the melody's name", 100, 0, "damaged chunk (track 2)", 0},
        {"inside a lyric after the first note", 137, 1, "", 2},
        {"inside the melody, 226 bytes", 226, 1, "", 2},
        {"the piano track missing", 347, 1, "", 2},
        {"inside the piano's header", 350, 1, "", 2},
        {"inside a piano chord", 400, 1, "", 3},
        {"inside the last end of track", whole - 1, 1, "", 3},
    };
    for (const CutCase& c : cases) {
        const Loaded loaded = Load(Write(CutTo(c.size), "cut"));
        EXPECT_EQ(loaded.result, c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(loaded.error, NX_LOAD_DAMAGED_CHUNK) << c.name;
            EXPECT_EQ(loaded.errorText, c.errorText) << c.name;
            continue;
        }
        EXPECT_EQ(loaded.error, NX_LOAD_OK) << c.name;
        EXPECT_EQ(loaded.damaged, 1) << c.name;
        EXPECT_EQ(loaded.tracksRead, c.tracksRead) << c.name;
        EXPECT_EQ(loaded.tracksNamed, 3) << c.name;
        EXPECT_GT(loaded.measures, 0) << c.name;
        // The song's own tempo, 120 beats a minute: a quarter of 480 ticks lasts 500 ms.
        EXPECT_EQ(NX_ConvertClockToTime(480), 500) << c.name;
    }
}

TEST_F(DamagedSongTest, AWholeFileIsNotDamagedAndAFailedLoadForgetsTheDamage) {
    ASSERT_EQ(Load(Write(CutTo(226), "cut")).damaged, 1);
    const Loaded whole = Load(Write(Demo(), "whole"));
    EXPECT_EQ(whole.result, 1);
    EXPECT_EQ(whole.damaged, 0);
    EXPECT_EQ(whole.tracksRead, 3);
    ASSERT_EQ(Load(Write(CutTo(226), "cut")).damaged, 1);
    const Loaded missing = Load(testing::TempDir() + "/no_such_song.mid");
    EXPECT_EQ(missing.damaged, 0);
}

// The copy the player takes: whole chunks, its header naming the tracks read; it reads again
// as the same song, undamaged.
TEST_F(DamagedSongTest, TheReadCopyIsAWholeFileOfWhatWasRead) {
    const Loaded cut = Load(Write(CutTo(226), "cut"));
    ASSERT_EQ(cut.result, 1);
    const std::string copy = testing::TempDir() + "/read_copy.mid";
    ASSERT_TRUE(NX_WriteReadSong(U16(copy).c_str()));
    const Loaded again = Load(copy);
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.damaged, 0);
    EXPECT_EQ(again.tracksRead, 2);
    EXPECT_EQ(again.tracksNamed, 2);
    EXPECT_EQ(again.measures, cut.measures);
    EXPECT_FALSE(NX_WriteReadSong(nullptr));
}

// A tempo of 0 cannot be played at: the song goes at 120 beats a minute.
TEST_F(DamagedSongTest, ATempoOfZeroIsTakenAs120) {
    Bytes bytes = Demo();
    ASSERT_EQ(bytes[64], 0x07);  // 00 FF 51 03 07 A1 20 from byte 60
    bytes[64] = bytes[65] = bytes[66] = 0;
    const Loaded loaded = Load(Write(bytes, "tempo_zero"));
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.damaged, 0);
    EXPECT_EQ(NX_ConvertClockToTime(480), 500);
}

TEST_F(DamagedSongTest, AFolderIsToldAsAFolder) {
    const Loaded loaded = Load(testing::TempDir());
    EXPECT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.error, NX_LOAD_FOLDER);
    EXPECT_EQ(loaded.errorText, "a folder, not a file");
}

}  // namespace
