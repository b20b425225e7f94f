/*
 * Draws single measures, or a whole page, of a small laid-out song and checks the items that land
 * in a NoteItemList. The fixture fills the song with notes, shows it and lays it out before it
 * picks the font, and the tests then change fields of a measure, the track or the layout and draw
 * again without another layout pass. Expected places are worked out from the line space, the staff
 * top and the measure's own x and width. Loops over cases draw into a new list each time, so that
 * items of one case do not count for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/relayout.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_draw_state.h"
#include "note_item_records.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::FirstTrack;

using itemrecords::Glyphs;
using itemrecords::Rec;
using itemrecords::Records;

class MeasureDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::SmallSongOptions options;
        options.measures = 6;
        staff = testsupport::MakeSmallSong(options);
        // The scope gets the staff before anything is laid out, and each list before something is
        // drawn into it.
        scope.Use(*staff);
        track = FirstTrack(*staff);
        testsupport::FillAllParts(*track, {{0, 240, 6}, {240, 240, 6}});
        testsupport::ShowAll(*staff);
        ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
        track->flags = CKBaseTrack::kInitialFlags;
        list.font = &staff->layout.fonts[0];
        scope.Use(list);
        // Half the font height, rounded. A glyph record holds its top edge, so tests subtract this
        // from the expected centre to get y[0].
        half = static_cast<int>(staff->layout.fonts[0].Font()->height / 2.0 + 0.5);
    }
    // Declared first and so destroyed last, after the staff and the list that are handed to it.
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
    NoteItemList list;
    int half = 0;
};

TEST_F(MeasureDrawingTest, KeySignatureAndItsCancellation) {
    const int ls = track->GetLineSpace();
    CKScorePart* measure = track->GetVisiblePart(0);
    track->DrawKeySignature(&list, &staff->layout, measure, 100, 200, 3, false);
    // The same call with the last argument true draws naturals in place of the sharps, at the same
    // heights.
    track->DrawKeySignature(&list, &staff->layout, measure, 100, 200, 3, true);
    const auto glyphs = Records(list, kNoteItemGlyph);
    ASSERT_EQ(glyphs.size(), 6u);
    // Staff positions of the sharps F, C and G, counted in half line spaces up from 5 line spaces
    // below y = 200. Position 10 is the top line at 200, 7 lies one and a half spaces below it,
    // and 11 half a space above.
    const int positions[3] = {10, 7, 11};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(glyphs[k].code, k < 3 ? GlyphAt(SymbolGlyphTable, SymbolGlyph::KeySharp) : GlyphAt(SymbolGlyphTable, SymbolGlyph::Natural));
        EXPECT_EQ(glyphs[k].y[0], 200 + 5 * ls - positions[k % 3] * ls / 2 - half);
    }
    EXPECT_LT(glyphs[0].x[0], glyphs[1].x[0]);
}

// The glyphs come in reading order, upper number first. Twelve has a glyph of its own, while 10
// and 16 are put together from single digits.
TEST_F(MeasureDrawingTest, TimeSignatureNumbers) {
    const struct {
        int upper;
        int lower;
        std::vector<char16_t> codes;
    } cases[] = {
        {12, 8, {GlyphAt(TextGlyphTable, TextGlyph::TimeSignatureTwelve), TextGlyphTable[1][8]}},
        {10, 8, {TextGlyphTable[1][1], TextGlyphTable[1][0], TextGlyphTable[1][8]}},
        {3, 16, {TextGlyphTable[1][3], TextGlyphTable[1][1], TextGlyphTable[1][6]}},
    };
    for (const auto& c : cases) {
        NoteItemList local;
        scope.Use(local);
        local.font = &staff->layout.fonts[0];
        track->DrawTimeSignature(&local, &staff->layout, 100, 200, c.upper, c.lower);
        std::vector<char16_t> codes;
        for (const Rec& r : Records(local, kNoteItemGlyph)) codes.push_back(r.code);
        EXPECT_EQ(codes, c.codes) << c.upper << "/" << c.lower;
    }
}

TEST_F(MeasureDrawingTest, AllaBreveMeasureHasNoTimeSignature) {
    CKScorePart* measure = track->GetVisiblePart(0);
    // With both pairs at 2/2, a signature written in numbers would need the digit 2, so its
    // absence from the glyphs shows that none was drawn.
    measure->timeSig[0] = measure->timeSig[1] = 2;
    measure->shownTimeSig[0] = measure->shownTimeSig[1] = 2;
    track->DrawMeasure(&list, &staff->layout, 0, 0, 0, false);
    for (const Rec& r : Records(list, kNoteItemGlyph)) EXPECT_NE(r.code, TextGlyphTable[1][2]);
}

TEST_F(MeasureDrawingTest, LastMeasureEndsWithAThickBar) {
    // A width of 3 gives three lines side by side at right, right - 1 and right - 2. The thin bar
    // follows 4 further left, at right - 6, and is the one with value 1.
    staff->layout.metric[DisplayMetric::EndBarWidth] = 3;
    staff->layout.metric[DisplayMetric::BarGap] = 4;
    const int last = staff->layout.visiblePartCount - 1;
    const int first = track->GetSystemStartPart(last);
    // A measure is named by the first measure of its system and its distance from that one, not by
    // its index alone.
    track->DrawMeasure(&list, &staff->layout, 0, first, last - first, false);
    const CKScorePart* measure = track->GetVisiblePart(last);
    const int right = measure->x + measure->width - 1;
    const auto lines = Records(list, kNoteItemLine);
    ASSERT_GE(lines.size(), 4u);
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 4].x[0], right);
    EXPECT_EQ(lines[n - 3].x[0], right - 1);
    EXPECT_EQ(lines[n - 2].x[0], right - 2);
    EXPECT_EQ(lines[n - 2].value, 0);
    EXPECT_EQ(lines[n - 1].x[0], right - 2 - 4);
    EXPECT_EQ(lines[n - 1].value, 1);
    EXPECT_EQ(lines[n - 1].tag1, last);
}

TEST_F(MeasureDrawingTest, DoubleBarBeforeAKeyChange) {
    staff->layout.stemGap = 1;
    staff->layout.metric[DisplayMetric::BarGap] = 4;
    // The change is in the second measure, but the double bar belongs to the end of the first, so
    // that is the measure drawn.
    track->GetVisiblePart(1)->keyStart = 1;
    track->DrawMeasure(&list, &staff->layout, 0, 0, 0, false);
    const auto lines = Records(list, kNoteItemLine);
    ASSERT_GE(lines.size(), 2u);
    const CKScorePart* measure = track->GetVisiblePart(0);
    EXPECT_EQ(lines[lines.size() - 2].x[0], measure->x + measure->width - 1);
    EXPECT_EQ(lines.back().x[0], measure->x + measure->width - 1 - 4);
}

TEST_F(MeasureDrawingTest, MeasureNumbersSkipHiddenMeasures) {
    CKScorePart* second = track->GetVisiblePart(1);
    second->barFlags |= CKScorePart::kExplicitRepeatCount;
    // The second measure now stands for three, so the number of the one after it is 1 + 3 + 1 = 5.
    second->repeatCount = 3;
    track->DrawMeasureNumber(&list, &staff->layout, 10, 100, 2, 0);
    track->DrawMeasureNumber(&list, &staff->layout, 10, 100, 0, 0);
    const auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].code, u'5');
    EXPECT_EQ(texts[1].code, u'1');
    EXPECT_EQ(texts[1].x[0], 10);
    EXPECT_EQ(texts[1].y[0], 100 - 20 - 2);
}

}  // namespace

namespace {

class PartContentsTest : public MeasureDrawingTest {
protected:
    // Gives all lines of voice 0 the same note, which is enough because the tests look only at
    // flags. Stem top and bottom both equal the note's position, so the stem covers a single
    // pitch.
    void GiveEveryLineANote(int valueCode) {
        auto note = std::make_unique<CKScoreNote>();
        note->position = 6;
        track->notes.push_back(std::move(note));
        const int index = static_cast<int>(track->notes.size()) - 1;
        for (auto& line : track->noteLines[0]) {
            line->AddEntry(index, 60, line->duration);
            line->valueCode = static_cast<uint16_t>(valueCode);
            line->stemDir2 = 1;
            line->stemTop = line->stemBottom = 6;
        }
    }
    // Column 3 of a value's row in the glyph table is the flag that this value draws.
    std::vector<Rec> Flags(int valueCode) const { return Glyphs(list, NoteGlyphTable[valueCode][3]); }
};

TEST_F(PartContentsTest, FlagsByValue) {
    for (int value : {5, 6}) {
        GiveEveryLineANote(value);
        list.Clear();
        track->DrawPartContents(&list, &staff->layout, 0, false);
        // Both rounds look for the flag of value 5. The measure has two lines, so two flags are
        // expected, and none once the lines have value 6.
        EXPECT_EQ(Flags(5).size(), value == 5 ? 2u : 0u) << value;
    }
}

TEST_F(PartContentsTest, RepeatPassesDrawTheSourceMeasure) {
    GiveEveryLineANote(5);
    CKScorePart* measure = track->GetVisiblePart(0);
    // With bit 0x40 set and no explicit count, the measure draws nothing at all.
    measure->barFlags |= 0x40;
    measure->repeatCount = -1;
    track->DrawPartContents(&list, &staff->layout, 0, false);
    EXPECT_EQ(list.Count(), 0u);
    measure->barFlags |= CKScorePart::kExplicitRepeatCount;
    measure->repeatCount = 3;
    track->DrawPartContents(&list, &staff->layout, 0, false);
    const auto flags = Flags(5);
    // Three passes over a measure with two flags give six.
    ASSERT_EQ(flags.size(), 6u);
    // The later passes repeat the x of the source measure: flags 2 and 4 match flag 0, flags 3 and
    // 5 match flag 1.
    for (size_t k = 2; k < flags.size(); ++k) EXPECT_EQ(flags[k].x[0], flags[k % 2].x[0]);
}

}  // namespace

namespace {

// Collects the text items in drawing order. The cast keeps only the low byte, which is enough for
// the ASCII texts compared here.
std::vector<std::string> TextsOf(const NoteItemList& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.Count(); ++i) {
        const NoteItem& item = list.Item(i);
        if (item.kind != kNoteItemText) continue;
        std::string text;
        // A text that fills the whole array may have no closing zero, so the loop also stops at
        // kNoteItemTextUnits.
        for (int k = 0; k < kNoteItemTextUnits && item.text[k] != 0; ++k) text += static_cast<char>(item.text[k]);
        out.push_back(text);
    }
    return out;
}

TEST_F(MeasureDrawingTest, TempoMarkOnlyWithTheSelectedEntry) {
    CKScorePart* measure = track->GetVisiblePart(0);
    measure->tempoFirst = 0;
    measure->tempoCount = 1;
    // The measure holds the single tempo entry 0. Selecting 0 shows the mark and selecting 7 hides
    // it, but the rest of the measure is drawn either way.
    for (int selected : {0, 7}) {
        staff->layout.rap1StartTempoIndex = selected;
        NoteItemList local;
        scope.Use(local);
        local.font = &staff->layout.fonts[0];
        track->DrawMeasure(&local, &staff->layout, 0, 0, 0, false);
        const auto texts = TextsOf(local);
        const bool hasTempo = std::find(texts.begin(), texts.end(), "120") != texts.end();
        EXPECT_EQ(hasTempo, selected == 0) << selected;
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "=") != texts.end(), selected == 0);
        EXPECT_FALSE(Records(local, kNoteItemLine).empty()) << "bar lines are drawn";
    }
}

// The metronome note is centred on the middle of the box that centres "=" and the number, a line space
// below the box top (its top half would leave the page in the first system).
TEST_F(MeasureDrawingTest, MetronomeNoteSitsLevelWithItsNumber) {
    CKScorePart* measure = track->GetVisiblePart(0);
    measure->tempoFirst = 0;
    measure->tempoCount = 1;
    staff->layout.rap1StartTempoIndex = 0;
    track->DrawMeasure(&list, &staff->layout, 0, 0, 0, false);
    const int ls = track->GetLineSpace();
    const int boxTop = track->GetStaffTopY(&staff->layout) + measure->yShift - 3 * ls;
    const auto glyphs = Records(list, kNoteItemGlyph);
    const auto note = std::find_if(glyphs.begin(), glyphs.end(),
                                   [](const Rec& r) { return r.code == GlyphAt(NoteGlyphTable, NoteGlyph::MetronomeQuarter); });
    ASSERT_NE(note, glyphs.end());
    // Adding half turns the top edge into the centre, which lies 3 - 1 = 2 line spaces above the
    // staff.
    EXPECT_EQ(note->y[0] + half, boxTop + ls);
}

}  // namespace

namespace {

TEST_F(MeasureDrawingTest, FineOnlyInPrintUnderItsConditions) {
    // The first row meets all four conditions. Each of the others breaks just one, so that a
    // condition left out of the code shows up as its own failing row.
    const struct {
        bool print;
        int mode;
        uint32_t voice;
        int count;
        bool fine;
    } cases[] = {
        {true, 2, 0x100, 1, true},  {false, 2, 0x100, 1, false}, {true, 1, 0x100, 1, false},
        {true, 2, 0, 1, false},     {true, 2, 0x100, 0, false},
    };
    const int last = staff->layout.visiblePartCount - 1;
    const int first = track->GetSystemStartPart(last);
    for (const auto& c : cases) {
        staff->layout.layoutFlags = c.print ? StaffLayout::kPrint : StaffLayout::kScreen;
        staff->layout.printStyle[PrintStyle::Reflow] = c.mode;
        staff->layout.printStyle[PrintStyle::FineCount] = c.count;
        track->voice = c.voice;
        NoteItemList local;
        scope.Use(local);
        local.font = &staff->layout.fonts[0];
        // Printing goes through its own function, so the row that is not in print checks
        // DrawMeasure instead.
        if (c.print) track->DrawPrintMeasure(&local, &staff->layout, 0, first, last - first);
        else track->DrawMeasure(&local, &staff->layout, 0, first, last - first, false);
        bool fine = false;
        for (size_t i = 0; i < local.Count(); ++i) {
            const NoteItem& item = local.Item(i);
            if (item.kind == kNoteItemText && item.text[0] == u'F') {
                fine = true;
                // Colours hold red in the low byte, as in the measure number test further down, so
                // this is blue.
                EXPECT_EQ(uint32_t{item.colour}, 0xFF0000u);
            }
        }
        EXPECT_EQ(fine, c.fine) << c.print << " " << c.mode << " " << c.voice << " " << c.count;
    }
}

TEST_F(MeasureDrawingTest, BracketJoinsTwoShownTracks) {
    CKScoreTrack* second = testsupport::AddTrackLike(*staff, *track);
    testsupport::FillAllParts(*second, {{0, 480, 6}});
    testsupport::ShowAll(*staff);
    // The added track needs a place on the page, so the staff is laid out again before it is
    // drawn.
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    ASSERT_EQ(staff->VisibleTrackCount(false), 2);
    NoteItemList page, wipe;
    scope.Use(page);
    scope.Use(wipe);
    ASSERT_EQ(staff->DrawPage(1000, &page, &wipe, nullptr, nullptr), 1);
    bool brace = false;
    for (size_t i = 0; i < page.Count(); ++i) brace = brace || page.Item(i).text[0] == GlyphAt(SymbolGlyphTable, SymbolGlyph::Brace);
    EXPECT_TRUE(brace);
    staff->overwritePlay = 1;
    // Without this the brace from the first drawing would still be in the list and the second
    // check would find it.
    page.Clear();
    ASSERT_EQ(staff->DrawPage(1000, &page, &wipe, nullptr, nullptr), 1);
    brace = false;
    for (size_t i = 0; i < page.Count(); ++i) brace = brace || page.Item(i).text[0] == GlyphAt(SymbolGlyphTable, SymbolGlyph::Brace);
    EXPECT_FALSE(brace);
}

}  // namespace

namespace {

TEST_F(MeasureDrawingTest, CarriedExtenderRunsToTheMeasureEnd) {
    CKScorePart* measure = track->GetVisiblePart(1);
    measure->melismaEnd = 0;
    for (int mode : {0, 2}) {
        staff->layout.noteNameMode = mode;
        NoteItemList local;
        scope.Use(local);
        track->DrawMeasure(&local, &staff->layout, 0, track->GetSystemStartPart(1), 1 - track->GetSystemStartPart(1),
                           false);
        int extenders = 0;
        for (size_t i = 0; i < local.Count(); ++i) {
            const NoteItem& item = local.Item(i);
            // Extenders are told from bar and staff lines by their value 6.
            if (item.kind != kNoteItemLine || item.value != 6) continue;
            ++extenders;
            EXPECT_EQ(int{item.x[0]}, measure->x);
            EXPECT_EQ(int{item.x[1]}, measure->x + measure->width);
            EXPECT_EQ(int{item.lineTag}, 2);
        }
        // Note name mode 2 leaves the extender out, while mode 0 draws exactly one.
        EXPECT_EQ(extenders, mode == 0 ? 1 : 0) << mode;
    }
}

// Only a melisma the measure's first line continues from before is carried; one begun in the measure is not.
TEST_F(MeasureDrawingTest, CarriedExtenderOnlyForAMelismaFromAnEarlierMeasure) {
    CKScorePart* measure = track->GetVisiblePart(1);
    const int first = measure->firstLine[0];
    // The cases use first - 1 as a line of the earlier measure, so such a line has to exist.
    ASSERT_GT(first, 0);
    auto& lines = track->noteLines[0];
    const struct {
        const char* what;
        int openingFrom, openingTo;  // melisma of the measure's first line
        int laterFrom;               // melisma of its second line, which melismaEnd names
        int endLine;                 // line the carried extender ends at, -1 none
    } cases[] = {
        {"carried into the measure", first - 1, first + 1, first - 1, first + 1},
        {"begun in the measure", -1, -1, first, -1},
        {"carried, then another begun", first - 1, first, first + 1, first},
    };
    for (const auto& c : cases) {
        lines[first]->melismaFirst = c.openingFrom;
        lines[first]->melismaLast = c.openingTo;
        lines[first + 1]->melismaFirst = c.laterFrom;
        lines[first + 1]->melismaLast = first + 1;
        // The same in all three rows, so melismaEnd alone cannot tell whether something was
        // carried in. That must come from the melisma of the opening line.
        measure->melismaEnd = first + 1;
        NoteItemList local;
        scope.Use(local);
        local.font = &staff->layout.fonts[0];
        track->DrawMeasure(&local, &staff->layout, 0, track->GetSystemStartPart(1), 1 - track->GetSystemStartPart(1),
                           false);
        std::vector<int> ends;
        for (size_t i = 0; i < local.Count(); ++i)
            if (local.Item(i).kind == kNoteItemLine && local.Item(i).value == 6) ends.push_back(local.Item(i).x[1]);
        if (c.endLine < 0) {
            EXPECT_TRUE(ends.empty()) << c.what;
            continue;
        }
        const CKScoreNoteLine* end = lines[c.endLine].get();
        ASSERT_EQ(ends.size(), 1u) << c.what;
        // The extender reaches the right edge of the last note's head, not just the x of its tick.
        EXPECT_EQ(ends[0], track->GetTickX(measure, end->tick) + track->GetNoteLineHeadWidth(&local, end, nullptr))
            << c.what;
    }
}

}  // namespace

namespace {

// The clef change sits at the measure end, in the clef room, by the kind of track.
TEST_F(MeasureDrawingTest, ClefChangeByTrackKind) {
    const int ls = track->GetLineSpace();
    const struct {
        uint32_t flags;
        int clef;      // track clef, or the measure's first clef word on a rhythm track
        int row;
        int column;
        int lineSpaces;  // centre below the top line
        int shift;       // x moves left by this many line spaces
    } cases[] = {
        {CKBaseTrack::kInitialFlags, 1, 0, 3, 3, 0},
        {CKBaseTrack::kInitialFlags, 4, 0, 5, 1, 0},
        {CKBaseTrack::kInitialFlags, 6, 0, 4, 2, 0},
        {CKBaseTrack::kGuitarTab, 1, 0, 8, 1, 0},
        {CKBaseTrack::kUkuleleTab, 1, 0, 8, 0, 0},
        {0x2000, 4, 10, 1, 1, 1},
        {0x2000, 1, 10, 0, 3, 1},
    };
    CKScorePart* measure = track->GetVisiblePart(1);
    // Round numbers for the clef room, which begins at 300 + 200 - 30 = 470. The drum checks below
    // use that figure as it is.
    measure->x = 300;
    measure->yShift = 40;
    measure->width = 200;
    measure->clefChangeWidth = 30;
    // DrawClefChange is not told which measure to draw, so the current one has to be set first.
    StartDrawingMeasure(*track, 1);
    for (const auto& c : cases) {
        track->flags = c.flags;
        track->clef = c.clef;
        const int top = measure->yShift + track->GetStaffTopY(&staff->layout);
        // The rhythm rows take their clef from this word, the others from the track, so both are
        // set to the same value.
        measure->clefs[0] = c.clef;
        NoteItemList local;
        scope.Use(local);
        local.font = &staff->layout.fonts[0];
        track->DrawClefChange(&local, &staff->layout);
        const auto glyphs = Records(local, kNoteItemGlyph);
        ASSERT_EQ(glyphs.size(), 1u) << c.flags << " " << c.clef;
        const char16_t code = SymbolGlyphTable[c.row][c.column];
        EXPECT_EQ(glyphs[0].code, code);
        EXPECT_EQ(glyphs[0].y[0], top + c.lineSpaces * ls - half);
        const int width = local.TextExtent(std::u16string(1, code).c_str()).width;
        const int left = measure->x + measure->width - measure->clefChangeWidth - c.shift * ls;
        // The glyph is centred in a width of staffSize3x that starts at the clef room, or one line
        // space further left on a rhythm track.
        EXPECT_EQ(glyphs[0].x[0], left + (staff->layout.staffSize3x - width) / 2);
    }
    // The drum clef is no glyph but two upright bars, drawn as beam items one line space apart.
    // They begin half a line space into the clef room and one below the top line.
    track->flags = CKBaseTrack::kDrumKit;
    measure->staffLayout |= 8;
    const int top = measure->yShift + track->GetStaffTopY(&staff->layout);
    NoteItemList drums;
    scope.Use(drums);
    track->DrawClefChange(&drums, &staff->layout);
    const auto bars = Records(drums, kNoteItemBeam);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].x[0], 470 + ls / 2);
    EXPECT_EQ(bars[1].x[0], 470 + 3 * ls / 2);
    EXPECT_EQ(bars[0].y[0], top + ls);
}

// Measure numbers of grade-view section measures are red; others keep the number colour.
TEST_F(MeasureDrawingTest, SectionMeasureNumbersAreRed) {
    staff->layout.metric[DisplayMetric::PartNoColour] = 0x123456;
    const struct {
        bool gradeView;
        bool listed;
        uint32_t colour;
    } cases[] = {{true, true, 0x0000FF}, {true, false, 0x123456}, {false, true, 0x123456}};
    // Red needs both conditions at once, the grade view and a listed measure; the last two rows
    // each lack one.
    for (const auto& c : cases) {
        staff->layout.layoutFlags = c.gradeView ? StaffLayout::kScreen | StaffLayout::kGradeView : StaffLayout::kScreen;
        track->gradeParts.clear();
        // The list holds the measure's own index in the song, not its place among the visible
        // ones.
        if (c.listed) track->gradeParts.push_back(track->GetVisiblePart(2)->index);
        NoteItemList local;
        scope.Use(local);
        track->DrawMeasureNumber(&local, &staff->layout, 10, 100, 2, 0);
        ASSERT_EQ(local.Count(), 1u);
        EXPECT_EQ(uint32_t{local.Item(0).colour}, c.colour) << c.gradeView << " " << c.listed;
    }
}

}  // namespace
