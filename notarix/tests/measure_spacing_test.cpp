#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::AddLines;
using testsupport::FirstTrack;
using testsupport::LineShape;
using testsupport::MakeSmallSong;

constexpr uint32_t kNotes = CKScoreNoteLine::kNotes;
constexpr uint32_t kMeasureRest = CKScoreNoteLine::kMeasureRest | CKScoreNoteLine::kRest;

class MeasureSpacingTest : public ::testing::Test {
protected:
    std::unique_ptr<CKMidiStaff> Song(int numerator, int denominator, int mode) {
        testsupport::SmallSongOptions options;
        options.numerator = numerator;
        options.denominator = denominator;
        auto staff = MakeSmallSong(options);
        staff->layout.systemWidth = 1055;
        staff->layout.systemIndent = 55;
        staff->layout.currentSize = 10;
        staff->layout.spacingMode = mode;
        staff->partLen->spacingMode = mode;
        return staff;
    }
    testsupport::LayoutTestScope scope;
};

TEST_F(MeasureSpacingTest, WholeRestFactorFollowsTheMeter) {
    const struct {
        int numerator, denominator;
        double factor;
    } cases[] = {{3, 4, 3.0}, {6, 8, 3.0}, {2, 2, 4.0}};
    for (const auto& c : cases) {
        auto staff = Song(c.numerator, c.denominator, SpacingLinear);
        CKScoreTrack* track = FirstTrack(*staff);
        const int length = track->parts[0]->length;
        AddLines(*track, 0, 0, {{0, length, 11, kMeasureRest}});
        testsupport::ShowAll(*staff);
        MeasureWidthInfo info;
        ASSERT_EQ(staff->partLen->ComputeDensity(0, -1, &info), 1);
        EXPECT_EQ(info.shortest, length);
        const int head = track->GetNoteLineHeadWidth(nullptr, track->GetNoteLine(0, 0), nullptr);
        ASSERT_GT(head, 0);
        EXPECT_DOUBLE_EQ(info.density * length / (2.0 * head), c.factor) << c.numerator << "/" << c.denominator;
    }
}

TEST_F(MeasureSpacingTest, DensityNeedsAShortestLine) {
    auto staff = Song(4, 4, SpacingLinear);
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    EXPECT_EQ(staff->partLen->ComputeDensity(0, -1, &info), 0);
}

TEST_F(MeasureSpacingTest, CompressedSpanGrowsWithThePointThreePower) {
    auto staff = Song(4, 4, SpacingCompressed);
    CKScoreNoteLine line;
    line.duration = 480;
    const float span = staff->partLen->NoteLineSpan(&line, 120, 120);
    EXPECT_NEAR(span, 120 * std::pow(4.0, 0.3), 0.01);
    EXPECT_NEAR(span, 181.9, 0.05);
    EXPECT_FLOAT_EQ(line.span, span);
    staff->partLen->spacingMode = SpacingLinear;
    EXPECT_FLOAT_EQ(staff->partLen->NoteLineSpan(&line, 120, 120), 480.0f);
}

TEST_F(MeasureSpacingTest, EqualModeSharesTheUsableWidth) {
    auto staff = Song(4, 4, SpacingEqual);
    staff->layout.equalMeasuresPerLine = 4;
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 120}, {120, 360}});
    MeasureWidthInfo info;
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    EXPECT_EQ(info.width, 1000 / 4);
    EXPECT_EQ(info.leadIn, 0);
    staff->layout.equalMeasuresPerLine = 0;
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    EXPECT_EQ(info.width, 1000);
}

TEST_F(MeasureSpacingTest, TextAlignmentRoundTrips) {
    auto staff = Song(4, 4, SpacingLinear);
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 1, 30, 10), 90);
    EXPECT_EQ(staff->partLen->HeadXFromTextX(90, 1, 30, 10), 100);
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 2, 30, 10), 80);
    EXPECT_EQ(staff->partLen->HeadXFromTextX(80, 2, 30, 10), 100);
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 0, 30, 10), 100);
    staff->partLen->spacingMode = SpacingEqual;
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 1, 30, 10), 100);
}

