/*
 * Checks how a track draws sung syllables under its notes: their text, place and colour, the
 * extender line of a melisma, and the rules that differ between screen and print. The fixture
 * builds a small song, attaches syllables to its notes and lays it out; a test then draws one note
 * and reads the records left in the item list. Expected places are computed from the same layout
 * helpers the drawing relies on, so the tests check relations between them and not fixed pixels.
 * The last test covers the text mark of a rhythm line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing_test_fixture.h"
#include "layout/mng_part_len.h"
#include "layout/track_draw_state.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"

namespace {

using drawingtest::Records;

class NoteLyricsTest : public drawingtest::DrawingTest {
protected:
    void SetUp() override {
        for (int k = 0; k < 4; ++k) lines.push_back(builder.NoteLine(0, 120 * k, 60 + k, 120, 6));
        lines.push_back(builder.NoteLine(0, 480, 65, 480, 6));
        // The lyric store has to exist before any syllable is added, as Sing dereferences it
        // without a check.
        staff->scoreData->lyrics = std::make_unique<CKMngLyric>(staff->scoreData.get());
        Layout();
    }
    // Gives line k the syllable text with its flag word.
    void Sing(int k, const char* text, uint32_t flags = 0) {
        CKMngLyric& lyrics = *staff->scoreData->lyrics;
        const LyricGroup* group = lyrics.FindGroup(track->lyricVerse);
        // Read before the syllable is added, the current size is the index the new one will get.
        // Until the verse has a group, that index is 0.
        const int index = group == nullptr ? 0 : static_cast<int>(group->syllables.size());
        lyrics.Add(lines[k]->tick, track->lyricVerse, text, 0, 1);
        lyrics.SetTextFlags(lyrics.GetSyllable(track->lyricVerse, index), track->lyricVerse, 1, flags);
        // The note refers to its syllable by index, so singing the same line again points it at
        // the newest text. The time of 1000 + k is there to be recognised later in the drawn
        // item's id1.
        CKScoreNote* note = Note(k);
        note->lyricLink = 1;
        note->lyricIndex = index;
        note->time = 1000 + k;
        lines[k]->hasLyric = 1;
    }
    CKScoreNote* Note(int k) { return track->GetNote(lines[k]->GetNoteIndex(0)); }
    void Draw(int k, int row = 0) {
        list.Clear();
        track->DrawNoteLyric(&list, layout, Measure(k == 4 ? 1 : 0), Note(k), 0, row);
    }
    // The lyric band starts where the staff area of the first measure ends.
    int BandTop() { return Measure(0)->yShift + track->GetStaffAreaHeight(Measure(0)); }

    std::vector<CKScoreNoteLine*> lines;
};

// Commas and full stops are dropped wherever they stand. Flag 0x200 adds a hyphen after that step,
// so "end." becomes "end-". Flag 0x100 leaves the text as it is.
TEST_F(NoteLyricsTest, SyllableTextAsWritten) {
    const struct {
        const char* text;
        uint32_t flags;
        std::u16string written;
    } cases[] = {
        {"la,", 0, u"la"}, {"la.", 0, u"la"}, {"a.b,c", 0, u"abc"}, {"sing", 0x200, u"sing-"},
        {"end.", 0x200, u"end-"}, {"plain", 0x100, u"plain"},
    };
    for (const auto& c : cases) {
        Sing(0, c.text, c.flags);
        Draw(0);
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u) << c.text;
        EXPECT_EQ(texts[0].text, c.written);
        EXPECT_EQ(texts[0].id1, 1000);
        EXPECT_EQ(texts[0].value, 0);
        EXPECT_EQ(texts[0].listValue, 1);
        EXPECT_EQ(texts[0].lineTag, 2);
        EXPECT_EQ(texts[0].colour, layout->nameColour);
    }
}

// The fake measurer makes the text 20 high and "la" 20 wide. The text normally sits in the middle
// of the band, with (band - 20) / 2 above it; with a raised lyric size its lower edge rests on the
// band's lower edge instead.
TEST_F(NoteLyricsTest, CentredInTheLyricBandUnlessTheLyricSizeIsRaised) {
    Sing(0, "la");
    Draw(0);
    const int band = track->GetLyricBandHeight(Measure(0));
    auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].y[0], BandTop() + (band - 20) / 2);
    const int head = track->GetNoteLineHeadWidth(nullptr, lines[0], nullptr);
    EXPECT_EQ(texts[0].x[0], staff->partLen->TextXFromHeadX(LineX(0, lines[0]), lines[0]->textAlign, 20, head));
    // DrawnSyllable must report the same left and right edges as the text item, so code that
    // places things beside the syllable agrees with what is on the page.
    EXPECT_EQ(DrawnSyllable(*track, *lines[0]).left, texts[0].x[0]);
    EXPECT_EQ(DrawnSyllable(*track, *lines[0]).right, texts[0].x[0] + 20);
    staff->fontIncrease[1] = 2;
    Draw(0);
    texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].y[0], BandTop() + band - 20);
}

// Both conditions are set here: the layout is in grade view and the note's index is listed among
// the track's grade notes. Colours keep red in the low byte, so 0x0000FF is red.
TEST_F(NoteLyricsTest, SectionLinesAreRed) {
    Sing(1, "do");
    layout->layoutFlags |= StaffLayout::kGradeView;
    track->gradeNotes = {lines[1]->GetNoteIndex(0)};
    Draw(1);
    const auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, 0x0000FFu);
}

// A note without a syllable draws nothing. With one, the second row still stays empty on screen,
// since the layout does not have its print flag set.
TEST_F(NoteLyricsTest, NothingWithoutASyllableOrOnARepeatRowOnScreen) {
    Draw(2);
    EXPECT_EQ(list.Count(), 0u);
    Sing(2, "mi");
    Draw(2, 1);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(NoteLyricsTest, ExtenderRunsFromTheTextTowardTheMelismaEnd) {
    Sing(0, "oh");
    Sing(3, "yes");
    // Each line of the melisma stores the first and last line index of the whole group, not only
    // the line that carries the syllable.
    for (int k = 0; k < 3; ++k) {
        lines[k]->inMelisma = 1;
        lines[k]->melismaFirst = 0;
        lines[k]->melismaLast = 2;
    }
    layout->metric[DisplayMetric::ExtenderWidth] = 3;
    Draw(0);
    const auto texts = Records(list, kNoteItemText);
    const auto extenders = Records(list, kNoteItemLine);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(extenders.size(), 1u);
    const int ls = track->GetLineSpace();
    const int head = track->GetNoteLineHeadWidth(nullptr, lines[2], nullptr);
    // The extender starts half a line space after the text, whose width is 20 for "oh", and runs
    // at half the text height.
    EXPECT_EQ(extenders[0].x[0], texts[0].x[0] + ls / 2 + 20);
    // It ends after the head of the last melisma line, but never beyond the next line, where the
    // following syllable has its place.
    EXPECT_EQ(extenders[0].x[1], std::min(LineX(0, lines[2]) + head, LineX(0, lines[3])));
    EXPECT_EQ(extenders[0].y[0], texts[0].y[0] + 10);
    EXPECT_EQ(extenders[0].y[1], extenders[0].y[0]);
    EXPECT_EQ(extenders[0].value, 6);
    EXPECT_EQ(extenders[0].lineWidth, 3);
    EXPECT_EQ(extenders[0].colour, layout->nameColour);
    // The pen used for the extender must not stay in the list, or it would colour lines drawn
    // afterwards.
    EXPECT_EQ(list.pen, nullptr);
}

TEST_F(NoteLyricsTest, ExtenderIntoTheNextMeasureStopsAtTheBarLine) {
    Sing(3, "go");
    lines[3]->inMelisma = 1;
    lines[3]->melismaLast = 4;
    Draw(3);
    const auto extenders = Records(list, kNoteItemLine);
    ASSERT_EQ(extenders.size(), 1u);
    EXPECT_EQ(extenders[0].x[1], Measure(0)->x + Measure(0)->width);
}

// Three states in turn on the same note: the switch off, the switch on but a guitar tablature
// track, and the switch on with ordinary flags. Only the last one draws.
TEST_F(NoteLyricsTest, PrintLyricsNeedTheirSwitchAndAStaff) {
    Sing(0, "la");
    // An assignment and not an or, so that no screen flag set up earlier has a part in the result.
    layout->layoutFlags = StaffLayout::kPrint;
    layout->printStyle[PrintStyle::PrintLyrics] = 0;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
    layout->printStyle[PrintStyle::PrintLyrics] = 1;
    track->flags = CKBaseTrack::kGuitarTab;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
    track->flags = CKBaseTrack::kInitialFlags;
    lines[0]->inMelisma = 1;
    lines[0]->melismaLast = 2;
    Draw(0);
    EXPECT_EQ(Records(list, kNoteItemText).size(), 1u);
    EXPECT_EQ(Records(list, kNoteItemLine).size(), 0u) << "print extenders come from DrawLyricExtender";
}

TEST_F(NoteLyricsTest, PrintExtenderIsOneHeadWide) {
    // The same call is made twice, and only the print flag and the lyric switch change between
    // them.
    track->DrawLyricExtender(&list, layout, Measure(0), Measure(0), lines[1]);
    EXPECT_EQ(list.Count(), 0u) << "screen";
    layout->layoutFlags = StaffLayout::kPrint;
    layout->printStyle[PrintStyle::PrintLyrics] = 1;
    track->DrawLyricExtender(&list, layout, Measure(0), Measure(0), lines[1]);
    const auto extenders = Records(list, kNoteItemLine);
    ASSERT_EQ(extenders.size(), 1u);
    const int head = track->GetNoteLineHeadWidth(nullptr, lines[1], nullptr);
    EXPECT_EQ(extenders[0].x[0], LineX(0, lines[1]));
    EXPECT_EQ(extenders[0].x[1] - extenders[0].x[0], head);
    EXPECT_EQ(extenders[0].value, 6);
}

// A repeat pass drawn into the measure that stands for it: its extender lies under that
// measure's note, on the second row.
TEST_F(NoteLyricsTest, RepeatPassExtenderOnTheSecondRowOfTheMeasureItIsDrawnInto) {
    layout->layoutFlags = StaffLayout::kPrint;
    layout->printStyle[PrintStyle::PrintLyrics] = 1;
    layout->lyricRowHeight = 30;
    // Two different values, so the expected shift of 5 + 30 = 35 can only come from using both.
    layout->chordRowGap = 5;
    track->DrawLyricExtender(&list, layout, Measure(0), Measure(0), lines[0]);
    const auto own = Records(list, kNoteItemLine);
    list.Clear();
    track->DrawLyricExtender(&list, layout, Measure(0), Measure(1), lines[4]);
    const auto repeat = Records(list, kNoteItemLine);
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_EQ(repeat[0].x[0], own[0].x[0]);
    EXPECT_EQ(repeat[0].y[0], own[0].y[0] + layout->chordRowGap + layout->lyricRowHeight);
}

// Whether a joined measure has words is looked up in another measure too: part 5 here, which its
// repeat count leads to. When only that pass has words, two rows are reserved, so the first row
// stays free for the first pass.
TEST_F(NoteLyricsTest, AJoinedMeasureWhoseSecondPassHasWordsTakesTwoPrintRows) {
    layout->layoutFlags = StaffLayout::kPrint;
    layout->printStyle[PrintStyle::PrintLyrics] = 1;
    // Clears the mark on all measures first, so the 0 rows below cannot be due to words elsewhere.
    for (auto& part : track->parts) part->hasLyric = 0;
    CKScorePart* joined = Measure(0);
    joined->barFlags |= 0x40 | 0x80 | 0x100;
    joined->repeatCount = 5;
    EXPECT_EQ(track->GetSystemLyricRows(joined), 0);
    track->parts[5]->hasLyric = 1;
    EXPECT_EQ(track->GetSystemLyricRows(joined), 2);
}

// The mark stands beyond the stem's end. For an up stem the text height of 20 is taken off as
// well, because y is the text's upper edge; for a down stem the text simply starts at the end.
TEST_F(NoteLyricsTest, RhythmLineTextMarkAtTheStemEnd) {
    lines[0]->markText = "x3";
    lines[0]->stemDir2 = 1;
    lines[0]->stemTop = 6;
    track->DrawLineTextMark(&list, layout, Measure(0), Measure(0), lines[0]);
    EXPECT_EQ(list.Count(), 0u) << "not a rhythm track";
    track->flags = CKBaseTrack::kFixedTreble;
    track->DrawLineTextMark(&list, layout, Measure(0), Measure(0), lines[0]);
    const auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"x3");
    EXPECT_EQ(texts[0].y[0], track->GetPositionY(layout, Measure(0), 6, false) - track->GetStemLength() - 20);
    // Stem ends below the staff are negative positions.
    list.Clear();
    lines[0]->stemDir2 = 2;
    // The field is unsigned, so -5 is stored as 65531 and has to be read back as signed; otherwise
    // the mark would land far from the staff.
    lines[0]->stemBottom = static_cast<uint16_t>(-5);
    track->DrawLineTextMark(&list, layout, Measure(0), Measure(0), lines[0]);
    const auto below = Records(list, kNoteItemText);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].y[0], track->GetPositionY(layout, Measure(0), -5, false) + track->GetStemLength());
}

}  // namespace
