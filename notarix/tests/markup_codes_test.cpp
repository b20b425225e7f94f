/*
 * Checks what AddMarkupEvent leaves on a track: a mark with one flag bit, a staff mark, a range
 * mark or new track flags. A compact table is expanded to one expected outcome for each code from
 * 0 to 0x7F, and each code runs on a fresh track so that none sees what another left. The sustain
 * pedal needs whole sequences, because its result depends on the changes before. The remaining
 * tests cover order, repeats and the second copy kept of each mark.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"

namespace {

// What one markup code leaves on a fresh track.
struct Outcome {
    char word = 0;        // 'A'..'D': one mark with that flag word; 'S' staff mark; 'R' range mark
    uint32_t value = 0;   // flag bit, staff-mark value or range code
    // The value expected when a code leaves the track's flags alone.
    uint32_t flags = 0x10000;
};

// Key-pressure key 0 codes, grouped as the format lists them.
struct CodeGroup {
    // Consecutive codes that share a flag word: values[i] belongs to code first + i. In the group
    // at 0x14, for example, code 0x15 stands for 0x8000 in word A.
    int first;
    char word;
    std::vector<uint32_t> values;
};

// Codes missing from the groups are 0x00 to 0x11, 0x55 and 0x7F. Four of them are set by hand in
// ExpectedOutcomes and the rest keep its default. In the long 'R' row the range codes start again
// at 1 with 0x6D.
const CodeGroup kGroups[] = {
    {0x12, 'D', {0x2, 0x4}},
    {0x14, 'A', {0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000}},
    {0x1A, 'C', {0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000}},
    {0x24, 'B', {0x2000, 0x4000, 0x8000}},
    {0x27, 'B', {0x800}},
    {0x28, 'B', {0x8, 0x10}},
    {0x2A, 'D', {0x8, 0x10, 0x20, 0x40}},
    {0x2E, 'B', {0x100, 0x200, 0x400}},
    {0x31, 'B', {0x1000}},
    {0x32, 'A', {0x800000, 0x1000000}},
    {0x34, 'A', {0x2000000, 0x4000000}},
    {0x36, 'C', {0x1}},
    {0x37, 'C', {0x2, 0x4}},
    {0x39, 'A', {0x2000}},
    {0x3A, 'C', {0x8, 0x10, 0x20}},
    {0x3D, 'C', {0x800000, 0x1000000}},
    {0x3F, 'A', {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80}},
    {0x47, 'A', {0x200}},
    {0x48, 'A', {0x100}},
    {0x49, 'A', {0x400, 0x800, 0x1000}},
    {0x4C, 'C', {0x2000000, 0x4000000, 0x8000000, 0x10000000, 0x20000000, 0x40000000, 0x80000000}},
    {0x53, 'D', {0x1}},
    {0x54, 'D', {0x4000}},
    {0x56, 'C', {0x40, 0x80, 0x100, 0x200, 0x400}},
    {0x5B, 'A', {0x8000000, 0x10000000, 0x20000000, 0x40000000, 0x80000000}},
    {0x60, 'B', {0x1, 0x2, 0x4}},
    {0x63, 'C', {0x200000, 0x400000}},
    {0x65, 'R', {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7}},
    {0x74, 'D', {0x8000}},
    {0x75, 'D', {0x80}},
    {0x76, 'D', {0x100}},
    {0x77, 'D', {0x200}},
    {0x78, 'R', {100, 200}},
    {0x7A, 'D', {0x400, 0x800, 0x1000, 0x2000}},
    {0x7E, 'B', {0x20}},
};

std::map<int, Outcome> ExpectedOutcomes() {
    std::map<int, Outcome> out;
    // The default goes in first for all 128 codes: a staff mark of value 0. The lines below
    // overwrite it, so this loop has to stay ahead of them.
    for (int code = 0; code <= 0x7F; ++code) out[code] = {'S', 0, 0x10000};
    out[0x00] = {'S', 1, 0x10000};
    out[0x01] = {'S', 8, 0x100};
    // Codes 0x04 and 0x05 leave neither a mark nor a staff mark; the changed flags are their only
    // trace.
    out[0x04] = {0, 0, 0x2000};
    out[0x05] = {0, 0, 0x4000};
    for (const CodeGroup& group : kGroups)
        for (size_t i = 0; i < group.values.size(); ++i)
            out[group.first + static_cast<int>(i)] = {group.word, group.values[i], 0x10000};
    return out;
}

class MarkupTest : public ::testing::Test {
protected:
    // The settings are shared by the whole test program, so they are reset to keep one test from
    // changing the next.
    void SetUp() override { notarix::ResetSettings(); }

    // Declared before track, which keeps a pointer to it, so that it is built first and destroyed
    // last.
    CKMidiStaff staff;
    CKScoreTrack track{&staff};
};

TEST_F(MarkupTest, EveryCodeOfKeyZero) {
    const std::map<int, Outcome> expected = ExpectedOutcomes();
    for (const auto& [code, want] : expected) {
        CKScoreTrack fresh(&staff);
        // The arguments are tick, first data byte, event type and second data byte. For key
        // pressure on key 0 the markup code is therefore the last one.
        fresh.AddMarkupEvent(480, 0, 2, code);
        SCOPED_TRACE(code);
        EXPECT_EQ(fresh.flags, want.flags);
        EXPECT_EQ(fresh.marks.size(), fresh.markCopies.size());
        switch (want.word) {
            case 'S':
                ASSERT_EQ(fresh.staffMarks.size(), 1u);
                EXPECT_EQ(fresh.staffMarks[0]->value, static_cast<int>(want.value));
                EXPECT_EQ(fresh.staffMarks[0]->arg, 0);
                EXPECT_EQ(fresh.staffMarks[0]->tick, 480);
                EXPECT_TRUE(fresh.marks.empty());
                break;
            case 'R':
                ASSERT_EQ(fresh.rangeMarks.size(), 1u);
                EXPECT_EQ(fresh.rangeMarks[0]->code, static_cast<int>(want.value));
                EXPECT_EQ(fresh.rangeMarks[0]->tick, 480);
                EXPECT_EQ(fresh.rangeMarks[0]->arg, 0);
                EXPECT_TRUE(fresh.marks.empty());
                break;
            case 0:
                EXPECT_TRUE(fresh.marks.empty());
                EXPECT_TRUE(fresh.staffMarks.empty());
                break;
            default: {
                ASSERT_EQ(fresh.marks.size(), 1u);
                const ScoreMark& mark = *fresh.marks[0];
                // The bit must be in exactly one of the four words. Subtracting 'A' from the
                // wanted letter gives its index, so 'C' is word 2, and the other three must be 0.
                const uint32_t words[4] = {mark.flagsA, mark.flagsB, mark.flagsC, mark.flagsD};
                for (int w = 0; w < 4; ++w)
                    EXPECT_EQ(words[w], w == want.word - 'A' ? want.value : 0u) << "word " << w;
                EXPECT_EQ(mark.startTick, 480);
                EXPECT_EQ(mark.endTick, 480);
                EXPECT_EQ(mark.value, 0);
                EXPECT_EQ(mark.noteDuration, 0);
                EXPECT_TRUE(fresh.staffMarks.empty());
            }
        }
    }
}

TEST_F(MarkupTest, OtherKeysAndThePedal) {
    struct Case {
        int type;
        int data1;
        int data2;
        uint32_t flagsA;
        uint32_t flagsB;
        int value;
        bool staffMark;
    };
    // Rows marked true are events with no markup meaning, which leave a staff mark of value 0. The
    // last one carries 0x1A, a valid code for key pressure, and shows that the event type is
    // looked at as well as the code.
    const Case cases[] = {
        {2, 1, 67, 0x400000, 0, 67, false},  // grace note of key 67
        {2, 1, 0, 0x400000, 0, 0, false},
        {2, 0x25, 64, 0, 0x40, 64, false},
        {2, 0x19, 48, 0, 0x80, 48, false},
        {2, 2, 5, 0, 0, 0, true},
        {3, 64, 127, 0x100000, 0, 0, false},
        {3, 64, 64, 0x100000, 0, 0, false},  // a press past the middle of the pedal's travel
        {3, 64, 0, 0, 0, 0, true},           // a release never pressed
        {3, 7, 100, 0, 0, 0, true},
        {1, 0, 0x1A, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        CKScoreTrack fresh(&staff);
        // The event type is the third argument although it is the first field of Case.
        fresh.AddMarkupEvent(0, c.data1, c.type, c.data2);
        SCOPED_TRACE(std::to_string(c.type) + ":" + std::to_string(c.data1) + ":" + std::to_string(c.data2));
        if (c.staffMark) {
            ASSERT_EQ(fresh.staffMarks.size(), 1u);
            EXPECT_EQ(fresh.staffMarks[0]->value, 0);
            EXPECT_TRUE(fresh.marks.empty());
            continue;
        }
        ASSERT_EQ(fresh.marks.size(), 1u);
        EXPECT_EQ(fresh.marks[0]->flagsA, c.flagsA);
        EXPECT_EQ(fresh.marks[0]->flagsB, c.flagsB);
        EXPECT_EQ(fresh.marks[0]->value, c.value);
    }
}

// The sustain pedal's changes in turn: a change across 64 is a press or a release whatever the
// values; a deeper press, a further release or a release never pressed draws nothing.
TEST_F(MarkupTest, EveryPressAndReleaseOfThePedalIsMarked) {
    // In {90, 127, 64, 0} the pedal goes down at change 0, stays down at 127 and at 64, and comes
    // up only at change 3, which gives "P0 R3". A value of 64 still counts as down, 63 as up.
    const struct {
        std::vector<int> values;  // one change every 480 ticks
        std::string marks;        // "P" a press, "R" a release, each at its change's place
    } cases[] = {
        {{64}, "P0"},           {{90}, "P0"},         {{100}, "P0"},          {{127}, "P0"},
        {{0}, ""},              {{63}, ""},           {{127, 127}, "P0"},     {{100, 30}, "P0 R1"},
        {{127, 63}, "P0 R1"},   {{0, 127, 0}, "P1 R2"}, {{90, 127, 64, 0}, "P0 R3"},
        {{64, 0, 100, 20, 127, 0}, "P0 R1 P2 R3 P4 R5"},
    };
    for (const auto& c : cases) {
        CKScoreTrack fresh(&staff);
        std::string values;
        for (size_t i = 0; i < c.values.size(); ++i) {
            // One change every 480 ticks lets the loop below get a change's index back as
            // startTick / 480.
            fresh.AddMarkupEvent(static_cast<int>(i) * 480, 64, 3, c.values[i]);
            values += " " + std::to_string(c.values[i]);
        }
        SCOPED_TRACE("pedal" + values);
        std::string marks;
        for (const auto& mark : fresh.marks) {
            ASSERT_TRUE(mark->flagsA == ScoreMark::kPedalDown || mark->flagsA == ScoreMark::kPedalUp);
            marks += std::string(marks.empty() ? "" : " ") + (mark->flagsA == ScoreMark::kPedalDown ? "P" : "R") +
                     std::to_string(mark->startTick / 480);
        }
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(fresh.markCopies.size(), fresh.marks.size());
        // Each change is recorded here, including those that draw nothing.
        EXPECT_EQ(fresh.sustainPedal.size(), c.values.size());
    }
}

TEST_F(MarkupTest, MarksAreStoredTwiceAtTheSamePlace) {
    // The marks are added at 1920, 0, 960 and 960 but are kept in tick order, so the two at 960
    // end up at places 1 and 2.
    track.AddMarkupEvent(1920, 0, 2, 0x14);
    track.AddMarkupEvent(0, 0, 2, 0x3F);
    track.AddMarkupEvent(960, 0, 2, 0x1A);
    track.AddMarkupEvent(960, 0, 2, 0x37);  // same tick: after the earlier one
    ASSERT_EQ(track.marks.size(), 4u);
    ASSERT_EQ(track.markCopies.size(), 4u);
    EXPECT_EQ(track.marks[1]->flagsC, 0x800u);
    EXPECT_EQ(track.marks[1]->startTick, 960);
    EXPECT_EQ(track.marks[2]->flagsC, 0x2u);
    for (size_t i = 0; i < 4; ++i) {
        // The copies must be separate objects with equal contents; a shared pointer would let a
        // moved mark change both lists.
        EXPECT_NE(track.marks[i].get(), track.markCopies[i].get());
        EXPECT_EQ(track.marks[i]->startTick, track.markCopies[i]->startTick);
        EXPECT_EQ(track.marks[i]->flagsC, track.markCopies[i]->flagsC);
    }
    track.marks[1]->startTick = 1000;  // later passes move only the working copy
    EXPECT_EQ(track.markCopies[1]->startTick, 960);
}

TEST_F(MarkupTest, StaffMarksSkipARepeatOfTheLast) {
    track.AddMarkupEvent(0, 0, 2, 0x00);
    // Dropped although its tick differs, because it repeats the value and argument of the last
    // staff mark.
    track.AddMarkupEvent(480, 0, 2, 0x00);
    ASSERT_EQ(track.staffMarks.size(), 1u);
    // This 8 comes between the two marks of value 1, so the next one is no longer a repeat. The
    // one after that has the same tick and value but another argument, which is enough to keep it.
    track.AddStaffMark(240, 8, 0);
    track.AddStaffMark(960, 1, 0);
    track.AddStaffMark(960, 1, 3);
    std::vector<std::pair<int, int>> ticksAndValues;
    for (const auto& mark : track.staffMarks) ticksAndValues.emplace_back(mark->tick, mark->value);
    EXPECT_EQ(ticksAndValues, (std::vector<std::pair<int, int>>{{0, 1}, {240, 8}, {960, 1}, {960, 1}}));
}

TEST_F(MarkupTest, FlagCodesReplaceTheWholeWord) {
    track.AddMarkupEvent(0, 0, 2, 0x01);
    EXPECT_EQ(track.flags, 0x100u);
    track.AddMarkupEvent(0, 0, 2, 0x04);
    // The result is 0x2000 and not 0x2100: the flag from the first code is lost, as the initial
    // 0x10000 was before it.
    EXPECT_EQ(track.flags, 0x2000u);
    EXPECT_TRUE(track.IsRhythmTrack());
}

TEST_F(MarkupTest, RangeMarksOnlyWithoutArgument) {
    // The first call fails because of its argument 3, the second because 0x74 is not a range code.
    // Neither may leave anything.
    track.AddRangeMark(0x65, 100, 3);
    track.AddRangeMark(0x74, 100, 0);
    EXPECT_TRUE(track.rangeMarks.empty());
    // Added later tick first; the list is sorted by tick, so the code 100 mark at tick 100 comes
    // out ahead of the code 200 mark at 500.
    track.AddRangeMark(0x79, 500, 0);
    track.AddRangeMark(0x78, 100, 0);
    ASSERT_EQ(track.rangeMarks.size(), 2u);
    EXPECT_EQ(track.rangeMarks[0]->code, 100);
    EXPECT_EQ(track.rangeMarks[1]->code, 200);
}

TEST_F(MarkupTest, KeepRestsCodeWithoutASongIsHarmless) {
    // This track has no staff behind it, so code 0x55 must not follow the null pointer. It still
    // leaves the same staff mark as on a track that has one.
    CKScoreTrack orphan(nullptr);
    orphan.AddMarkupEvent(0, 0, 2, 0x55);
    track.AddMarkupEvent(0, 0, 2, 0x55);
    EXPECT_EQ(orphan.staffMarks.size(), 1u);
    EXPECT_EQ(track.staffMarks.size(), 1u);
}

}  // namespace
