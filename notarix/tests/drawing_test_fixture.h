// A laid-out six-measure song with note lines built per test, and a flat view of the records.
#ifndef NOTARIX_TESTS_DRAWING_TEST_FIXTURE_H
#define NOTARIX_TESTS_DRAWING_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/relayout.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "note_item_records.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"
#include "tests/support/note_line_builder.h"

namespace drawingtest {

using itemrecords::Rec;
using itemrecords::Records;

inline std::unique_ptr<CKMidiStaff> SixMeasureSong() {
    testsupport::SmallSongOptions options;
    options.measures = 6;
    return testsupport::MakeSmallSong(options);
}

// Builds its lines in the test, then lays the song out at 1262 x 695.
class DrawingTest : public ::testing::Test {
protected:
    DrawingTest() {
        scope.Use(*staff);
        scope.Use(list);
    }
    // Call this once the test has built its lines, because the indexes, shortest lines and rests
    // are all derived from them. Pointers such as layout and list.font are unset until it has run.
    void Layout() {
        // Measures after the last built line get a whole-measure rest.
        const auto& built = track->noteLines[0];
        // The end is fixed before the loop, so rests added there cannot move it. It looks at voice
        // 0 alone: if its last line starts at 360 and lasts 120, end is 480 and parts starting at
        // 480 or later get a rest. With no lines it is 0.
        const int end = built.empty() ? 0 : built.back()->tick + built.back()->duration;
        for (auto& part : track->parts)
            if (part->startTick >= end) builder.Rest(0, part->startTick, part->length, 11)->kind |= CKScoreNoteLine::kMeasureRest;
        builder.IndexByPart();
        for (auto& part : track->parts) {
            for (int voice = 0; voice < 2; ++voice) {
                const auto& lines = track->noteLines[voice];
                // An index into the whole track's voice list, not into the part, and -1 for a
                // voice without lines. The strict comparison keeps the earliest of equals:
                // durations 120, 60, 60 pick the second line.
                int shortest = -1;
                for (int i = part->firstLine[voice]; i < part->firstLine[voice] + part->lineCount[voice]; ++i)
                    if (shortest < 0 || lines[i]->duration < lines[shortest]->duration) shortest = i;
                part->shortestLine[voice] = static_cast<int16_t>(shortest);
                // The count follows the highest voice in use, so a part with lines in voice 1
                // alone still counts 2.
                if (part->lineCount[voice] > 0) part->voiceCount = std::max(part->voiceCount, voice + 1);
            }
        }
        testsupport::ShowAll(*staff);
        track->flags = CKBaseTrack::kInitialFlags;
        // A failed ASSERT returns from Layout at once, leaving layout null and the font and
        // glyphHalf unset.
        ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
        layout = &staff->layout;
        // Set after the relayout, so the test draws with 10 whatever the relayout left here.
        track->lineSpace = 10;
        list.font = &layout->fonts[kFontSlotNotation];
        const int h = layout->fonts[kFontSlotNotation].Font()->height;
        // Half the glyph height, rounded half up: 25 gives 13, 24 gives 12.
        glyphHalf = static_cast<int>(h / 2.0 + 0.5);
    }
    CKScorePart* Measure(int v) { return track->GetVisiblePart(v); }
    int LineX(int v, const CKScoreNoteLine* line) { return track->GetTickX(Measure(v), line->tick); }

    // The order of these members matters: track is taken from staff and builder from track, while
    // scope comes first so that it outlives the staff and list handed to it.
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff = SixMeasureSong();
    CKScoreTrack* track = testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder builder{*track};
    StaffLayout* layout = nullptr;
    NoteItemList list;
    int glyphHalf = 0;
};

}  // namespace drawingtest

#endif
