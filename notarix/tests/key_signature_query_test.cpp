// The key signature the top staff shows at a time, as the program names the key it plays in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

struct KeyAt {
    int timeMs;
    int shift;
    int key;
    int minor;
};

// Eight 4/4 measures at 120 beats a minute (2 s each): G major, from measure 5 E minor, from
// measure 7 B flat major.
std::string WriteKeyChanges() {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Keys").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, 1, false)
        .KeySignature(4 * 1920, 1, true).KeySignature(2 * 1920, -2, false);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 32; ++i) melody.NoteOn(0, 0, 67, 100).NoteOff(480, 0, 67);
    return b.WriteTempFile("key_signature_query");
}

class KeySignatureQueryTest : public MeasuredEngineTest {};

// Each case's key signature at its time, after its key shift.
void ExpectKeys(const std::vector<KeyAt>& cases) {
    for (const KeyAt& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeMs) + " ms, shift " + std::to_string(c.shift));
        NX_SetTransposeTone(c.shift);
        int key = -99;
        int minor = -1;
        ASSERT_TRUE(NX_GetKeySignatureAt(c.timeMs, &key, &minor));
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(minor, c.minor);
    }
}

TEST_F(KeySignatureQueryTest, TheMeasureAtTheTimeNamesItsKeySignatureTransposed) {
    ASSERT_EQ(NX_SetMidiFile(U16(WriteKeyChanges()).c_str(), 3, false, -1), 1);
    const std::vector<KeyAt> cases = {
        {0, 0, 1, 0},      {7999, 0, 1, 0},   {8000, 0, 1, 1},  {12500, 0, -2, 0}, {99999, 0, -2, 0},
        {0, 2, 3, 0},      {9000, 2, 3, 1},   {12500, 2, 0, 0}, {0, -2, -1, 0},
    };
    ExpectKeys(cases);
}

// A file without a key signature is read in C major, as its staff shows no signature.
TEST_F(KeySignatureQueryTest, NoKeySignatureReadsAsCMajor) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Plain").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 8; ++i) melody.NoteOn(0, 0, 60 + i, 100).NoteOff(480, 0, 60 + i);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("no_key_signature")).c_str(), 3, false, -1), 1);
    ExpectKeys({KeyAt{0, 0, 0, 0}, KeyAt{1000, 2, 2, 0}, KeyAt{0, -1, 5, 0}});
}

TEST_F(KeySignatureQueryTest, NoSongNoKey) {
    int key = 5;
    EXPECT_FALSE(NX_GetKeySignatureAt(0, &key, nullptr));
    EXPECT_EQ(key, 5);
}

}  // namespace
