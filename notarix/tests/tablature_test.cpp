#include <gtest/gtest.h>

#include <memory>

#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

class TablatureTest : public ::testing::Test {
protected:
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};
};

struct FretCase {
    const char* name;
    int option;
    int key;
    int keySig;
    int string;
    int fret;
};

TEST_F(TablatureTest, GuitarStringsAndFrets) {
    const FretCase cases[] = {
        {"open low E", 1, 52, 0, 6, 0},
        {"E-flat lies below the lowest string", 1, 51, 0, 5, -1},
        {"C above middle C", 1, 72, 0, 2, 1},
        {"C above middle C from fret 5", 5, 72, 0, 3, 5},
        {"F sharp", 1, 66, 0, 4, 4},
        {"B flat", 1, 70, -1, 3, 3},
        {"F sharp in G major carries no sign", 1, 66, 1, 4, 4},
        {"high C", 1, 96, 0, 1, 20},
    };
    track.flags = CKBaseTrack::kGuitarTab;
    for (const FretCase& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        staff->guitarTabFret = c.option;
        build.NoteLine(0, 0, c.key, 480, 6, c.keySig);
        track.AssignGuitarTabFrets();
        const CKScoreNote* note = track.GetNote(0);
        EXPECT_EQ(note->tabString, c.string);
        EXPECT_EQ(note->tabFret, c.fret);
        EXPECT_EQ(note->tabHandPosition, c.option);
        if (c.fret >= 0) {
            EXPECT_EQ(note->position, (6 - c.string) * 2);
        }
    }
}

TEST_F(TablatureTest, UkuleleStringsAndFrets) {
    const FretCase cases[] = {
        {"open A", 0, 69, 0, 1, 0},
        {"below the C string", 0, 59, 0, 3, -1},
        {"middle C", 0, 60, 0, 3, 0},
        {"G moves to the re-entrant string", 0, 67, 0, 4, 0},
        {"high C", 0, 84, 0, 1, 15},
        {"E from fret 2", 2, 64, 0, 3, 4},
    };
    track.flags = CKBaseTrack::kUkuleleTab;
    for (const FretCase& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        staff->ukuleleTabFret = c.option;
        build.NoteLine(0, 0, c.key, 480, 6, c.keySig);
        track.AssignUkuleleTabFrets();
        EXPECT_EQ(track.GetNote(0)->tabString, c.string);
        EXPECT_EQ(track.GetNote(0)->tabFret, c.fret);
    }
}

TEST_F(TablatureTest, RecomputingStartsFromTheSavedPositions) {
    track.flags = CKBaseTrack::kGuitarTab;
    staff->guitarTabFret = 1;
    build.NoteLine(0, 0, 72, 480);
    track.AssignGuitarTabFrets();
    EXPECT_EQ(track.GetNote(0)->basePosition, 7);
    EXPECT_EQ(track.saveBasePositions, 0);
    staff->guitarTabFret = 5;
    track.AssignGuitarTabFrets();
    EXPECT_EQ(track.GetNote(0)->tabString, 3);
    EXPECT_EQ(track.GetNote(0)->tabFret, 5);
}

TEST_F(TablatureTest, TiedContinuationKeepsItsFret) {
    track.flags = CKBaseTrack::kGuitarTab;
    staff->guitarTabFret = 1;
    CKScoreNoteLine* start = build.NoteLine(0, 0, 72, 480);
    start->flags = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieStart;
    CKScoreNoteLine* continuation = build.NoteLine(0, 480, 74, 480);
    continuation->flags = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieEnd;
    track.GetNote(1)->tabFret = 7;
    track.AssignGuitarTabFrets();
    EXPECT_EQ(track.GetNote(0)->tabFret, 1);
    EXPECT_EQ(track.GetNote(1)->tabFret, 7);
    EXPECT_EQ(track.GetNote(1)->position, 8);
}

}  // namespace
