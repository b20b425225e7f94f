/*
 * Checks which accidental signs a track's notes carry once ResolveAccidentals has walked them. A
 * test places notes through the line builder, adjusts signs, flags, clef or marks by hand, then
 * calls Resolve and compares the signs or positions left on the notes. Edits have to precede
 * Resolve, because the resolver reads the note lines as they stand at that moment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "layout/midi_staff.h"
#include "score/note_spelling.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

class AccidentalsTest : public ::testing::Test {
protected:
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    // Refers into the song owned by staff and is handed on to build. Members are initialised in
    // order of declaration, so these three must keep their order.
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};

    // Writes the key to the parts only. Melody passes its own keySig to the builder, so a test in
    // a key has to give the same value to both.
    void SetKey(int keySig) {
        for (auto& part : track.parts) part->keySig = static_cast<int16_t>(keySig);
    }
    // One quarter-note line per key from the bar's start.
    void Melody(int bar, const std::vector<int>& keys, int keySig) {
        // A bar is 480 ticks, so four quarters of 120 fill it and a fifth key would land in the
        // next bar.
        int tick = bar * 480;
        for (int key : keys) {
            build.NoteLine(0, tick, key, 120, 6, keySig);
            tick += 120;
        }
    }
    std::vector<int> Signs() const {
        std::vector<int> out;
        for (const auto& note : track.notes) out.push_back(note->accidental);
        return out;
    }
    // Indexing comes after the test has placed its lines, so that the resolver finds them. It can
    // run again on the same track, as the tab test does.
    void Resolve() {
        build.IndexByPart();
        track.ResolveAccidentals();
    }
};

constexpr int n = kAccidentalNatural;
constexpr int s = kAccidentalSharp;
constexpr int b = kAccidentalFlat;
constexpr int x = kAccidentalDoubleSharp;
constexpr int bb = kAccidentalDoubleFlat;

// The C sharp makes the first C need a natural, the second C needs nothing more, and the C of bar
// 1 starts afresh without a sign.
TEST_F(AccidentalsTest, NaturalCancelsASharpUntilTheBarLine) {
    Melody(0, {61, 60, 60}, 0);
    Melody(1, {60}, 0);
    Resolve();
    EXPECT_EQ(Signs(), (std::vector<int>{s, n, 0, 0}));
}

struct KeyReturnCase {
    const char* name;
    int keySig;
    int position;
    int firstSign;   // spelled sign of the first note
    int secondKey;   // in the key, no spelled sign
    int expected;
};

TEST_F(AccidentalsTest, TheKeysSignReturnsAfterANaturalOrADoubleSign) {
    const KeyReturnCase cases[] = {
        {"G major, F natural then F", 1, 3, n, 66, s},
        {"D major, F double sharp then F", 2, 3, x, 66, s},
        {"B-flat major, B double flat then B", -2, 6, bb, 70, b},
        {"E-flat major, E natural then E", -3, 2, n, 63, b},
    };
    for (const KeyReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        SetKey(c.keySig);
        // Both notes are made from the second key, so they share a staff position. The first then
        // gets its sign by hand, which keeps the case independent of how the builder would spell
        // it.
        Melody(0, {c.secondKey, c.secondKey}, c.keySig);
        track.GetNote(0)->accidental = static_cast<uint8_t>(c.firstSign);
        ASSERT_EQ(track.GetNote(0)->position, c.position);
        ASSERT_EQ(track.GetNote(1)->accidental, 0);
        Resolve();
        EXPECT_EQ(track.GetNote(1)->accidental, c.expected);
    }
}

TEST_F(AccidentalsTest, InKeyTestIgnoresTheOctave) {
    for (int key : {54, 66, 78}) {  // F sharp at positions -4, 3 and 10
        SCOPED_TRACE(key);
        track.ClearNoteLines();
        track.ClearNotes();
        SetKey(1);
        Melody(0, {key - 1, key}, 1);
        Resolve();
        EXPECT_EQ(Signs(), (std::vector<int>{n, s}));
    }
}

// The memory of signs is shared by the voices and follows time: the C at tick 240 needs a natural
// because of a sharp in the other voice.
TEST_F(AccidentalsTest, SecondVoiceFollowsTheFirstVoicesSignInTime) {
    build.NoteLine(0, 0, 61, 480);    // C sharp, voice 1
    build.NoteLine(1, 240, 60, 240);  // C, voice 2, later in the bar
    Resolve();
    EXPECT_EQ(track.GetNote(1)->accidental, n);
}

// The tied C gets no sign and does not cancel the sharp either, so the natural falls to the third
// note.
TEST_F(AccidentalsTest, TiedContinuationsNeitherReadNorWrite) {
    Melody(0, {61, 60, 60}, 0);
    track.noteLines[0][1]->flags = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieEnd;
    Resolve();
    EXPECT_EQ(Signs(), (std::vector<int>{s, 0, n}));
}

TEST_F(AccidentalsTest, GraceNotesComeFirst) {
    const int index = build.Note(0, 60, 480);
    auto* grace = new CKGraceNote;
    grace->position = 0;
    grace->accidental = s;
    track.InsertGraceNote(grace);
    ScoreMark mark;
    mark.flagsA = 0x400000;
    track.GetNote(index)->mark = &mark;
    track.GetNote(index)->firstGrace = 0;
    track.GetNote(index)->graceCount = 1;
    build.Line(0, 0, 480, {index});
    Resolve();
    EXPECT_EQ(track.GetNote(index)->accidental, n);
    // The mark is a local of this test, so the note must drop its pointer before the mark goes out
    // of scope.
    track.GetNote(index)->mark = nullptr;
}

TEST_F(AccidentalsTest, PinnedVelocityIsSkipped) {
    Melody(0, {61, 60}, 0);
    track.GetNote(1)->velocity = 127;
    Resolve();
    EXPECT_EQ(Signs(), (std::vector<int>{s, 0}));
}

TEST_F(AccidentalsTest, TabTracksAndUnmarkedPartsAreLeftAlone) {
    Melody(0, {61, 60}, 0);
    Melody(1, {61, 60}, 0);
    track.parts[1]->noAccidentals = 1;
    Resolve();
    EXPECT_EQ(Signs(), (std::vector<int>{s, n, s, 0}));
    // Clears the natural left by the first pass and unmarks the part, so that only the tab flag
    // can keep these notes without a sign in the second pass.
    track.notes[1]->accidental = 0;
    track.flags = CKBaseTrack::kGuitarTab;
    track.parts[1]->noAccidentals = 0;
    Resolve();
    EXPECT_EQ(Signs(), (std::vector<int>{s, 0, s, 0}));
}

TEST_F(AccidentalsTest, LowBassClefUsesTheBassOffset) {
    track.clef = 5;
    SetKey(1);
    Melody(0, {41, 42}, 1);  // F natural, then F sharp from the key
    // An octave is 7 positions and 19 is two octaves and 5 steps, so the notes count as F only if
    // the resolver allows for the clef.
    for (auto& note : track.notes) note->position = static_cast<int16_t>(note->position + 19);
    Resolve();
    EXPECT_EQ(Signs(), (std::vector<int>{n, s}));
}

TEST_F(AccidentalsTest, HighPositionsKeepTheirOwnMemory) {
    Melody(0, {97, 95}, 0);  // C sharp 8 at position 21, then B 7 at 20
    Resolve();
    EXPECT_EQ(Signs(), (std::vector<int>{s, 0}));
}

// The C sharp moves from position 0 to 1 as a D flat before the next note is judged, which is why
// the D on that position then needs a natural.
TEST_F(AccidentalsTest, EnharmonicMarkSwapsASharpForTheFlatAbove) {
    Melody(0, {61, 62}, 0);  // C sharp, D
    track.AddMarkupEvent(0, 0, 2, 0x75);
    Resolve();
    EXPECT_EQ(track.GetNote(0)->position, 1);
    EXPECT_EQ(track.GetNote(0)->accidental, b);
    EXPECT_EQ(track.GetNote(1)->accidental, n) << "the D now follows a D flat";
}

TEST_F(AccidentalsTest, MarksSharingANoteSwapOnce) {
    Melody(0, {61}, 0);
    track.AddMark(0, 0, 0, 0, 0, 0x80);
    track.AddMark(0, 0, 0, 0, 0, 0x80);  // as when a second mark's flags are merged into the first
    Resolve();
    EXPECT_EQ(track.GetNote(0)->position, 1);
    EXPECT_EQ(track.GetNote(0)->accidental, b);
}

TEST_F(AccidentalsTest, LineFlagMarkSetsMarkFlag) {
    Melody(0, {60, 62}, 0);
    track.AddMarkupEvent(120, 0, 2, 0x54);
    Resolve();
    EXPECT_EQ(track.noteLines[0][0]->markFlag, 0);
    EXPECT_EQ(track.noteLines[0][1]->markFlag, 1);
}

}  // namespace
