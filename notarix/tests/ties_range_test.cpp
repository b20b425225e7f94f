/*
 * Checks values that a score track works out for its own layout: tie chains, the height preset
 * chosen from the note positions, the sizes belonging to a preset, and whether a voice holds
 * nothing but rests. Each test fills the first track of a small song through a builder, calls one
 * track method and reads the result from the track's fields. The view settings are attached to the
 * staff and can change the sizes of a preset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

class TiesRangeTest : public ::testing::Test {
protected:
    void SetUp() override { staff->UseViewSettings(&view); }

    notarix::ViewSettings view;
    // The staff must stay declared before track and build, because track refers into it and build
    // is initialised from track.
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};

    // Overwrites the position after the note is built, so the range tests do not depend on how
    // pitch 60 maps to a position.
    void NotesAt(int position, int count) {
        for (int i = 0; i < count; ++i) {
            const int index = build.Note(0, 60, 120);
            track.GetNote(index)->position = static_cast<int16_t>(position);
        }
    }
};

TEST_F(TiesRangeTest, TieChainsShareStartAndLength) {
    using L = CKScoreNoteLine;
    const uint32_t chain[] = {0, L::kTied | L::kTieStart, L::kTied | L::kTieMiddle, L::kTied | L::kTieEnd,
                              L::kTied | L::kTieStart, L::kTied | L::kTieEnd, 0};
    int tick = 0;
    for (uint32_t flags : chain) {
        build.NoteLine(0, tick, 60, 120)->flags = flags;
        tick += 120;
    }
    build.IndexByPart();
    track.LinkTies();
    std::vector<int> index, count;
    for (const auto& line : track.noteLines[0]) {
        index.push_back(line->tieIndex);
        count.push_back(line->tieCount);
    }
    EXPECT_EQ(count, (std::vector<int>{0, 3, 3, 3, 2, 2, 0}));
    EXPECT_EQ(index, (std::vector<int>{0, 1, 1, 1, 4, 4, 0}));
}

// One note on each position from 0 to 11 gives preset 2, with a range from 12 down to -1.
TEST_F(TiesRangeTest, MelodyOnTheStaffChoosesRowTwo) {
    for (int p = 0; p <= 11; ++p) NotesAt(p, 1);
    track.ComputePositionRange();
    EXPECT_EQ(track.heightPreset, 2);
    EXPECT_EQ(track.rangeTop, 12);
    EXPECT_EQ(track.rangeBottom, -1);
    EXPECT_EQ(track.rangeCountTop, 5);
    EXPECT_EQ(track.rangeCountBottom, 5);
}

struct RangeCase {
    const char* name;
    std::vector<std::pair<int, int>> counts;  // position, notes
    int preset;
};

// Six notes at position 16 lead to preset 8, but with five there the choice falls to 2, so a few
// stray high notes do not enlarge the staff. Notes far below are counted as well: six at -6 give
// preset 6.
TEST_F(TiesRangeTest, CountsAboveTheStaffPickTheRow) {
    const RangeCase cases[] = {
        {"six notes at 16 derive 15", {{16, 6}, {5, 10}}, 8},
        {"five at 16 fall to the next used position", {{16, 5}, {13, 5}, {5, 10}}, 2},
        {"six below the staff", {{-6, 6}, {5, 10}}, 6},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNotes();
        // Drops the text size left by the row before, as the notes are dropped above, so that each
        // row starts afresh.
        track.textSize = 0;
        for (const auto& [position, count] : c.counts) NotesAt(position, count);
        track.ComputePositionRange();
        EXPECT_EQ(track.heightPreset, c.preset);
    }
}

// The same preset gives different sizes with and without lyrics. With them the text is 13 and the
// staff height 11. Without them they are 12 and 13, and the lyric factor falls to 0.
TEST_F(TiesRangeTest, HeightPresetValues) {
    track.printLyrics = 1;
    track.ApplyHeightPreset(5, true);
    EXPECT_EQ(track.textSize, 13);
    EXPECT_EQ(track.staffHeight, 11);
    EXPECT_EQ(track.topFactor, 4);
    EXPECT_EQ(track.lyricFactor, 2);
    EXPECT_FLOAT_EQ(track.minYFactor, 2.0f);
    EXPECT_EQ(track.rangeTop, 14);
    EXPECT_EQ(track.rangeBottom, -3);

    track.printLyrics = 0;
    track.ApplyHeightPreset(5, true);
    EXPECT_EQ(track.textSize, 12);
    EXPECT_EQ(track.staffHeight, 13);
    EXPECT_EQ(track.lyricFactor, 0);

    track.ApplyHeightPreset(0, false);  // keeps the preset whose height fits the text size
    EXPECT_EQ(track.heightPreset, 5);

    // With courseFit[0] off, the lyric sizes go from 13 and 11 to 12 and 10, while the range from
    // 14 to -3 is unaffected.
    view.courseFit[0] = false;
    track.printLyrics = 1;
    track.ApplyHeightPreset(0, true);
    EXPECT_EQ(track.textSize, 12);
    EXPECT_EQ(track.staffHeight, 10);
    EXPECT_EQ(track.rangeTop, 14);
    EXPECT_EQ(track.rangeBottom, -3);
}

// Preset 3 is applied to three kinds of track, and the kind decides the sizes. The flags are
// assigned and not added, so just one kind is set at a time. The tuplet and lyric settings are
// changed along with them and belong to the expected numbers.
TEST_F(TiesRangeTest, DrumAndTabTracksOverrideTheHeights) {
    track.flags = CKBaseTrack::kDrumKit;
    track.hasTuplets = 1;
    track.ApplyHeightPreset(3, true);
    EXPECT_EQ(track.textSize, 15);
    EXPECT_EQ(track.staffHeight, 15);
    EXPECT_EQ(track.topFactor, 5);
    track.flags = CKBaseTrack::kGuitarTab;
    track.hasTuplets = 0;
    track.printLyrics = 1;
    track.ApplyHeightPreset(3, true);
    EXPECT_EQ(track.staffHeight, 13);
    EXPECT_EQ(track.textSize, 11);
    track.flags = CKBaseTrack::kUkuleleTab;
    track.printLyrics = 0;
    track.ApplyHeightPreset(3, true);
    EXPECT_EQ(track.staffHeight, 11);
    EXPECT_EQ(track.textSize, 11);
}

// The rest fills the first part and the note begins in the second, so only the first part answers
// 1. A null part answers 0 and does not count as resting.
TEST_F(TiesRangeTest, VoiceAllRests) {
    build.Rest(0, 0, 480);
    build.NoteLine(0, 480, 60, 480);
    build.IndexByPart();
    EXPECT_EQ(track.IsVoiceAllRests(track.parts[0].get(), 0), 1);
    EXPECT_EQ(track.IsVoiceAllRests(track.parts[1].get(), 0), 0);
    EXPECT_EQ(track.IsVoiceAllRests(nullptr, 0), 0);
}

}  // namespace
