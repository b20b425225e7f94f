/*
 * Checks the geometry of a laid-out track: vertical positions, the mapping between ticks and x,
 * measure text widths, beam slopes, glyph widths and mark overlap. The fixture builds one song of
 * eight equal measures and lays it out, and the tests then read the results or alter single fields
 * and call one function again. Most expected values are derived from the layout's own fields, so
 * they hold for whatever sizes the layout picks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/relayout.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/note_item_list.h"
#include "layout/row_placement.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::FirstTrack;

class TrackLayoutTest : public ::testing::Test {
protected:
    // The order counts: the measures need their note lines and must be shown before the layout
    // runs. A failed assertion here keeps the test body from running on a staff without a layout.
    void SetUp() override {
        testsupport::SmallSongOptions options;
        options.measures = 8;
        staff = testsupport::MakeSmallSong(options);
        scope.Use(*staff);
        track = FirstTrack(*staff);
        // The three lines of 120, 120 and 240 ticks fill a 480-tick measure; tests below rely on
        // their starts at 0, 120 and 240.
        testsupport::FillAllParts(*track, {{0, 120, 3}, {120, 120, 3}, {240, 240, 6}});
        testsupport::ShowAll(*staff);
        staff->layout.maxWidth = 1262;
        staff->layout.maxHeight = 695;
        ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    }
    const StaffLayout* Layout() const { return &staff->layout; }
    // Members are destroyed in reverse order, so the scope, declared first, outlives the staff
    // that uses it.
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(TrackLayoutTest, PositionsCountHalfLineSpacesUpFromTheBottomLine) {
    track->lineSpace = 10;
    const CKScorePart* part = track->GetVisiblePart(0);
    const int top = track->GetStaffTopY(Layout());
    // One position is half of lineSpace, 5 here, and y grows downwards: y = top + (10 - position)
    // * 5, which gives 50, 0 and 60 for the three cases.
    EXPECT_EQ(track->GetPositionY(Layout(), part, 0, false), top + 50);
    EXPECT_EQ(track->GetPositionY(Layout(), part, 10, false), top);
    EXPECT_EQ(track->GetPositionY(Layout(), part, -2, false), top + 60);
}

// The first track is the top one of the shown order, whichever slot the last page drawn gave it.
TEST_F(TrackLayoutTest, PrintTopLineOfTheFirstTrack) {
    StaffLayout print;
    print.layoutFlags = StaffLayout::kPrint;
    print.printTopOffset = 30;
    track->lineSpace = 12;
    // A second track is needed so that the first can be placed second in the shown order.
    staff->tracks.push_back(std::make_unique<CKScoreTrack>(staff.get()));
    const struct {
        uint32_t flags;
        int slot;
        int top;
    } cases[] = {{CKBaseTrack::kUkuleleTab, 0, 30 + 48 + 42}, {CKBaseTrack::kGuitarTab, 1, 30 + 48},
                 {CKBaseTrack::kDrumKit, 0, 30 + 60 + 42},   {0, 0, 30 + 107},
                 {0, 1, 30 + 65}};
    for (const auto& c : cases) {
        track->flags = c.flags;
        staff->auxList = c.slot == 0 ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
        // trackSlot is set to the opposite of the real slot, so a result read from it instead of
        // from auxList would fail. Being first in the order adds 42, as in 107 against 65 for a
        // track without flags.
        track->trackSlot = 1 - c.slot;
        EXPECT_EQ(track->GetStaffTopY(&print), c.top) << c.flags << "/" << c.slot;
    }
}

// The row placement shifts the row's measures; drawing them reads the shift and writes none back.
TEST_F(TrackLayoutTest, RowPlacementShiftsTheMeasuresAndDrawingKeepsIt) {
    const int shift = track->SystemStaffTop(Layout(), 1) - track->GetStaffTopY(Layout());
    // If both rows had the same shift, the checks below would pass even with the wrong row, so the
    // test stops here in that case.
    ASSERT_NE(shift, track->SystemStaffTop(Layout(), 0) - track->GetStaffTopY(Layout()));
    PlaceTrackRow(*track, staff->layout, 1, 0, 2);
    NoteItemList list;
    scope.Use(list);
    list.font = &staff->layout.fonts[0];
    track->DrawSystem(&list, &staff->layout, 0, 0, 2, false);
    // The row chosen by the placement must survive the drawing call.
    EXPECT_EQ(track->curSystem, 1);
    for (int m : {0, 1}) EXPECT_EQ(track->GetVisiblePart(m)->yShift, shift) << m;
}

TEST_F(TrackLayoutTest, TickXGrowsThroughTheMeasure) {
    const CKScorePart* part = track->GetVisiblePart(1);
    const int start = track->GetTickX(part, part->startTick);
    // Tick 0 of a measure lies after the signatures and the lead-in, not at the measure's left
    // edge.
    EXPECT_EQ(start, part->x + part->timeSigWidth + part->keySigWidth + part->leadIn);
    EXPECT_LT(start, track->GetTickX(part, part->startTick + 120));
    EXPECT_LT(track->GetTickX(part, part->startTick + 120), track->GetTickX(part, part->startTick + 240));
    EXPECT_LE(track->GetTickX(part, part->startTick + 479), part->x + part->width);
}

TEST_F(TrackLayoutTest, WipeAreaCoversTheCurrentLine) {
    const CKScorePart* part = track->GetVisiblePart(0);
    ItemBox rect{};
    // Tick 130 falls in the second line, which covers 120 to 240. The tick comes back unchanged,
    // while the box spans the whole line.
    const int mapped = track->GetWipeArea(Layout(), 0, 0, part->startTick + 130, &rect);
    EXPECT_EQ(mapped, part->startTick + 130);
    EXPECT_EQ(rect.left, track->GetTickX(part, part->startTick + 120));
    EXPECT_EQ(rect.right, track->GetTickX(part, part->startTick + 240));
    EXPECT_GT(rect.bottom, rect.top);
}

// A cursor at tick 1 is held at length / 12, 40 ticks for a measure of 480, and so shares its x
// with the cursor placed exactly there.
TEST_F(TrackLayoutTest, CursorInTheFirstTwelfthStaysAtTheTwelfth) {
    const CKScorePart* part = track->GetVisiblePart(2);
    ItemBox early{}, twelfth{}, later{};
    ASSERT_TRUE(track->GetCursorArea(Layout(), part->startTick + 1, &early));
    ASSERT_TRUE(track->GetCursorArea(Layout(), part->startTick + part->length / 12, &twelfth));
    ASSERT_TRUE(track->GetCursorArea(Layout(), part->startTick + 300, &later));
    EXPECT_EQ(early.left, twelfth.left);
    EXPECT_LT(twelfth.left, later.left);
    EXPECT_GE(early.left, part->x);
    EXPECT_LE(later.left, part->x + part->width);
}

TEST_F(TrackLayoutTest, PartXAtTimeInvertsTickX) {
    for (int v : {0, 3, 6}) {
        const CKScorePart* part = track->GetVisiblePart(v);
        const int system = track->GetSystemOfPart(v);
        // The extra 1 puts the point just inside the row, as y decides which system is searched.
        const int y = Layout()->topMargin + Layout()->systemHeight * system + 1;
        for (int offset : {120, 240, 400}) {
            const int x = track->GetTickX(part, part->startTick + offset);
            // x is a whole pixel while ticks are finer, so the way back may miss by a few ticks.
            EXPECT_NEAR(track->GetPartXAtTime(x, y, Layout()), part->startTick + offset, 3) << v << "/" << offset;
        }
    }
}

TEST_F(TrackLayoutTest, KeySignatureWidthCountsItsSigns) {
    const int one = track->GetKeySigWidth(Layout(), 1, false);
    const int three = track->GetKeySigWidth(Layout(), -3, false);
    EXPECT_GT(three, one);
    EXPECT_GE(three, 3 * track->GetLineSpace());
    // Without a layout there are no sizes to measure with, and the width is 0.
    EXPECT_EQ(track->GetKeySigWidth(nullptr, 3, false), 0);
    // A hostile count takes the room of the seven signs drawn.
    EXPECT_EQ(track->GetKeySigWidth(Layout(), -128, false), track->GetKeySigWidth(Layout(), -7, false));
    EXPECT_EQ(track->GetKeySigWidth(Layout(), 100, true), track->GetKeySigWidth(Layout(), 7, true));
}

TEST_F(TrackLayoutTest, TextWidthsFollowTheLayout) {
    CKScorePart* part = track->GetVisiblePart(3);
    part->keyStart = 0;
    part->meterStart = 1;
    part->clefChange = 1;
    track->SetPartTextWidths(part, Layout(), false, false);
    EXPECT_EQ(part->keySigWidth, 0);
    EXPECT_EQ(part->timeSigWidth, Layout()->staffSizeCopy4 + Layout()->staffSize2x + Layout()->staffSizeCopy5);
    EXPECT_EQ(part->clefChangeWidth, Layout()->staffSizeCopy1 + Layout()->staffSize3x);
    part->keySig = 2;
    // keyStart is still 0, so the width now comes from the third argument, which asks for the
    // signature regardless.
    track->SetPartTextWidths(part, Layout(), true, false);
    EXPECT_EQ(part->keySigWidth, track->GetKeySigWidth(Layout(), 2, false));
}

TEST_F(TrackLayoutTest, BeamSlopeOfTwoLines) {
    CKScorePart* part = track->GetVisiblePart(0);
    const int first = part->firstLine[0];
    CKScoreNoteLine* a = track->GetNoteLine(first, 0);
    CKScoreNoteLine* b = track->GetNoteLine(first + 1, 0);
    // Stems point down here, so each tip lies a stem length below the line's bottom position, and
    // the stem is added to y.
    a->stemDir = b->stemDir = 2;
    a->stemBottom = 9;
    b->stemBottom = 11;
    float slope = 0, offset = 0;
    ASSERT_EQ(track->ComputeBeamSlope(Layout(), part, 0, first, 2, &slope, &offset, true), 0);
    const float stem = static_cast<float>(track->GetStemLength());
    const float tip0 = track->GetPositionY(Layout(), part, 9, false) + stem;
    const float tip1 = track->GetPositionY(Layout(), part, 11, false) + stem;
    const float x0 = track->GetTickXFloat(part, a->tick, 0);
    const float x1 = track->GetTickXFloat(part, b->tick, 0);
    EXPECT_FLOAT_EQ(slope, (tip0 - tip1) / (x0 - x1));
    // The beam is the line y = slope * x + offset, so putting in the first stem's x must return
    // that stem's tip.
    EXPECT_NEAR(slope * x0 + offset, tip0, 0.01);

    EXPECT_EQ(track->ComputeBeamSlope(Layout(), part, 0, first, 4, &slope, &offset, true), 1);
    // In the drum layout even the pair that slanted above stays flat; a result of 1 means there is
    // no slope to use.
    track->flags = CKBaseTrack::kDrumKit;
    part->staffLayout |= 0x8;
    EXPECT_EQ(track->ComputeBeamSlope(Layout(), part, 0, first, 2, &slope, &offset, true), 1);
}

// A slanted beam joins lines of at most two beams: sixteenths slant, thirty-seconds stay flat.
TEST_F(TrackLayoutTest, BeamSlopeNeedsAtMostTwoBeams) {
    CKScorePart* part = track->GetVisiblePart(0);
    const int first = part->firstLine[0];
    CKScoreNoteLine* lines[2] = {track->GetNoteLine(first, 0), track->GetNoteLine(first + 1, 0)};
    lines[0]->stemDir = lines[1]->stemDir = 2;
    lines[0]->stemBottom = 9;
    lines[1]->stemBottom = 11;
    for (const auto& [valueCode, flat] : {std::pair{0, 1}, {1, 0}, {2, 0}, {3, 0}}) {
        for (CKScoreNoteLine* line : lines) line->valueCode = static_cast<uint16_t>(valueCode);
        float slope = 0, offset = 0;
        EXPECT_EQ(track->ComputeBeamSlope(Layout(), part, 0, first, 2, &slope, &offset, false), flat) << valueCode;
    }
}

// Head widths measure the glyph the drawing writes: the rest of the value, the fret number.
TEST_F(TrackLayoutTest, HeadWidthMeasuresTheDrawnGlyph) {
    NoteItemList list;
    scope.Use(list);
    list.font = &staff->layout.fonts[0];
    CKScoreNoteLine* line = track->GetNoteLine(track->GetVisiblePart(0)->firstLine[0], 0);
    // Reads the first character of the latest measuring call, or 0 when nothing was measured,
    // which ties a width to the glyph it came from.
    const auto measured = [&]() -> char16_t {
        const auto& calls = scope.measurer.Calls();
        return calls.empty() ? 0 : calls.back().text[0];
    };
    line->kind = CKScoreNoteLine::kRest;
    const struct {
        int valueCode;
        char16_t code;
    } rests[] = {{0, NoteGlyphTable[16][2]}, {5, NoteGlyphTable[15][1]}, {6, NoteGlyphTable[16][8]},
                 {11, GlyphAt(NoteGlyphTable, NoteGlyph::WholeRest)}};
    for (const auto& c : rests) {
        line->valueCode = static_cast<uint16_t>(c.valueCode);
        EXPECT_GT(track->GetNoteLineHeadWidth(&list, line, nullptr), 0);
        EXPECT_EQ(measured(), c.code) << c.valueCode;
    }
    // Code 12 has no rest glyph, so the width is 0.
    line->valueCode = 12;
    EXPECT_EQ(track->GetNoteLineHeadWidth(&list, line, nullptr), 0);

    line->kind = CKScoreNoteLine::kNotes;
    line->valueCode = 6;
    auto note = std::make_unique<CKScoreNote>();
    // The raw pointer stays valid after the move, since the track takes over the same object. The
    // line refers to it by index, so the note must be in notes before AddEntry.
    CKScoreNote* n = note.get();
    track->notes.push_back(std::move(note));
    line->AddEntry(static_cast<int32_t>(track->notes.size()) - 1, 60, line->duration);
    // Fret 0 on the ukulele picks a different glyph per string, [9][3] for string 4 and [9][0] for
    // string 1. A fixed position shows a slash whatever the fret is.
    const struct {
        uint32_t flags;
        int fret;
        int string;
        int fixed;
        char16_t code;
    } frets[] = {
        {CKBaseTrack::kGuitarTab, 12, 1, 0, TextGlyphTable[10][2]},
        {CKBaseTrack::kGuitarTab, 24, 1, 0, TextGlyphTable[11][4]},
        {CKBaseTrack::kUkuleleTab, 0, 4, 0, TextGlyphTable[9][3]},
        {CKBaseTrack::kUkuleleTab, 0, 1, 0, TextGlyphTable[9][0]},
        {CKBaseTrack::kGuitarTab, 5, 2, 1, GlyphAt(SymbolGlyphTable, SymbolGlyph::Slash)},
    };
    for (const auto& c : frets) {
        track->flags = c.flags;
        n->tabFret = c.fret;
        n->tabString = c.string;
        n->fixedPosition = c.fixed;
        EXPECT_GT(track->GetNoteLineHeadWidth(&list, line, nullptr), 0);
        EXPECT_EQ(measured(), c.code) << c.fret << " on string " << c.string;
    }
    // The fixed position of the last case is still set, yet a negative fret leaves nothing to
    // draw.
    n->tabFret = -1;
    EXPECT_EQ(track->GetNoteLineHeadWidth(&list, line, nullptr), 0);
}

TEST_F(TrackLayoutTest, DifferingRepeatGetsBeamGeometryForBothPasses) {
    auto beam = [&](int p) {
        const CKScorePart* part = track->parts[p].get();
        CKScoreNoteLine* head = track->GetNoteLine(part->firstLine[0], 0);
        head->flags |= 0x10000;
        head->beamGroup = 2;
        for (int k = 0; k < 2; ++k) {
            CKScoreNoteLine* line = track->GetNoteLine(part->firstLine[0] + k, 0);
            line->stemDir2 = 1;
            // 5 is a value the geometry pass must overwrite, so a line it never visits is noticed.
            line->beamLevels[3] = 5;
        }
        return head;
    };
    CKScoreNoteLine* first = beam(0);
    CKScoreNoteLine* second = beam(4);
    CKScorePart* part = track->parts[0].get();
    part->barFlags |= 0x40;
    part->sameNotes = 0;
    part->repeatCount = 4;
    // Part 4 is no longer shown and can be reached only through part 0, whose repeatCount of 4
    // leads to it: 0 + 4. With sameNotes at 0 its own beams are needed.
    track->visibleParts.erase(track->visibleParts.begin() + 4);
    track->ComputeBeamGeometry(Layout());
    EXPECT_EQ(first->beamLevels[3], 1);
    EXPECT_EQ(second->beamLevels[3], 1);
}

TEST_F(TrackLayoutTest, MarkOverlapUsesTheMiddleHalf) {
    CKScoreTrack* second = testsupport::AddTrackLike(*staff, *track);
    testsupport::ShowAll(*staff);
    staff->VisibleTrack(1);
    auto mark = [&](uint32_t flagsD, int endTick) {
        auto m = std::make_unique<ScoreMark>();
        m->flagsD = flagsD;
        m->endTick = endTick;
        second->markCopies.push_back(std::move(m));
    };
    // The pair of marks spans ticks 100 to 300. They sit on the second track, while the question
    // is put to the first.
    mark(0x8, 100);
    mark(0x40, 300);
    const struct {
        int start, width, overlap;
    } cases[] = {{0, 400, 1}, {400, 100, 0}, {250, 200, 1}, {-100, 200, 0}, {80, 100, 1}};
    // Only the middle half of start and width counts: 0 and 400 give 100 to 300, -100 and 200 give
    // -50 to 50, which misses. 250 and 200 give 300 to 400, and touching the end at 300 is enough.
    for (const auto& c : cases) EXPECT_EQ(track->HasMarkOverlap(c.start, c.width), c.overlap) << c.start;
}

}  // namespace
