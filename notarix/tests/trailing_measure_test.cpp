// A track whose notes end bars before another's lays out beside it: the measures it does not
// reach are spaced by the other tracks.
#include <gtest/gtest.h>

#include <string>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "engine_track_named.h"
#include "layout/midi_staff.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kDivision = 192;

// "Upper" plays two bars; "Lower" plays four and lets its last note ring a few ticks into a fifth.
std::string UnevenEnds() {
    SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& upper = b.Track().Name("Upper");
    for (int i = 0; i < 8; ++i) upper.NoteOn(0, 0, 72 + i % 5, 90).NoteOff(kDivision, 0, 72 + i % 5);
    auto& lower = b.Track().Name("Lower");
    for (int i = 0; i < 15; ++i) lower.NoteOn(0, 1, 48 + i % 5, 90).NoteOff(kDivision, 1, 48 + i % 5);
    lower.NoteOn(0, 1, 43, 90).NoteOff(kDivision + 16, 1, 43);
    return b.WriteTempFile("uneven_ends");
}

class TrailingMeasureTest : public MeasuredEngineTest {};

TEST_F(TrailingMeasureTest, ATrackThatEndsEarlyStillLaysOutWithTheLongerOne) {
    ASSERT_EQ(NX_SetMidiFile(U16(UnevenEnds()).c_str(), 3, false, -1), 1);
    const int both[] = {EngineTrackNamed("Upper"), EngineTrackNamed("Lower")};
    ASSERT_GE(both[0], 0);
    ASSERT_GE(both[1], 0);
    ASSERT_EQ(NX_SetVisibleTracks(both, nullptr, 2), 2);
    NX_ResizeStaff(1262, 695);
    const StaffLayout& layout = notarix::Engine()->Staff()->layout;
    EXPECT_EQ(layout.visiblePartCount, 5);
    EXPECT_GE(layout.systemCount, 1);
    int x = 0, y = 0;
    NX_UpdateTime(0, &x, &y);
    EXPECT_GT(NX_GetScorePage(), 0);
}

}  // namespace
