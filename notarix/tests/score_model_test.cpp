/*
 * Exercises the small pieces of the score model without a track around them: note lines that hold
 * a chord, parts (the measures) with their widths and flags, and two text helpers. Note lines keep
 * their entries sorted, and most of their checks read that order back through GetNoteIndex. The
 * part tests set fields directly and check the values worked out from them, including the
 * fallbacks for negative or zero input. The text tests cover which flag wins and how long input is
 * cut to a fixed size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/midi_staff.h"
#include "score/expression_text.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "score/short_text.h"

namespace {

// Reduces a line to its sort keys, leaving out the note index and the matched mark, so lines can
// be compared by chord content alone.
std::vector<std::pair<int, int>> Entries(const CKScoreNoteLine& line) {
    std::vector<std::pair<int, int>> out;
    for (const NoteEntry& e : line.entries) out.emplace_back(e.pitchKey, e.duration);
    return out;
}

TEST(ScoreNoteLine, EntriesStayOrderedByKeyThenDuration) {
    CKScoreNoteLine line;
    line.AddEntry(0, 60, 240);
    line.AddEntry(1, 64, 240);
    line.AddEntry(2, 60, 480);
    EXPECT_EQ(Entries(line), (std::vector<std::pair<int, int>>{{60, 240}, {60, 480}, {64, 240}}));
    line.AddEntry(3, 55, 960);
    line.AddEntry(4, 60, 240);  // equal pair goes after the earlier one
    // The order is now 55, 60/240 (note 0), 60/240 (note 4), 60/480, 64. GetNoteIndex takes a
    // position in that order and returns the note index given to AddEntry, or -1 outside the
    // range.
    EXPECT_EQ(line.GetNoteIndex(0), 3);
    EXPECT_EQ(line.GetNoteIndex(1), 0);
    EXPECT_EQ(line.GetNoteIndex(2), 4);
    EXPECT_EQ(line.GetNoteIndex(5), -1);
    EXPECT_EQ(line.GetNoteIndex(-1), -1);
}

TEST(ScoreNoteLine, EmptyLineAndRemoval) {
    CKScoreNoteLine line;
    EXPECT_EQ(line.GetNoteCount(), 0);
    EXPECT_EQ(line.GetNoteIndex(0), -1);
    // Removing from an empty line does nothing; the clamping shown below applies only when there
    // is an entry to clamp to.
    line.RemoveEntry(0);
    EXPECT_EQ(line.GetNoteCount(), 0);
    line.AddEntry(7, 60, 120);
    line.AddEntry(8, 62, 120);
    line.RemoveEntry(99);  // clamped to the last entry
    EXPECT_EQ(line.GetNoteCount(), 1);
    EXPECT_EQ(line.GetNoteIndex(0), 7);
    line.ClearEntries();
    EXPECT_EQ(line.GetNoteCount(), 0);
}

// Appending then sorting orders entries as adding them one by one does, equal pairs included,
// for usual and long chords.
TEST(ScoreNoteLine, SortedAppendsMatchAdds) {
    // The third chord repeats 64/240 and 60/240, so the note indexes reveal whether equal pairs
    // kept their arrival order.
    std::vector<std::vector<std::pair<int, int>>> cases = {
        {},
        {{60, 240}},
        {{64, 240}, {60, 480}, {60, 240}, {64, 240}, {55, 960}, {60, 240}},
    };
    std::vector<std::pair<int, int>> longChord;
    // Five pitches times three durations make only 15 different pairs, so 40 entries must contain
    // ties; k = 0 and k = 15 both give pitch 60 with duration 0. The length matters because an
    // unstable sort may leave ties in order in a short chord.
    for (int k = 0; k < 40; ++k) longChord.emplace_back(60 + (k * 7) % 5, 120 * (k % 3));
    cases.push_back(longChord);
    for (const auto& keys : cases) {
        CKScoreNoteLine added, appended;
        for (size_t k = 0; k < keys.size(); ++k) {
            added.AddEntry(static_cast<int>(k), keys[k].first, keys[k].second);
            appended.AppendEntry(static_cast<int>(k), keys[k].first, keys[k].second);
        }
        appended.SortEntries();
        // Stops here on a mismatch, since the loop below takes its bound from the other line.
        ASSERT_EQ(appended.GetNoteCount(), added.GetNoteCount());
        for (int e = 0; e < added.GetNoteCount(); ++e)
            EXPECT_EQ(appended.GetNoteIndex(e), added.GetNoteIndex(e)) << keys.size() << " entries, at " << e;
    }
}

TEST(ScoreNoteLine, CopyFromCopiesShapeNotPlace) {
    CKScoreNoteLine source;
    source.AddEntry(1, 64, 240);
    source.AddEntry(2, 60, 240);
    // Entries are already sorted, so entry 0 is the one with key 60, added second.
    source.entries[0].matched = 1;
    source.tick = 480;
    source.duration = 240;
    source.valueCode = 9;
    source.flags = 0x2000;
    source.index = 5;
    source.textAlign = 2;
    source.octaveShift = 1;
    CKScoreNoteLine copy;
    copy.CopyFrom(&source);
    // A null source leaves the earlier copy as it was.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(Entries(copy), Entries(source));
    EXPECT_EQ(copy.entries[0].matched, 0);
    EXPECT_EQ(copy.tick, 480);
    EXPECT_EQ(copy.flags, 0x2000u);
    EXPECT_EQ(copy.index, 0);
    EXPECT_EQ(copy.textAlign, 1);
    EXPECT_FALSE(copy.SameShape(&source));  // octave shift is not copied
    copy.octaveShift = 1;
    // The index, the text alignment and the matched mark still differ here, so SameShape does not
    // look at them; the octave shift it does compare.
    EXPECT_TRUE(copy.SameShape(&source));
    EXPECT_FALSE(copy.SameShape(nullptr));
}

TEST(ScoreNoteLine, TupletSide) {
    struct Case {
        uint32_t flags;
        int bracket;
        int side;
    };
    // Columns are flags, bracket and expected side. With 0x2000000, bracket 2 gives side 1, and 0
    // and 1 give side 2. With 0x4000000, only bracket 0 gives a side, and without either flag the
    // result is 0.
    const Case cases[] = {
        {0x2000000, 2, 1}, {0x2000000, 1, 2}, {0x2000000, 0, 2}, {0x4000000, 0, 1},
        {0x4000000, -1, 0}, {0x4000000, 3, 0}, {0, 2, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        CKScoreNoteLine line;
        line.flags = c.flags;
        line.tupletBracket = c.bracket;
        EXPECT_EQ(line.GetTupletSide(), c.side) << std::hex << c.flags << " " << c.bracket;
    }
}

TEST(ScorePart, StartValues) {
    CKScorePart part;
    // Spoils one field first so that the zero checked at the end comes from Reset and not from the
    // constructor.
    part.width = 77;
    part.Reset();
    EXPECT_EQ(part.index, -1);
    EXPECT_EQ(part.visibleIndex, -1);
    EXPECT_EQ(part.extraLeadIn, 4);
    EXPECT_EQ(part.posRange[0], 127);
    EXPECT_EQ(part.barFlags, 1u);
    EXPECT_EQ(part.staffLayout, 1u);
    EXPECT_EQ(part.repeatCount, -1);
    EXPECT_EQ(part.merged, 1);
    EXPECT_EQ(part.mergeEnd, 0);
    EXPECT_EQ(part.sameLyrics, 1);
    EXPECT_EQ(part.melismaEnd, -1);
    EXPECT_EQ(part.width, 0);
}

TEST(ScorePart, RepeatCount) {
    struct Case {
        int count;
        uint64_t barFlags;
        int result;
    };
    // Without bar flag 0x1000000 a stored count of 0 or more reads as 2, whatever it is; with the
    // flag the stored 3 comes back. A negative count gives 0 either way.
    const Case cases[] = {{3, 1, 2}, {0, 1, 2}, {3, 0x1000000, 3}, {-1, 0x1000000, 0}, {-2, 1, 0}};
    for (const Case& c : cases) {
        CKScorePart part;
        part.repeatCount = c.count;
        part.barFlags = c.barFlags;
        EXPECT_EQ(part.GetRepeatCount(), c.result) << c.count;
    }
}

TEST(ScorePart, ContentWidthAndScale) {
    CKScorePart part;
    part.width = 200;
    part.keySigWidth = 20;
    part.timeSigWidth = 30;
    part.leadIn = 6;
    // 200 - 20 - 30 - 6 leaves 144; the other 4 is extraLeadIn, which a new part already holds.
    EXPECT_EQ(part.GetContentWidth(), 140);
    part.naturalWidth = 70;
    EXPECT_DOUBLE_EQ(part.GetScale(), 2.0);
    // A natural width of 0 must not be divided by. The width of 10 is also smaller than the 60
    // taken off, so the content width stops at 0 instead of going negative.
    part.naturalWidth = 0;
    part.width = 10;
    EXPECT_EQ(part.GetContentWidth(), 0);
    EXPECT_DOUBLE_EQ(part.GetScale(), 2.0);  // keeps the stored scale
}

TEST(ScorePart, MarkGroups) {
    CKScorePart part;
    part.barFlags = 0x1000 | 0x400000;
    EXPECT_TRUE(part.HasMarkGroupA());
    EXPECT_FALSE(part.HasMarkGroupB());
    EXPECT_FALSE(part.HasMarkGroupC());
    EXPECT_TRUE(part.HasMarkGroupD());
    EXPECT_FALSE(part.HasMarkGroupE());
    part.staffLayout = 0x8 | 0x10;
    EXPECT_TRUE(part.HasOptionBit3());
}

TEST(ExpressionText, FirstListedFlagWins) {
    struct Case {
        uint32_t flagsC;
        const char* text;
        int hand;
    };
    // Priority follows the function's own list, not the bit order: 0x800 beats the lower 0x2,
    // while 0x408 does not yield the text of its higher bit 0x400. The hand value is 1 for both RH
    // and LH, so it says that the text is a hand mark, not which hand.
    const Case cases[] = {
        {0x802, "dolce cantabile", 0}, {0x4, "RH", 1},          {0x2, "LH", 1},
        {0x180000, "rallent", 0},      {0x100000, "staccc", 0}, {0x408, "Fade out.", 0},
        {0x400, "dolce", 0},           {0x40000, "ten.", 0},    {0x200, "dim.", 0},
    };
    for (const Case& c : cases) {
        int hand = -1;
        const char* text = GetExpressionText(c.flagsC, 0, &hand);
        ASSERT_NE(text, nullptr) << std::hex << c.flagsC;
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(hand, c.hand);
    }
    int hand = -1;
    // None of these bits has a text, and a second argument with every bit set does not supply one.
    // The hand value is still written, as 0.
    EXPECT_EQ(GetExpressionText(0x1 | 0x200000 | 0x800000, 0xFFFFFFFF, &hand), nullptr);
    EXPECT_EQ(hand, 0);
}

TEST(ShortText, WideConversionIsBounded) {
    // Filling the buffer with a nonzero unit makes the terminator at position 259 visible: 259
    // units are kept and the 260th is the zero.
    std::u16string out(kWideTextUnits, u'\xFFFF');
    EXPECT_EQ(Utf8ToWideBounded(std::string(300, 'a').c_str(), &out[0]), 259);
    EXPECT_EQ(out[258], u'a');
    EXPECT_EQ(out[259], 0);

    // Three, two and one bytes become one unit each, and the returned length counts units, not
    // bytes.
    EXPECT_EQ(Utf8ToWideBounded("\xED\x83\x9C\xC3\xA9x", &out[0]), 3);
    EXPECT_EQ(out.substr(0, 3), u"\uD0DC\u00E9x");
    // A sequence cut by the end of the text is dropped without reading past the NUL.
    EXPECT_EQ(Utf8ToWideBounded("ab\xED\x83", &out[0]), 2);
    // A four-byte sequence is skipped whole, so the text after it starts at unit 0.
    EXPECT_EQ(Utf8ToWideBounded("\xF0\x9F\x8E\xB5z", &out[0]), 1);
    EXPECT_EQ(out[0], u'z');
    EXPECT_EQ(Utf8ToWideBounded(nullptr, &out[0]), 0);
    EXPECT_EQ(Utf8ToWideBounded("a", nullptr), 0);
}

TEST(ShortText, FormatIsCutToFiftyBytes) {
    char buffer[kShortTextSize];
    EXPECT_EQ(FormatShortText(buffer, "%s%d", "Ebb", 5), 4);
    EXPECT_STREQ(buffer, "Ebb5");
    // The result is the length actually stored, 49 plus the terminator, not the 80 that snprintf
    // would report.
    EXPECT_EQ(FormatShortText(buffer, "%s", std::string(80, 'x').c_str()), 49);
    EXPECT_EQ(std::string(buffer), std::string(49, 'x'));
}

}  // namespace
