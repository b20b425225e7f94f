// Notes grouped into note lines: a note that sounds nothing takes no head in a chord.
#include <gtest/gtest.h>

#include <vector>

#include "score/score_note.h"
#include "score/score_note_line.h"
#include "tests/support/song_fixture.h"

namespace {

constexpr int C4 = 60, E4 = 64, G4 = 67;

struct Note {
    int tick;
    int duration;
    int key;
};

class NoteLineGroupingTest : public ::testing::Test {
protected:
    CKScoreTrack* Song(const std::vector<Note>& notes) {
        testsupport::SmallSongOptions options;
        options.measures = 2;
        staff_ = testsupport::MakeSmallSong(options);
        CKScoreTrack* track = testsupport::FirstTrack(*staff_);
        for (const Note& n : notes) {
            auto* note = new CKScoreNote;
            note->tick = n.tick;
            note->duration = n.duration;
            note->key = static_cast<uint8_t>(n.key);
            note->velocity = 100;
            note->stemDir = 1;
            track->InsertNote(note);
        }
        return track;
    }

    // The keys of each line of the first voice.
    static std::vector<std::vector<int>> Lines(const CKBaseTrack& track) {
        std::vector<std::vector<int>> out;
        for (const auto& line : track.noteLines[0]) {
            out.emplace_back();
            for (int e = 0; e < line->GetNoteCount(); ++e) out.back().push_back(track.GetNote(line->GetNoteIndex(e))->key);
        }
        return out;
    }

    std::unique_ptr<CKMidiStaff> staff_;
};

// A note of no length struck among a chord's notes gets a line of its own, and the chord's
// later note still joins the chord; the notation keeps no value for that line.
TEST_F(NoteLineGroupingTest, ANoteOfNoLengthIsNoHeadOfTheChord) {
    CKScoreTrack* track = Song({{0, 480, C4}, {1, 0, E4}, {2, 478, G4}, {480, 480, C4}});
    track->GroupNoteLines();
    EXPECT_EQ(Lines(*track), (std::vector<std::vector<int>>{{C4, G4}, {E4}, {C4}}));

    track->ArrangeNotation();
    const std::vector<std::vector<int>> arranged = Lines(*track);
    ASSERT_FALSE(arranged.empty());
    EXPECT_EQ(arranged.front(), (std::vector<int>{C4, G4}));
    for (const auto& keys : arranged)
        for (int key : keys) EXPECT_NE(key, E4);
}

}  // namespace
