/*
 * Checks the rules by which a score track picks note heads, stem directions and stem ends, finds
 * colliding lines and shared beats, thins hymn chords and measures pitch ranges. The fixture
 * builds a two-measure song, and the tests add chord lines to its first track, set fields by hand
 * where a rule depends on them, and call the track's methods directly. Table tests that reuse one
 * track clear its lines between cases, so that each chord is judged alone. Throughout, stem
 * direction 1 is up and 2 is down, and staff positions count scale steps from middle C at 0, which
 * puts the middle line, B4, at 6.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "layout/glyph_index.h"
#include "score/notation_units.h"
#include "tests/support/fixture_index.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddChordLine;

class HeadsStemsTest : public ::testing::Test {
protected:
    void SetUp() override { Make(4, 4); }

    // Replaces the whole song. Pointers to the earlier track, its lines and its notes are dead
    // afterwards, so a test that changes the meter must add its lines after this call.
    void Make(int numerator, int denominator) {
        testsupport::SmallSongOptions options;
        options.numerator = numerator;
        options.denominator = denominator;
        options.measures = 2;
        staff = testsupport::MakeSmallSong(options);
        track = testsupport::FirstTrack(*staff);
    }

    // A line holds indexes into the track's note list rather than the notes themselves, so the
    // keys are looked up there and come back in the line's own order.
    std::vector<int> Keys(const CKScoreNoteLine* line) const {
        std::vector<int> keys;
        for (int e = 0; e < line->GetNoteCount(); ++e) keys.push_back(track->notes[line->GetNoteIndex(e)]->key);
        return keys;
    }

    std::unique_ptr<CKMidiStaff> staff;
    // Points into the song held by staff and is set again whenever that song is replaced.
    CKScoreTrack* track = nullptr;
};

TEST_F(HeadsStemsTest, HeadSlotsByDrumHead) {
    struct Case {
        int drumHead;
        int velocity;
        int row;
        int column;
    };
    // Velocity matters only for some heads: head 4 changes slot between 39 and 40, and head 6 is
    // in the soft slot at 10, but head 3 keeps the ordinary slot 6, 0 even at 10.
    const Case cases[] = {
        {4, 39, 12, 7}, {4, 40, 6, 0}, {6, 10, 12, 7}, {6, 100, 6, 0}, {13, 100, 0, 7}, {15, 100, 0, 7},
        {16, 100, 3, 7}, {17, 100, 3, 7}, {18, 100, 4, 7}, {19, 100, 6, 7}, {20, 100, 2, 7}, {21, 100, 2, 7},
        {22, 100, 7, 7}, {23, 100, 9, 7}, {0, 100, 6, 0}, {3, 10, 6, 0},
    };
    testsupport::FixtureIndex index;
    const std::vector<unsigned char> bytes = testsupport::FixtureIndexBytes(index);
    std::u16string face;
    // The glyph index has to be read before the loop, because the expected codes for the heads are
    // those of the fixture's index.
    ASSERT_TRUE(ReadGlyphIndexBytes(bytes.data(), bytes.size(), &face, nullptr));
    CKScoreNoteLine* line = AddChordLine(*track, 0, 0, 120, {38}, 6);
    CKScoreNote* note = track->notes[line->GetNoteIndex(0)].get();
    for (const Case& c : cases) {
        note->drumHead = c.drumHead;
        note->velocity = static_cast<uint8_t>(c.velocity);
        // Starting from -1, which no case expects, makes a slot that was never written fail the
        // comparison.
        int row = -1;
        int column = -1;
        track->GetNoteHeadSlot(line, note, &row, &column);
        EXPECT_EQ(row, c.row) << "head " << c.drumHead << " velocity " << c.velocity;
        EXPECT_EQ(column, c.column) << "head " << c.drumHead << " velocity " << c.velocity;
        EXPECT_EQ(track->GetNoteHeadGlyph(line, note), testsupport::FixtureCode(1, c.row, c.column));
    }
}

TEST_F(HeadsStemsTest, SpecialHeads) {
    CKScoreNoteLine* line = AddChordLine(*track, 0, 0, 120, {42}, 6);
    CKScoreNote* note = track->notes[line->GetNoteIndex(0)].get();
    note->drumHead = 13;
    EXPECT_TRUE(track->HasSpecialHeadNote(line));
    // Head 18 depends on the stem: it counts as special with the stem down but not with it up.
    // Head 3 is then tried with the stem still down.
    note->drumHead = 18;
    line->stemDir2 = 1;
    EXPECT_FALSE(track->HasSpecialHeadNote(line));
    line->stemDir2 = 2;
    EXPECT_TRUE(track->HasSpecialHeadNote(line));
    note->drumHead = 3;
    EXPECT_TRUE(track->HasSpecialHeadNote(line));
    note->drumHead = 0;
    EXPECT_FALSE(track->HasSpecialHeadNote(line));
}

TEST_F(HeadsStemsTest, DrumLayoutNotesKeepTheirStems) {
    track->flags |= CKBaseTrack::kDrumKit;
    // Only the second part gets layout 8. The line at tick 480 lies in it and keeps the up stem
    // set below, while the same key at tick 0 is decided anew and turns down.
    track->parts[1]->staffLayout = 8;
    for (int tick : {0, 480}) {
        CKScoreNoteLine* line = AddChordLine(*track, 0, tick, 120, {77});
        CKScoreNote* note = track->notes[line->GetNoteIndex(0)].get();
        note->stemDir = 1;
        track->UpdateNoteLineStem(line, 0);
        EXPECT_EQ(note->stemDir, tick == 0 ? 2 : 1) << tick;
        EXPECT_EQ(line->stemDir2, tick == 0 ? 2 : 1) << tick;
    }
}

TEST_F(HeadsStemsTest, StemsFollowTheNotes) {
    struct Case {
        std::initializer_list<int> keys;
        int direction;
        int top;
        int bottom;
    };
    // Keys become positions first: C5 and E5 are 7 and 9, C3 is -7. The top and bottom expected
    // here are the positions of the highest and lowest notes.
    const Case cases[] = {
        {{72, 76}, 2, 9, 7},
        {{60, 64}, 1, 2, 0},
        {{64, 79}, 2, 11, 2},   // one each way: the top is nearer its bound
        {{48, 72}, 1, 7, -7},   // one each way: the bottom is nearer its bound
    };
    for (const Case& c : cases) {
        track->ClearNoteLines();
        const CKScoreNoteLine* line = AddChordLine(*track, 0, 0, 120, c.keys);
        EXPECT_EQ(line->stemDir2, c.direction) << line->stemTop;
        EXPECT_EQ(line->stemDir, c.direction);
        EXPECT_EQ(static_cast<int16_t>(line->stemTop), c.top);
        // The cast reads the stored value as a signed 16-bit number, so that a note below middle C
        // compares as -7.
        EXPECT_EQ(static_cast<int16_t>(line->stemBottom), c.bottom);
    }
    const CKScoreNoteLine* line = AddChordLine(*track, 0, 120, 120, {72, 76});
    // The direction must reach each note of the chord, not only the line.
    for (int e = 0; e < 2; ++e) EXPECT_EQ(track->notes[line->GetNoteIndex(e)]->stemDir, 2);
}

// A chord stems away from its note farthest from the middle line, however many notes lie on
// each side and whatever bounds the track's height preset gives. Notes equally far: up when
// more notes lie below the middle line, else down, the same under every preset.
TEST_F(HeadsStemsTest, AChordFollowsItsFarthestNote) {
    struct Bounds {
        int top;
        int bottom;
    };
    // The height bounds vary while the expected directions don't. F4 and C5 lie at 3 and 7; with
    // bounds 12 and -5 the top is nearer its bound (5 steps against 8), yet the stem goes up,
    // because F4 is three steps from the middle line and C5 only one.
    const Bounds presets[] = {{11, 0}, {12, -1}, {14, -1}, {12, -3}, {14, -3}, {12, -5}, {14, -5}, {17, -3}, {17, -5}};
    struct Case {
        std::initializer_list<int> keys;
        int direction;
    };
    const Case cases[] = {
        {{69, 74}, 2},          // A4 one below, D5 two above
        {{65, 72}, 1},          // F4 three below, C5 one above
        {{69, 71}, 1},          // A4 one below, B4 on the line
        {{60, 64, 74, 77}, 1},  // C4 six below, F5 four above
        {{64, 67, 74, 79}, 2},  // E4 four below, G5 five above
        {{65, 71, 74}, 1},      // F4 three below, B4 on the line, D5 two above: two of three count down
        {{71, 74, 77}, 2},      // B4 on the line, D5 and F5 above
        {{67, 74}, 2},          // G4 and D5 two each way, one note each side
        {{67, 69, 74}, 1},      // G4 and D5 two each way, two notes below
        {{67, 72, 74}, 2},      // G4 and D5 two each way, two notes above
        {{67, 71, 74}, 2},      // G4 and D5 two each way, one each side and one on the line
        {{71}, 2},              // B4 alone on the line
    };
    for (const Bounds& bounds : presets) {
        for (const Case& c : cases) {
            track->ClearNoteLines();
            // The bounds are set before the chord is added, since adding it already decides the
            // stem.
            track->rangeTop = bounds.top;
            track->rangeBottom = bounds.bottom;
            const CKScoreNoteLine* line = AddChordLine(*track, 0, 0, 120, c.keys);
            EXPECT_EQ(line->stemDir2, c.direction)
                << "positions " << static_cast<int16_t>(line->stemBottom) << ".." << static_cast<int16_t>(line->stemTop)
                << ", bounds " << bounds.bottom << ".." << bounds.top;
        }
    }
}

TEST_F(HeadsStemsTest, PatternSixLinesDecideFromTheirNotes) {
    CKScoreNoteLine* line = AddChordLine(*track, 0, 0, 80, {64, 79});
    line->tupletPattern = 6;
    // The stored direction is set against what the notes give. Pattern 6 ignores it and decides
    // down, so the stem end is the low note at 2; with pattern 0 the stored up holds and the end
    // is the high note at 11.
    line->stemDir2 = 1;
    EXPECT_EQ(track->GetNoteLineStemDirection(line), 2);
    EXPECT_EQ(track->GetNoteLineStemEnd(line, 1), 2);
    line->tupletPattern = 0;
    EXPECT_EQ(track->GetNoteLineStemDirection(line), 1);
    EXPECT_EQ(track->GetNoteLineStemEnd(line, 1), 11);
}

TEST_F(HeadsStemsTest, LinkedLinesCompareTheVoices) {
    CKScoreNoteLine* upper = AddChordLine(*track, 0, 0, 120, {72});
    CKScoreNoteLine* lower = AddChordLine(*track, 1, 0, 120, {74});
    upper->crossIndex = 0;
    lower->crossIndex = 0;
    EXPECT_EQ(track->CompareVoiceHeight(upper, 0), 2);
    EXPECT_EQ(track->CompareVoiceHeight(lower, 1), 1);
    track->UpdateNoteLineStem(upper, 0);
    EXPECT_EQ(upper->stemDir2, 2);
    // In this hymn setting the voice decides instead of the pitch: the first voice stems up and
    // the second down, although their notes are crossed.
    staff->hymnOn = 1;
    staff->hymnKind = 1;
    track->UpdateNoteLineStem(upper, 0);
    track->UpdateNoteLineStem(lower, 1);
    EXPECT_EQ(upper->stemDir2, 1);
    EXPECT_EQ(lower->stemDir2, 2);
}

TEST_F(HeadsStemsTest, Collisions) {
    struct Case {
        int keyA;
        int codeA;
        int keyB;
        int codeB;
        int collide;
    };
    // The same key collides or not depending on the two codes, and 9 against 6 collides in either
    // order. With code 6 on both sides, a second apart (C5 and D5) collides but a third (C5 and
    // E5) doesn't.
    const Case cases[] = {
        {72, 11, 72, 11, 1}, {72, 6, 72, 6, 0}, {72, 9, 72, 6, 1}, {72, 6, 72, 9, 1},
        {72, 9, 72, 10, 0},  {72, 6, 74, 6, 1}, {72, 6, 76, 6, 0}, {72, 12, 72, 3, 1},
    };
    for (const Case& c : cases) {
        track->ClearNoteLines();
        const CKScoreNoteLine* a = AddChordLine(*track, 0, 0, 120, {c.keyA}, c.codeA);
        const CKScoreNoteLine* b = AddChordLine(*track, 1, 0, 120, {c.keyB}, c.codeB);
        EXPECT_EQ(track->LinesCollide(a, b), c.collide) << c.keyA << "/" << c.codeA << " " << c.keyB << "/" << c.codeB;
    }
}

TEST_F(HeadsStemsTest, SameBeatPerMeter) {
    struct Case {
        int numerator;
        int tickA;
        int tickB;
        int same;
    };
    // In 4/4 two quarters of 120 ticks share a beat, so 0 and 120 belong together but 120 and 240
    // don't. In 3/4 each quarter stands alone, and 360 and 480 are parted by the bar line.
    const Case cases[] = {
        {3, 0, 120, 0}, {4, 0, 120, 1}, {4, 120, 240, 0}, {4, 240, 360, 1}, {2, 0, 120, 1},
        {4, 0, 60, 1},  {3, 120, 180, 1}, {4, 360, 480, 0},
    };
    for (const Case& c : cases) {
        Make(c.numerator, 4);
        const CKScoreNoteLine* a = AddChordLine(*track, 0, c.tickA, 60, {60});
        const CKScoreNoteLine* b = AddChordLine(*track, 0, c.tickB, 60, {60});
        EXPECT_EQ(track->InSameBeat(a, b), c.same) << c.numerator << "/4 " << c.tickA << " " << c.tickB;
    }
}

TEST_F(HeadsStemsTest, HymnChordsThinOut) {
    staff->hymnOn = 1;
    staff->hymnKind = 1;
    track->voice |= 0x08;
    CKScoreNoteLine* chord = AddChordLine(*track, 0, 0, 480, {48, 55, 64, 72});
    AddChordLine(*track, 1, 0, 480, {36, 43, 48});
    // Only the outer notes of the first voice's chord remain, 48 and 72; the second voice's three
    // notes are left alone.
    EXPECT_EQ(track->ReduceHymnChords(), 1);
    EXPECT_EQ(Keys(chord), (std::vector<int>{48, 72}));
    EXPECT_EQ(track->noteLines[1][0]->GetNoteCount(), 3);

    staff->hymnVoice = 1;
    track->voice |= 0x10;
    track->KeepOneHymnVoice();
    // The second call must find nothing more to remove: the top note stays rather than the line
    // being emptied.
    track->KeepOneHymnVoice();
    EXPECT_EQ(Keys(chord), (std::vector<int>{72}));
}

TEST_F(HeadsStemsTest, HymnStagesSkipOtherTracks) {
    staff->hymnOn = 1;
    staff->hymnKind = 1;
    staff->hymnVoice = 1;
    struct Case {
        uint32_t flags;
        uint32_t voice;
    };
    const Case cases[] = {{CKBaseTrack::kDrumKit, 0x08}, {CKBaseTrack::kGuitarTab, 0x10}, {0, 0}};
    for (const Case& c : cases) {
        track->ClearNoteLines();
        // The flags are built from the initial ones each time, so the drum flag of the first case
        // doesn't carry over into the next.
        track->flags = CKBaseTrack::kInitialFlags | c.flags;
        track->voice = c.voice;
        const CKScoreNoteLine* chord = AddChordLine(*track, 0, 0, 480, {48, 55, 64});
        track->ReduceHymnChords();
        // The last case has no flag that bars the stage, only an empty voice field, so it checks
        // the chord reduction alone.
        if (c.flags != 0) track->KeepOneHymnVoice();
        EXPECT_EQ(chord->GetNoteCount(), 3) << std::hex << c.flags;
    }
}

TEST_F(HeadsStemsTest, PitchRanges) {
    AddChordLine(*track, 0, 0, 120, {60, 67});
    AddChordLine(*track, 0, 120, 120, {55, 72});
    int low = 0;
    int high = 0;
    int lowAt = -1;
    int highAt = -1;
    track->GetNoteLinePitchRange(track->noteLines[0][1].get(), &low, &high, &lowAt, &highAt);
    // G3 lies three steps below middle C. The two indexes name entries within the line, not notes
    // of the track.
    EXPECT_EQ(low, -3);
    EXPECT_EQ(high, 7);
    EXPECT_EQ(lowAt, 0);
    EXPECT_EQ(highAt, 1);
    track->GetNoteLinesPitchRange(0, 0, 2, &low, &high);
    EXPECT_EQ(low, -3);
    EXPECT_EQ(high, 7);
    track->GetNoteLinesPitchRange(1, 0, 2, &low, &high);
    // The second voice has no lines, so the range comes back inverted, with low above high; a
    // caller has to tell this from a real range.
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, -100);
}

TEST_F(HeadsStemsTest, GraceNoteRange) {
    struct Grace {
        int position;
        int octave;
        int step;
    };
    for (const Grace& g : {Grace{1, 0, 1}, Grace{6, 1, 2}, Grace{3, 0, 3}, Grace{-2, 0, 5}}) {
        auto* grace = new CKGraceNote;
        // The list's size before each insertion serves as the tick, which gives 0 to 3 and keeps
        // the notes in table order.
        grace->tick = static_cast<int>(track->graceNotes.size());
        grace->position = static_cast<int16_t>(g.position);
        grace->octave = static_cast<int8_t>(g.octave);
        grace->step = static_cast<uint8_t>(g.step);
        track->InsertGraceNote(grace);
    }
    int low = 0;
    int high = 0;
    // The end index is exclusive: the fourth note, at -2, doesn't lower the result.
    track->GetGraceNoteRange(0, 3, &low, &high, false);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 6);
    track->GetGraceNoteRange(0, 3, &low, &high, true);
    // With the last argument true the height follows octave and step rather than the stored
    // position: the second note gives 7 * 1 + 2 = 9 instead of 6.
    EXPECT_EQ(high, 9);
    // An end past the four notes is accepted, and the last one now counts.
    track->GetGraceNoteRange(1, 9, &low, &high, false);
    EXPECT_EQ(low, -2);
}

TEST_F(HeadsStemsTest, BeamSlopeStaysFlatUntilTheLayoutGivesPositions) {
    AddChordLine(*track, 0, 0, 60, {60}, 3);
    AddChordLine(*track, 0, 60, 60, {64}, 3);
    float slope = 0;
    float offset = 0;
    // No layout has run on these lines, and 1 is the answer expected in that state, even with a
    // null first argument.
    EXPECT_EQ(track->ComputeBeamSlope(nullptr, track->parts[0].get(), 0, 0, 2, &slope, &offset, false), 1);
}

}  // namespace
