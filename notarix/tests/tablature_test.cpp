/*
 * Checks the string and fret that guitar and ukulele tablature give to notes. Each test sets the
 * instrument in the track's flags and the starting fret on the staff, builds note lines, then runs
 * the assign pass and reads the results back from the notes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

class TablatureTest : public ::testing::Test {
protected:
    // Declaration order matters: track refers into the song staff owns, and build works on track.
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};
};

struct FretCase {
    const char* name;
    uint32_t instrument;  // kGuitarTab or kUkuleleTab
    // Lowest fret to play from. At 1, key 72 is string 2 fret 1 (71 + 1); at 5 it moves to string
    // 3 fret 5 (67 + 5).
    int option;
    int key;
    int keySig;
    int string;
    // -1 when the key is below every open string, as 51 is under the guitar's 52; a string is
    // still expected.
    int fret;
};

constexpr uint32_t kGuitar = CKBaseTrack::kGuitarTab;
constexpr uint32_t kUkulele = CKBaseTrack::kUkuleleTab;

TEST_F(TablatureTest, StringsAndFrets) {
    const FretCase cases[] = {
        {"guitar: open low E", kGuitar, 1, 52, 0, 6, 0},
        {"guitar: E-flat lies below the lowest string", kGuitar, 1, 51, 0, 5, -1},
        {"guitar: C above middle C", kGuitar, 1, 72, 0, 2, 1},
        {"guitar: C above middle C from fret 5", kGuitar, 5, 72, 0, 3, 5},
        {"guitar: F sharp", kGuitar, 1, 66, 0, 4, 4},
        {"guitar: B flat", kGuitar, 1, 70, -1, 3, 3},
        {"guitar: F sharp in G major carries no sign", kGuitar, 1, 66, 1, 4, 4},
        {"guitar: high C", kGuitar, 1, 96, 0, 1, 20},
        {"ukulele: open A", kUkulele, 0, 69, 0, 1, 0},
        {"ukulele: below the C string", kUkulele, 0, 59, 0, 3, -1},
        {"ukulele: middle C", kUkulele, 0, 60, 0, 3, 0},
        {"ukulele: G moves to the re-entrant string", kUkulele, 0, 67, 0, 4, 0},
        {"ukulele: high C", kUkulele, 0, 84, 0, 1, 15},
        {"ukulele: E from fret 2", kUkulele, 2, 64, 0, 3, 4},
    };
    for (const FretCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool guitar = c.instrument == kGuitar;
        track.flags = c.instrument;
        // The cases share one track, so it is emptied to make note 0 the one built below.
        track.ClearNoteLines();
        track.ClearNotes();
        (guitar ? staff->guitarTabFret : staff->ukuleleTabFret) = c.option;
        build.NoteLine(0, 0, c.key, 480, 6, c.keySig);
        if (guitar) track.AssignGuitarTabFrets();
        else track.AssignUkuleleTabFrets();
        const CKScoreNote* note = track.GetNote(0);
        EXPECT_EQ(note->tabString, c.string);
        EXPECT_EQ(note->tabFret, c.fret);
        if (!guitar) continue;
        EXPECT_EQ(note->tabHandPosition, c.option);
        if (c.fret >= 0) {
            // Strings lie two positions apart: string 6 at 0, string 1 at 10.
            EXPECT_EQ(note->position, (6 - c.string) * 2);
        }
    }
}

TEST_F(TablatureTest, RecomputingStartsFromTheSavedPositions) {
    track.flags = CKBaseTrack::kGuitarTab;
    staff->guitarTabFret = 1;
    build.NoteLine(0, 0, 72, 480);
    track.AssignGuitarTabFrets();
    // The staff position from before the pass is kept, since string 2 itself lies at (6 - 2) * 2 =
    // 8.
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
    // A marker: computed afresh, key 74 on string 2 would give 74 - 71 = 3, so a surviving 7 shows
    // the fret was left alone.
    track.GetNote(1)->tabFret = 7;
    track.AssignGuitarTabFrets();
    EXPECT_EQ(track.GetNote(0)->tabFret, 1);
    EXPECT_EQ(track.GetNote(1)->tabFret, 7);
    EXPECT_EQ(track.GetNote(1)->position, 8);
}

}  // namespace
