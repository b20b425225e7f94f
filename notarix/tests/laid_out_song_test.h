// A small generated song laid out on one 1262 x 695 screen, with a record list over its
// notation font, for the tests that draw parts of a measure.
#ifndef NOTARIX_TESTS_LAID_OUT_SONG_TEST_H
#define NOTARIX_TESTS_LAID_OUT_SONG_TEST_H

#include <gtest/gtest.h>

#include <memory>

#include "engine/relayout.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"

class LaidOutSongTest : public ::testing::Test {
protected:
    // A 4/4 song of the measures at 120 ticks per quarter; track is its first track.
    void MakeSong(int measures) {
        testsupport::SmallSongOptions options;
        options.measures = measures;
        staff = testsupport::MakeSmallSong(options);
        scope.Use(*staff);
        track = testsupport::FirstTrack(*staff);
    }

    // Shows every track, lays the song out on one page, gives the track the line space and
    // readies the list; half is half the notation font's height.
    void LayOutSong(int lineSpace) {
        testsupport::ShowAll(*staff);
        ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
        track->flags = CKBaseTrack::kInitialFlags;
        track->lineSpace = lineSpace;
        layout = &staff->layout;
        list.font = &layout->fonts[0];
        scope.Use(list);
        half = static_cast<int>(layout->fonts[0].Font()->height / 2.0 + 0.5);
    }

    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
    StaffLayout* layout = nullptr;
    NoteItemList list;
    int half = 0;
};

#endif
