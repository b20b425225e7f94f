/*
 * Places notes on a small song's track, calls ArrangeNotation once and reads back what it left on
 * the notes, their lines and the track. The fixture tests use hand-picked keys whose accidentals,
 * octave sign, ties, frets and stems are known. The random test feeds forty seeded songs through
 * the same call and checks rules that hold for every outcome, not exact values. Notes, flags, clef
 * and staff settings must be in place before ArrangeNotation, since the results are read straight
 * after it.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "score/note_spelling.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

// Member order matters: track is taken from staff and build from track, so staff has to be
// declared first.
class PlacementPipelineTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }

    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};

    // Goes from the line to its first note through the note index, in voice 0 only. Nothing checks
    // i, so callers assert the size of noteLines[0] first.
    const CKScoreNote* NoteOfLine(int i) const { return track.GetNote(track.noteLines[0][i]->GetNoteIndex(0)); }
};

TEST_F(PlacementPipelineTest, PlacementStagesRunInThePipeline) {
    build.Note(0, 61, 120);    // C sharp
    build.Note(120, 60, 120);  // C: a natural
    build.Note(240, 86, 120);  // D at position 15: an octave sign
    build.Note(360, 72, 120);
    build.Note(480, 64, 720);  // held over the half bar: tied pieces
    build.Note(1200, 65, 240);
    track.ArrangeNotation();
    // Six notes give at least six lines; a tied note adds more, so the count is a lower bound.
    ASSERT_GE(track.noteLines[0].size(), 6u);
    EXPECT_EQ(NoteOfLine(0)->accidental, kAccidentalSharp);
    EXPECT_EQ(NoteOfLine(1)->accidental, kAccidentalNatural);
    EXPECT_EQ(track.noteLines[0][2]->octaveShift, -1);
    // An octave is seven staff positions, so the D at 15 is drawn at 15 - 7 = 8 under its sign.
    EXPECT_EQ(NoteOfLine(2)->position, 8);
    EXPECT_EQ(track.rangeTop, 12);
    EXPECT_EQ(track.heightPreset, 2);
    int chains = 0;
    for (const auto& line : track.noteLines[0]) {
        if (!(line->flags & CKScoreNoteLine::kTieStart)) continue;
        ++chains;
        EXPECT_GE(line->tieCount, 2);
        // The first piece of a chain points to itself, which is how the other pieces can name
        // their chain.
        EXPECT_EQ(line->tieIndex, line->index);
    }
    EXPECT_EQ(chains, 1);
}

// The staff range ends at -1, but tablature takes no octave sign: the low E keeps its string.
TEST_F(PlacementPipelineTest, GuitarTabTrackGetsFrets) {
    track.flags = CKBaseTrack::kGuitarTab;
    staff->guitarTabFret = 1;
    build.Note(0, 52, 480);
    build.Note(480, 72, 480);
    track.ArrangeNotation();
    EXPECT_EQ(track.GetNote(0)->tabString, 6);
    EXPECT_EQ(track.GetNote(0)->tabFret, 0);
    // Fret 1 for key 72 puts the open second string at 71, just as fret 0 puts the open sixth at
    // 52.
    EXPECT_EQ(track.GetNote(1)->tabString, 2);
    EXPECT_EQ(track.GetNote(1)->tabFret, 1);
}

// In a bass clef the stems follow the placed heads: a low A points up from its own position,
// the C above the staff points down.
TEST_F(PlacementPipelineTest, BassClefStemsFollowThePlacedHeads) {
    track.flags = CKBaseTrack::kFixedBass;
    track.clef = 4;
    build.Note(0, 45, 480);
    build.Note(480, 60, 480);
    track.ArrangeNotation();
    ASSERT_GE(track.noteLines[0].size(), 2u);
    const struct {
        int position;
        uint16_t stem;
    } expected[] = {{3, 1}, {12, 2}};
    // A line with a single head has its stem top and bottom at that head's position. From the A
    // (45) to the C (60) is nine staff steps, hence 3 and 12.
    for (int i = 0; i < 2; ++i) {
        const CKScoreNoteLine& line = *track.noteLines[0][i];
        EXPECT_EQ(NoteOfLine(i)->position, expected[i].position) << i;
        EXPECT_EQ(line.stemDir, expected[i].stem) << i;
        EXPECT_EQ(static_cast<int16_t>(line.stemTop), expected[i].position) << i;
        EXPECT_EQ(static_cast<int16_t>(line.stemBottom), expected[i].position) << i;
    }
}

}  // namespace

namespace {

constexpr int kMarkupCodes[] = {0x12, 0x13, 0x2A, 0x2B, 0x2C, 0x2D, 0x3D, 0x3E, 0x4C, 0x4D, 0x4E,
                                0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x75, 0x65, 0x6A, 0x78, 0x79};
// Each random track gets exactly one of these, assigned rather than combined.
constexpr uint32_t kTrackFlags[] = {0x10000, CKBaseTrack::kFixedTreble, CKBaseTrack::kFixedBass,
                                    CKBaseTrack::kLowBass, CKBaseTrack::kDrumKit, CKBaseTrack::kGuitarTab,
                                    CKBaseTrack::kUkuleleTab};

TEST(PlacementRandomTracks, StagesKeepTheirInvariants) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Plain modulo on mt19937 gives the same numbers with every standard library, so a traced
        // seed rebuilds its song. An added or moved pick changes everything drawn after it.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        testsupport::SmallSongOptions options;
        options.measures = 6;
        options.numerator = 2 + pick(5);
        auto staff = testsupport::MakeSmallSong(options);
        staff->show8va = pick(2);
        staff->guitarTabFret = pick(12);
        staff->ukuleleTabFret = pick(9);
        CKScoreTrack& track = *testsupport::FirstTrack(*staff);
        track.flags = kTrackFlags[pick(static_cast<int>(std::size(kTrackFlags)))];
        track.clef = 1 + 3 * pick(2);
        // Key signatures run from -7 to 7.
        for (auto& part : track.parts) part->keySig = static_cast<int16_t>(pick(15) - 7);
        testsupport::NoteLineBuilder build(track);
        const int end = track.parts.back()->startTick + track.parts.back()->length;
        int tick = 0;
        while (tick < end) {
            // Durations are multiples of 15, from 15 to 360 ticks.
            const int duration = 15 * (1 + pick(24));
            for (int chord = 1 + pick(3); chord > 0; --chord) {
                const int index = build.Note(tick, 20 + pick(90), duration, track.parts[0]->keySig);
                track.GetNote(index)->velocity = static_cast<uint8_t>(pick(10) == 0 ? 127 : 80);
            }
            if (pick(5) == 0) track.AddMarkupEvent(tick, 0, 2, kMarkupCodes[pick(static_cast<int>(std::size(kMarkupCodes)))]);
            // One step in four moves on by half the duration, so the next notes overlap these. The
            // shortest step is 15 / 2 = 7 ticks, which leaves the grid of 15 but still ends the
            // loop.
            tick += pick(4) == 0 ? duration / 2 : duration;
        }
        track.ArrangeNotation();
        for (int v = 0; v < 2; ++v) {
            for (const auto& line : track.noteLines[v]) {
                // Checked one way only: a line with these bits needs a shift, but a shift without
                // them passes.
                if (line->flags & 0x70) {
                    EXPECT_NE(line->octaveShift, 0);
                }
                if (line->flags & CKScoreNoteLine::kTied) {
                    EXPECT_GE(line->tieCount, 1);
                }
                if (line->tieCount > 0) {
                    // An assertion, because the next line indexes with tieIndex; a failure here
                    // also ends the remaining seeds.
                    ASSERT_LT(line->tieIndex, track.noteLines[v].size());
                    EXPECT_TRUE(track.noteLines[v][line->tieIndex]->flags & CKScoreNoteLine::kTieStart);
                }
                for (int k : {0, 1, 2}) EXPECT_TRUE(line->beamLevels[k] == 0 || line->beamLevels[k] == 1);
            }
        }
        for (const auto& note : track.notes) {
            const int sign = note->accidental;
            EXPECT_TRUE(sign == 0 || sign == 1 || sign == 2 || sign == 4 || sign == 8 || sign == 16) << sign;
            // Notes with a negative fret are left out of the string check.
            if (track.IsTabTrack() && note->tabFret >= 0) {
                EXPECT_GE(note->tabString, 1);
            }
        }
        EXPECT_GE(track.rangeTop, 11);
        EXPECT_LE(track.rangeTop, 17);
        EXPECT_GE(track.rangeBottom, -5);
        EXPECT_LE(track.rangeBottom, 0);
    }
}

}  // namespace