TEST_F(MeasureSpacingTest, CommonStepIsTheGreatestCommonDivisor) {
    auto staff = Song(4, 4, SpacingCompressed);
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 480}, {480, 240}, {720, 160}});
    testsupport::ShowAll(*staff);
    EXPECT_EQ(staff->partLen->CommonStep(0, -1), 80);
    AddLines(*track, 1, 0, {{0, 7}, {7, 473}});
    EXPECT_EQ(staff->partLen->CommonStep(1, -1), 1);
}

TEST_F(MeasureSpacingTest, TwoVoicesShareXAtCommonTicks) {
    auto staff = Song(4, 4, SpacingCompressed);
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 60, 3}, {60, 60, 3}, {120, 360, 8}});
    AddLines(*track, 0, 1, {{0, 240, 6}, {240, 240, 6}});
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    ASSERT_EQ(staff->partLen->ComputeMeasureWidth(0, -1, &info), 1);
    auto spanSum = [&](int voice, int upTo) {
        float sum = 0;
        for (const auto& line : track->noteLines[voice])
            if (line->tick + line->duration <= upTo) sum += line->span;
        return sum;
    };
    EXPECT_NEAR(spanSum(0, 480), spanSum(1, 480), 2.0);
    const CKScorePart* part = track->parts[0].get();
    EXPECT_FLOAT_EQ(part->naturalWidth, spanSum(0, 480));

    SegmentList segments;
    ASSERT_EQ(staff->partLen->BuildSegments(0, &segments), 1);
    staff->partLen->segmentLists.clear();
    staff->partLen->segmentLists.push_back(std::make_unique<SegmentList>(std::move(segments)));
    const float atHalf = staff->partLen->TickToX(part, 240, track);
    EXPECT_NEAR(atHalf, spanSum(1, 240), 2.0);
}

TEST_F(MeasureSpacingTest, XToTickInvertsTickToX) {
    for (int mode : {SpacingLinear, SpacingCompressed, SpacingEqual}) {
        auto staff = Song(4, 4, mode);
        CKScoreTrack* track = FirstTrack(*staff);
        AddLines(*track, 1, 0, {{0, 120}, {120, 120}, {240, 240}});
        testsupport::ShowAll(*staff);
        CKScorePart* part = track->parts[1].get();
        for (auto& line : track->noteLines[0]) staff->partLen->NoteLineSpan(line.get(), 120, 120);
        part->naturalWidth = staff->partLen->NaturalWidth(track, part, 0);
        part->x = 300;
        part->leadIn = 12;
        part->extraLeadIn = 4;
        part->width = 400;
        const int content = part->GetContentWidth();
        for (int offset : {0, 60, 120, 200, 300, 479}) {
            const float natural = staff->partLen->TickToX(part, part->startTick + offset, track);
            const int x = static_cast<int>(std::lround(part->x + part->leadIn + natural * content / part->naturalWidth));
            EXPECT_NEAR(staff->partLen->XToTick(x, part, track), offset, 2) << "mode " << mode << " tick " << offset;
        }
    }
}

TEST_F(MeasureSpacingTest, LyricOnTheFirstNotePushesTheLeadIn) {
    auto staff = Song(4, 4, SpacingLinear);
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 240}, {240, 240}});
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    ASSERT_EQ(staff->partLen->ComputeDensity(0, -1, &info), 1);
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    EXPECT_EQ(info.leadIn, 0);
    EXPECT_GT(info.width, 0);
}

TEST_F(MeasureSpacingTest, NumberNamesNeedTheirRoom) {
    auto staff = Song(4, 4, SpacingLinear);
    staff->layout.noteNameMode = 3;
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 240}, {240, 240}});
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    ASSERT_EQ(staff->partLen->ComputeDensity(0, -1, &info), 1);
    info.density = 0.001;
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    // Each quarter line gets the room of the widest name, which sets the density.
    const int room = std::max(MeasureInFontSlot(staff->layout, kFontSlotNoteName, "9#"),
                              MeasureInFontSlot(staff->layout, kFontSlotNoteName, "\xEC\x8F\xA0#"));
    ASSERT_GT(room, 0);
    EXPECT_DOUBLE_EQ(info.density * 240, room);
}

}  // namespace
