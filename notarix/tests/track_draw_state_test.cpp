/*
 * Checks two things kept between drawing calls: the count of passes played before a shown measure,
 * and the draw state a staff holds for its tracks. The counter tests build bare tracks by hand and
 * query one counter repeatedly, while the state tests reach their data through DrawStateOf.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "layout/midi_staff.h"
#include "layout/track_draw_state.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// A track whose shown measures play {1, 2 (explicit), 0 (explicit), 1, 1} passes.
std::unique_ptr<CKScoreTrack> RepeatTrack() {
    auto track = std::make_unique<CKScoreTrack>(nullptr);
    const int explicitCounts[] = {-1, 2, 0, -1, -1};
    for (int i = 0; i < 5; ++i) {
        auto part = std::make_unique<CKScorePart>();
        // An explicit 0 differs from no count: it means the measure never plays, while -1 leaves
        // the flag clear and the measure plays once.
        if (explicitCounts[i] >= 0) {
            part->barFlags |= CKScorePart::kExplicitRepeatCount;
            part->repeatCount = explicitCounts[i];
        }
        track->parts.push_back(std::move(part));
        track->visibleParts.push_back(i);
    }
    return track;
}

TEST(PlayedPartCounterTest, CountsPassesInAnyAskingOrder) {
    const auto track = RepeatTrack();
    struct Case {
        int index;
        int passes;
    };
    // Forward, backward (starts over), past the end (clamped) and before the start.
    const Case cases[] = {{0, 0}, {2, 3}, {3, 3}, {1, 1}, {5, 5}, {9, 5}, {4, 4}, {-3, 0}};
    PlayedPartCounter counter;
    for (const Case& c : cases) EXPECT_EQ(counter.PassesBefore(*track, c.index), c.passes) << c.index;
}

TEST(PlayedPartCounterTest, StartsOverWhenTheShownMeasuresChange) {
    const auto track = RepeatTrack();
    PlayedPartCounter counter;
    ASSERT_EQ(counter.PassesBefore(*track, 3), 3);
    track->visibleParts = {0, 3, 4};
    // Hidden measures between shown ones add nothing: 1 + 1 + 1 = 3.
    EXPECT_EQ(counter.PassesBefore(*track, 3), 3);
    EXPECT_EQ(counter.PassesBefore(*track, 1), 1);
}

TEST(PlayedPartCounterTest, MeasuresLeftOutBeforeTheFirstShownOneCountOnce) {
    const auto track = RepeatTrack();
    PlayedPartCounter counter;
    // A print without the first two measures: the first shown one is still the song's third.
    track->visibleParts = {2, 3, 4};
    // Both skipped measures count once, even the one with an explicit 2. Index 2 then adds 0 and
    // 1.
    EXPECT_EQ(counter.PassesBefore(*track, 0), 2);
    EXPECT_EQ(counter.PassesBefore(*track, 2), 3);
}

TEST(TrackDrawStateTest, StaffKeepsOneStatePerTrackUntilTheTracksGo) {
    CKMidiStaff staff;
    staff.tracks.push_back(std::make_unique<CKScoreTrack>(&staff));
    staff.tracks.push_back(std::make_unique<CKScoreTrack>(&staff));
    const CKScoreTrack& a = *staff.tracks[0];
    const CKScoreTrack& b = *staff.tracks[1];
    ASSERT_NE(DrawStateOf(a), nullptr);
    DrawStateOf(a)->lastChordEndX = 40;
    DrawStateOf(a)->accidentalMemory[3] = 2;
    EXPECT_EQ(DrawStateOf(a), DrawStateOf(a));
    EXPECT_EQ(DrawStateOf(b)->lastChordEndX, 0);
    EXPECT_EQ(DrawStateOf(b)->accidentalMemory[3], 0);

    // A new track may reuse a deleted one's address, so stale state has to go with the tracks.
    staff.DeleteTracks();
    staff.tracks.push_back(std::make_unique<CKScoreTrack>(&staff));
    EXPECT_EQ(DrawStateOf(*staff.tracks[0])->lastChordEndX, 0);
    EXPECT_EQ(DrawStateOf(*staff.tracks[0])->accidentalMemory[3], 0);
}

TEST(TrackDrawStateTest, TrackWithoutStaffHasNone) {
    const CKScoreTrack track(nullptr);
    EXPECT_EQ(DrawStateOf(track), nullptr);
}

}  // namespace
