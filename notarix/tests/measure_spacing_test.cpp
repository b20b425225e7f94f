/*
 * Checks how horizontal note spacing in a measure is worked out, from the room each note line asks
 * for to the conversion between ticks and x. Tests build a one-off song, fill voices with lines
 * and syllables by hand, then call single stages of the staff's part-length object. Those stages
 * hand their results on through a MeasureWidthInfo (density, lead-in, width), through the span
 * kept in each note line, and through the segment lists that map ticks to x. Where a stage reads
 * such a value, the test runs the earlier stage first or plants a number that makes the outcome
 * predictable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/text_measure.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::AddLines;
using testsupport::FirstTrack;
using testsupport::LineShape;
using testsupport::MakeSmallSong;

constexpr uint32_t kNotes = CKScoreNoteLine::kNotes;
// A whole-measure rest carries both flags, so it counts as a rest as well as a measure rest.
constexpr uint32_t kMeasureRest = CKScoreNoteLine::kMeasureRest | CKScoreNoteLine::kRest;

// Builds songs with a fixed system geometry and a chosen spacing mode, and can make a line sung.
// Tests that loop over cases call Song once per case, so no spans, densities or lyrics carry over
// from one case to the next.
class MeasureSpacingTest : public ::testing::Test {
protected:
    // Puts a note with the syllable text on line k of voice 0.
    static void Sing(CKMidiStaff& staff, CKScoreTrack& track, int k, const char* text) {
        // The lyric store and its font are set up on the first call for a staff; later calls add
        // to the same store. The fixed font height gives the texts the width of 10 per letter that
        // the expected numbers below rely on.
        if (!staff.scoreData->lyrics) {
            staff.scoreData->lyrics = std::make_unique<CKMngLyric>(staff.scoreData.get());
            LOGFONTA font{};
            font.height = 20;
            std::strcpy(font.faceName, "Batang");
            staff.layout.fonts[kFontSlotLyric].SetLogFont(&font);
        }
        CKMngLyric& lyrics = *staff.scoreData->lyrics;
        // The index k counts through the voice across measures: with two lines in measure 0, k = 2
        // is the first line of measure 1.
        CKScoreNoteLine* line = track.GetNoteLine(k, 0);
        const LyricGroup* group = lyrics.FindGroup(track.lyricVerse);
        // Read before Add, so the current syllable count is the position of the syllable about to
        // be added: 0 when the verse has no group yet, 1 for the second call. Taking it after Add
        // would link the note one syllable too far.
        const int index = group == nullptr ? 0 : static_cast<int>(group->syllables.size());
        lyrics.Add(line->tick, track.lyricVerse, text, 0, 1);
        auto* note = new CKScoreNote;
        note->tick = line->tick;
        note->key = 60;
        note->duration = line->duration;
        note->SetPitch(0, 0, 0);
        track.InsertNote(note);
        // The note finds its syllable through this link and index, while hasLyric below marks the
        // line itself.
        note->lyricLink = 1;
        note->lyricIndex = index;
        // Uses the note's insertIndex, so it has to follow InsertNote.
        line->AddEntry(note->insertIndex, note->key, note->duration);
        line->hasLyric = 1;
    }
    std::unique_ptr<CKMidiStaff> Song(int numerator, int denominator, int mode) {
        testsupport::SmallSongOptions options;
        options.numerator = numerator;
        options.denominator = denominator;
        auto staff = MakeSmallSong(options);
        scope.Use(*staff);
        // Leaves 1055 - 55 = 1000 units of usable width, the figure the equal-mode test divides.
        staff->layout.systemWidth = 1055;
        staff->layout.systemIndent = 55;
        staff->layout.currentSize = 10;
        // The mode is held both in the layout and in the part-length object, and the two start out
        // equal. Tests that switch modes midway change the part-length copy only.
        staff->layout.spacingMode = mode;
        staff->partLen->spacingMode = mode;
        return staff;
    }
    // As a fixture member it outlives the staffs, which are locals of the test bodies.
    testsupport::LayoutTestScope scope;
};

// A lone measure rest gets a density of factor * 2 * head width / length, where the factor is the
// measure's length in quarters: 6/8 gives 6 * 4 / 8 = 3 and 2/2 gives 2 * 4 / 2 = 4. The assertion
// solves that formula for the factor.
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
        // A head width of zero would make the division below meaningless, so the case stops here.
        ASSERT_GT(head, 0);
        EXPECT_DOUBLE_EQ(info.density * length / (2.0 * head), c.factor) << c.numerator << "/" << c.denominator;
    }
}

// With no lines added there is no shortest duration to build a density on, and ComputeDensity
// reports that by returning 0.
TEST_F(MeasureSpacingTest, DensityNeedsAShortestLine) {
    auto staff = Song(4, 4, SpacingLinear);
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    EXPECT_EQ(staff->partLen->ComputeDensity(0, -1, &info), 0);
}

// Compressed spacing scales the reference width by the duration ratio to the power 0.3: 480 / 120
// = 4, and 120 * 4^0.3 is about 181.9. A line four times as long thus gets only about one and a
// half times the room.
TEST_F(MeasureSpacingTest, CompressedSpanGrowsWithThePointThreePower) {
    auto staff = Song(4, 4, SpacingCompressed);
    CKScoreNoteLine line;
    line.duration = 480;
    const float span = staff->partLen->NoteLineSpan(&line, 120, 120);
    EXPECT_NEAR(span, 120 * std::pow(4.0, 0.3), 0.01);
    EXPECT_NEAR(span, 181.9, 0.05);
    // NoteLineSpan also stores its result in the line, and later stages read it from there.
    EXPECT_FLOAT_EQ(line.span, span);
    // Changing this copy of the mode is enough to get the linear result, 120 * 480 / 120 = 480,
    // although the layout still says compressed.
    staff->partLen->spacingMode = SpacingLinear;
    EXPECT_FLOAT_EQ(staff->partLen->NoteLineSpan(&line, 120, 120), 480.0f);
}

// Equal mode ignores the durations: each measure gets the usable width divided by the measures per
// line, here 1000 / 4 = 250, with no lead-in.
TEST_F(MeasureSpacingTest, EqualModeSharesTheUsableWidth) {
    auto staff = Song(4, 4, SpacingEqual);
    staff->layout.equalMeasuresPerLine = 4;
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 120}, {120, 360}});
    MeasureWidthInfo info;
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    EXPECT_EQ(info.width, 1000 / 4);
    EXPECT_EQ(info.leadIn, 0);
    // A count of 0 must not be used as a divisor; the measure then takes the full 1000.
    staff->layout.equalMeasuresPerLine = 0;
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    EXPECT_EQ(info.width, 1000);
}

// For a text 30 wide over a head 10 wide, centring (1) moves the text left by (30 - 10) / 2 = 10,
// right alignment (2) by the full 20, and left alignment (0) not at all. HeadXFromTextX adds the
// same shift back.
TEST_F(MeasureSpacingTest, TextAlignmentRoundTrips) {
    auto staff = Song(4, 4, SpacingLinear);
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 1, 30, 10), 90);
    EXPECT_EQ(staff->partLen->HeadXFromTextX(90, 1, 30, 10), 100);
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 2, 30, 10), 80);
    EXPECT_EQ(staff->partLen->HeadXFromTextX(80, 2, 30, 10), 100);
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 0, 30, 10), 100);
    // Equal mode disregards the alignment, so even a centred text starts at its head.
    staff->partLen->spacingMode = SpacingEqual;
    EXPECT_EQ(staff->partLen->TextXFromHeadX(100, 1, 30, 10), 100);
}

TEST_F(MeasureSpacingTest, CommonStepIsTheGreatestCommonDivisor) {
    auto staff = Song(4, 4, SpacingCompressed);
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 480}, {480, 240}, {720, 160}});
    testsupport::ShowAll(*staff);
    // The durations 480, 240 and 160 have 80 as their greatest common divisor.
    EXPECT_EQ(staff->partLen->CommonStep(0, -1), 80);
    // 7 and 473 share no factor, so the step falls to a single tick.
    AddLines(*track, 1, 0, {{0, 7}, {7, 473}});
    EXPECT_EQ(staff->partLen->CommonStep(1, -1), 1);
}

// Two voices with different rhythms must end up equally wide. Voice 0 has no line boundary at tick
// 240, so the x asked for there can be compared only with voice 1's first line.
TEST_F(MeasureSpacingTest, TwoVoicesShareXAtCommonTicks) {
    auto staff = Song(4, 4, SpacingCompressed);
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 60, 3}, {60, 60, 3}, {120, 360, 8}});
    AddLines(*track, 0, 1, {{0, 240, 6}, {240, 240, 6}});
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    ASSERT_EQ(staff->partLen->ComputeMeasureWidth(0, -1, &info), 1);
    // Adds the spans of the voice's lines that end at or before upTo, which is the x at that tick
    // if the lines follow each other without gaps.
    auto spanSum = [&](int voice, int upTo) {
        float sum = 0;
        for (const auto& line : track->noteLines[voice])
            if (line->tick + line->duration <= upTo) sum += line->span;
        return sum;
    };
    EXPECT_NEAR(spanSum(0, 480), spanSum(1, 480), 2.0);
    const CKScorePart* part = track->parts[0].get();
    EXPECT_FLOAT_EQ(part->naturalWidth, spanSum(0, 480));

    // Runs after ComputeMeasureWidth because the map's widths come from the spans it left in the
    // lines.
    SegmentList segments;
    ASSERT_EQ(staff->partLen->BuildSegments(0, &segments), 1);
    // The built map becomes the sole entry, at index 0 for measure 0.
    staff->partLen->segmentLists.clear();
    staff->partLen->segmentLists.push_back(std::move(segments));
    const float atHalf = staff->partLen->TickToX(part, 240, track);
    EXPECT_NEAR(atHalf, spanSum(1, 240), 2.0);
}

// Maps ticks to x and back in each mode. Measure 1 is used so that its start tick is not 0:
// TickToX takes a tick of the song, whereas XToTick is expected to give one counted from the start
// of the measure.
TEST_F(MeasureSpacingTest, XToTickInvertsTickToX) {
    for (int mode : {SpacingLinear, SpacingCompressed, SpacingEqual}) {
        auto staff = Song(4, 4, mode);
        CKScoreTrack* track = FirstTrack(*staff);
        AddLines(*track, 1, 0, {{0, 120}, {120, 120}, {240, 240}});
        testsupport::ShowAll(*staff);
        CKScorePart* part = track->parts[1].get();
        // Nothing else in this test computes the spans, so they are filled here, ahead of
        // NaturalWidth.
        for (auto& line : track->noteLines[0]) staff->partLen->NoteLineSpan(line.get(), 120, 120);
        part->naturalWidth = staff->partLen->NaturalWidth(track, part, 0);
        part->x = 300;
        part->leadIn = 12;
        part->extraLeadIn = 4;
        part->width = 400;
        const int content = part->GetContentWidth();
        // Covers line starts as well as ticks inside lines, and stops at 479 because 480 already
        // belongs to the next measure.
        for (int offset : {0, 60, 120, 200, 300, 479}) {
            const float natural = staff->partLen->TickToX(part, part->startTick + offset, track);
            // The natural x is scaled to the content width and shifted by the measure's x and
            // lead-in. Rounding to whole units costs precision, as 480 ticks share a 400-wide
            // measure, hence the tolerance of 2 ticks.
            const int x = static_cast<int>(std::lround(part->x + part->leadIn + natural * content / part->naturalWidth));
            EXPECT_NEAR(staff->partLen->XToTick(x, part, track), offset, 2) << "mode " << mode << " tick " << offset;
        }
    }
}

// The first head moves right by half its text's width: "ab" is 20 wide and gives 10, "abcdef" is
// 60 wide and gives 30.
TEST_F(MeasureSpacingTest, LyricOnTheFirstNotePushesTheLeadIn) {
    const struct {
        const char* lyric;
        int leadIn;
    } cases[] = {{nullptr, 0}, {"ab", 10}, {"abcdef", 30}};
    for (const auto& c : cases) {
        auto staff = Song(4, 4, SpacingLinear);
        CKScoreTrack* track = FirstTrack(*staff);
        AddLines(*track, 0, 0, {{0, 240}, {240, 240}});
        if (c.lyric != nullptr) Sing(*staff, *track, 0, c.lyric);
        testsupport::ShowAll(*staff);
        MeasureWidthInfo info;
        // PlaceVoiceColumns takes the density in info as its starting point and raises it where
        // texts need more, so it is computed first.
        ASSERT_EQ(staff->partLen->ComputeDensity(0, -1, &info), 1);
        ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
        EXPECT_EQ(info.leadIn, c.leadIn) << (c.lyric ? c.lyric : "no lyric");
        EXPECT_GT(info.width, 0);
    }
}

// A text that would start inside the one before starts two units after its end, and the head
// follows it: heads 10 wide, texts 10 per letter, next to no room from the density.
TEST_F(MeasureSpacingTest, ATextStartsTwoAfterThePreviousText) {
    auto staff = Song(4, 4, SpacingLinear);
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 120}, {120, 120}, {240, 120}, {360, 120}});
    Sing(*staff, *track, 0, "abcdefgh");
    Sing(*staff, *track, 1, "ab");
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    // At this density 120 ticks ask for only 0.12 units, which leaves the texts to decide the
    // result.
    info.density = 0.001;
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    // First head at 40 (half the text), its text 5..85; the second text starts at 87 and its
    // left-aligned head with it, so the first line needs (87 - 40) units over its 120 ticks.
    EXPECT_EQ(info.leadIn, 40);
    EXPECT_DOUBLE_EQ(info.density, 47.0 / 120);
    // The raised density applies to the whole measure: 47 / 120 * 480 = 188.
    EXPECT_NEAR(info.width, 188, 1);
}

// Linear spacing tries a centred line's text both left-aligned (0) and centred (1): a longer
// line than the one before keeps the smaller gap to the previous head, otherwise the smaller
// room after its own head wins; ties stay centred.
TEST_F(MeasureSpacingTest, LinearSpacingChoosesTheTextAlignment) {
    // The first head is at 20 with its text ending at 45, so the second text starts at 47.
    // Left-aligned, its head is at 47, 27 after the first; centred it is at 62, 42 after. The
    // longer line of the first case takes the smaller gap, 0. With equal durations the room after
    // the head counts, and that is smaller when centred.
    const struct {
        std::vector<LineShape> lines;
        int align;
    } cases[] = {
        {{{0, 120}, {120, 240}, {360, 120}}, 0},
        {{{0, 120}, {120, 120}, {240, 120}, {360, 120}}, 1},
    };
    for (const auto& c : cases) {
        auto staff = Song(4, 4, SpacingLinear);
        CKScoreTrack* track = FirstTrack(*staff);
        AddLines(*track, 0, 0, c.lines);
        Sing(*staff, *track, 0, "abcd");
        Sing(*staff, *track, 1, "abcd");
        // Gives the second line a sung successor; without one its text would be left-aligned
        // whatever the durations.
        Sing(*staff, *track, 2, "ab");
        testsupport::ShowAll(*staff);
        MeasureWidthInfo info;
        info.density = 0.001;
        ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
        EXPECT_EQ(track->GetNoteLine(1, 0)->textAlign, c.align) << "second line " << c.lines[1].duration;
    }
}

// Only a line followed by a sung note keeps its text centred, across the bar line too.
TEST_F(MeasureSpacingTest, TextAlignmentLooksAtTheNextLineOfTheVoice) {
    const struct {
        bool nextSung;
        int align;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        auto staff = Song(4, 4, SpacingLinear);
        CKScoreTrack* track = FirstTrack(*staff);
        AddLines(*track, 0, 0, {{0, 240}, {240, 240}});
        // This line has index 2 in the voice, directly after the two lines of measure 0, so it is
        // the successor of the line under test.
        AddLines(*track, 1, 0, {{0, 480}});
        Sing(*staff, *track, 0, "ab");
        Sing(*staff, *track, 1, "ab");
        if (c.nextSung) Sing(*staff, *track, 2, "ab");
        testsupport::ShowAll(*staff);
        MeasureWidthInfo info;
        info.density = 0.001;
        ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
        EXPECT_EQ(track->GetNoteLine(1, 0)->textAlign, c.align) << (c.nextSung ? "sung" : "not sung");
    }
}

// A merged repeat whose passes differ gets a position map over the ends of both passes.
TEST_F(MeasureSpacingTest, MergedRepeatMapsBothPasses) {
    // A map is built when the notes or the lyrics differ. It is not built when both agree, nor
    // when repeatCount is -1, even with differing notes.
    const struct {
        int sameNotes, sameLyrics, repeatCount;
        bool mapped;
    } cases[] = {{0, 1, 3, true}, {1, 0, 3, true}, {1, 1, 3, false}, {0, 1, -1, false}};
    for (const auto& c : cases) {
        auto staff = Song(4, 4, SpacingCompressed);
        CKScoreTrack* track = FirstTrack(*staff);
        AddLines(*track, 1, 0, {{0, 240}, {240, 240}});
        AddLines(*track, 3, 0, {{0, 120}, {120, 120}, {240, 240}});
        testsupport::ShowAll(*staff);
        // The first two spans belong to measure 1 and the last three to measure 3. Both passes
        // come to 120, and both reach 60 at their tick 240.
        const float spans[] = {60, 60, 30, 30, 60};
        for (int i = 0; i < 5; ++i) track->noteLines[0][i]->span = spans[i];
        CKScorePart* part = track->parts[1].get();
        part->barFlags |= 0x40;
        part->sameNotes = c.sameNotes;
        part->sameLyrics = c.sameLyrics;
        part->repeatCount = c.repeatCount;
        SegmentList segments;
        EXPECT_EQ(staff->partLen->BuildSegments(1, &segments), c.mapped ? 1 : 0)
            << c.sameNotes << c.sameLyrics << " " << c.repeatCount;
        if (!c.mapped) continue;
        const int start = part->startTick;
        ASSERT_EQ(segments.size(), 3u);
        // The line ends are 240 and 480 in one pass and 120, 240 and 480 in the other. Their union
        // cuts the measure into three segments, with ticks counted from the start of the first
        // pass.
        const PositionSegment expected[] = {{start, 120, 30}, {start + 120, 120, 30}, {start + 240, 240, 60}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(segments[k].startTick, expected[k].startTick) << k;
            EXPECT_EQ(segments[k].length, expected[k].length) << k;
            EXPECT_EQ(segments[k].width, expected[k].width) << k;
        }
    }
}

// The measure's end lands on its content end even where the map's truncated widths fall short
// of the natural width; inner ticks keep their scaled map x.
TEST_F(MeasureSpacingTest, FloatTickXStretchesTheEndToTheNaturalWidth) {
    auto staff = Song(4, 4, SpacingCompressed);
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 240}, {240, 240}});
    AddLines(*track, 0, 1, {{0, 480}});
    testsupport::ShowAll(*staff);
    CKScorePart* part = track->parts[0].get();
    staff->partLen->segmentLists.clear();
    // A hand-made map whose widths add up to 200, which is 3.5 short of the natural width set
    // below.
    staff->partLen->segmentLists.push_back({{0, 240, 100}, {240, 240, 100}});
    part->naturalWidth = 203.5f;
    part->scale = 2.0;
    part->x = 300;
    part->keySigWidth = 20;
    part->leadIn = 12;
    // The content starts after the key signature and the lead-in, at 332.
    const float left = 300 + 20 + 12;
    // Tick 120 is halfway through the first segment, so its map x is 50 before scaling.
    EXPECT_FLOAT_EQ(track->GetTickXFloat(part, 120, 0), left + 50 * 2);
    EXPECT_FLOAT_EQ(track->GetTickXFloat(part, 240, 0), left + 100 * 2);
    // Taken from the map alone the end would be at 332 + 400 = 732; the natural width puts it at
    // 332 + 407 = 739.
    EXPECT_FLOAT_EQ(track->GetTickXFloat(part, 480, 0), left + 203.5f * 2);
    // With the natural width equal to the map's sum there is nothing left to stretch.
    part->naturalWidth = 200;
    EXPECT_FLOAT_EQ(track->GetTickXFloat(part, 480, 0), left + 200 * 2);
}

TEST_F(MeasureSpacingTest, NumberNamesNeedTheirRoom) {
    auto staff = Song(4, 4, SpacingLinear);
    staff->layout.noteNameMode = 3;
    CKScoreTrack* track = FirstTrack(*staff);
    AddLines(*track, 0, 0, {{0, 240}, {240, 240}});
    testsupport::ShowAll(*staff);
    MeasureWidthInfo info;
    ASSERT_EQ(staff->partLen->ComputeDensity(0, -1, &info), 1);
    // Replaces the density just computed, so that the names alone set the room: 240 ticks would
    // otherwise ask for 0.24 units.
    info.density = 0.001;
    ASSERT_EQ(staff->partLen->PlaceVoiceColumns(track, track->parts[0].get(), 0, &info), 1);
    // Each quarter line gets the room of the widest name, which sets the density.
    const int room = std::max(MeasureInFontSlot(staff->View(), staff->layout, kFontSlotNoteName, "9#"),
                              MeasureInFontSlot(staff->View(), staff->layout, kFontSlotNoteName, "\xEC\x8F\xA0#"));
    ASSERT_GT(room, 0);
    EXPECT_DOUBLE_EQ(info.density * 240, room);
}

}  // namespace
