#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "score/note_spelling.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

class PlacementPipelineTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }

    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};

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
    ASSERT_GE(track.noteLines[0].size(), 6u);
    EXPECT_EQ(NoteOfLine(0)->accidental, kAccidentalSharp);
    EXPECT_EQ(NoteOfLine(1)->accidental, kAccidentalNatural);
    EXPECT_EQ(track.noteLines[0][2]->octaveShift, -1);
    EXPECT_EQ(NoteOfLine(2)->position, 8);
    EXPECT_EQ(track.rangeTop, 12);
    EXPECT_EQ(track.heightPreset, 2);
    int chains = 0;
    for (const auto& line : track.noteLines[0]) {
        if (!(line->flags & CKScoreNoteLine::kTieStart)) continue;
        ++chains;
        EXPECT_GE(line->tieCount, 2);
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
    ASSERT_EQ(track.noteLines[0].size(), 2u);
    EXPECT_EQ(NoteOfLine(0)->tabString, 6);
    EXPECT_EQ(NoteOfLine(0)->tabFret, 0);
    EXPECT_EQ(NoteOfLine(1)->tabString, 2);
    EXPECT_EQ(NoteOfLine(1)->tabFret, 1);
}

}  // namespace
