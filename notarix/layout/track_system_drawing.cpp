// Drawing: one system of a track: staff lines, system start, measures and rhythm brackets.
#include <algorithm>

#include "layout/glyph_index.h"
#include "layout/mng_part_len.h"
#include "layout/midi_staff.h"
#include "layout/note_drawing_common.h"
#include "layout/note_item_list.h"
#include "layout/track_drawing.h"
#include "score/score_part.h"
#include "score/score_track.h"

using notedrawing::ListStyleScope;

namespace {

// Clef word -> SymbolGlyphTable cell and the y of its centre in line spaces below the top line.
struct ClefGlyph {
    // Compared with the clef word of the track or of its first measure in the system.
    int clef;
    int row;
    int column;
    // With 2 the glyph is centred on the middle line of a five-line staff.
    int lineSpaces;
};
constexpr ClefGlyph kClefGlyphs[] = {
    {4, 0, 5, 1}, {5, 3, 7, 1}, {6, 0, 4, 2}, {2, 3, 6, 3}, {3, 3, 5, 3},
};
// The start value of the lookup in DrawSystemStart, so any clef word missing from the table draws
// this glyph.
constexpr ClefGlyph kTrebleClef = {0, 0, 3, 3};

}  // namespace

// Also sets how far down the closing line of a printed system reaches. A track with both tab flags
// counts as guitar.
int CKScoreTrack::StaffLineCount() const {
    if (flags & kGuitarTab) return 6;
    if (flags & kUkuleleTab) return 4;
    return 5;
}

// Adds up the height of the tracks above, the margins, the offset of the system and the staff's
// own top within it. Print reads the system offset from a list, while the screen multiplies a
// fixed system height.
int CKScoreTrack::SystemStaffTop(const StaffLayout* layout, int system) const {
    if (layout == nullptr || staff == nullptr) return 0;
    const int above = std::max(GetTracksHeight(trackSlot), 0);
    int y0;
    if (layout->IsPrint()) {
        // A system outside the list gets offset 0 instead of reading past its end.
        const int top = system >= 0 && system < static_cast<int>(systemTops.size()) ? systemTops[system] : 0;
        y0 = above + layout->topMargin + layout->printTopOffset + topMargin + top + GetSystemTopPad(system);
    } else if (staff->autoCourses == 0) {
        y0 = above + topMargin + layout->systemHeight * system +
             (layout->gradeViewMode == 1 ? 0 : layout->topMargin);
    } else {
        const int pageSystems = static_cast<int>(staff->courses.size());
        // Spreads the margin over the systems of the page: with a margin of 30 and two systems,
        // the first moves down by 20 and the second by 40. Multiplying before dividing keeps the
        // integer result from losing more than the last fraction.
        y0 = above + topMargin * (system + 1) * 2 / (pageSystems + 1) + layout->systemHeight * system +
             layout->topMargin;
    }
    return y0 + GetStaffTopY(layout);
}

namespace {

// Positions are in layout coordinates and the view origin comes off only as they are written; the
// other drawing functions here do the same.
void DrawStaffLines(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout, int top,
                    int firstPart, int endX) {
    const int ls = track.GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // At least 1, so the lines do not vanish when the layout's thickness is 0.
    const int thickness = std::max(1, layout->lineThickness);
    for (int i = 0; i < track.StaffLineCount(); ++i) {
        const int y = top + i * ls - oy;
        list->AddBeam(layout->SystemLeft(firstPart) - ox, y, endX - ox, y, thickness,
                      static_cast<uint32_t>(layout->ledgerColour), 5);
    }
}

// Draws one kind of start symbol and returns, so the order of the tests is the precedence: a drum
// kit comes before the tab signs, and a tab track never gets as far as the clef lookup.
void DrawSystemStart(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                     int top, int firstPart) {
    const int ls = track.GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const int x = layout->SystemLeft(firstPart) + layout->staffSizeCopy1;
    const int box = layout->staffSize3x;
    const CKScorePart* first = track.GetVisiblePart(firstPart);
    const auto glyphAt = [&](int row, int column, int y) {
        DrawGlyph(list, x - ox, y - oy, SymbolGlyphTable[row][column], box);
    };
    if (track.IsDrumKit() && first != nullptr && (first->staffLayout & 8) != 0) {
        const int y = top + ls - oy;
        // Two upright bars: with a line space of 8 they run from 0 to 4 and from 8 to 12 past x,
        // each 16 thick.
        list->AddBeam(x - ox, y, x + ls / 2 - ox, y, 2 * ls, layout->noteColour, 0);
        list->AddBeam(x + ls - ox, y, x + 3 * ls / 2 - ox, y, 2 * ls, layout->noteColour, 0);
        return;
    }
    if (track.flags & CKBaseTrack::kGuitarTab) {
        // Only the system that opens the track gets the sign; on later ones the place stays blank.
        if (firstPart == 0) glyphAt(0, 8, top + static_cast<int>(1.3 * ls));
        return;
    }
    if (track.flags & CKBaseTrack::kUkuleleTab) {
        if (firstPart == 0) glyphAt(0, 8, top + static_cast<int>(0.7 * ls));
        return;
    }
    if (first != nullptr && first->shownTimeSig[0] == 2 && first->shownTimeSig[1] == 2) {
        glyphAt(2, 6, top + 2 * ls);
        return;
    }
    int clef = track.clef;
    // With either of these flag bits the clef comes from the system's first measure, so it can
    // differ between systems; other tracks keep one clef throughout.
    if ((track.flags & 0x6000) != 0 && first != nullptr) clef = first->clefs[0];
    ClefGlyph glyph = kTrebleClef;
    for (const ClefGlyph& entry : kClefGlyphs)
        if (entry.clef == clef) glyph = entry;
    glyphAt(glyph.row, glyph.column, top + glyph.lineSpaces * ls);
}

// The list draws with the staff's stem pen and colour while this lives.
class StemPenScope {
public:
    // The list holds the address of pen_, so this object must stay in place and outlive everything
    // drawn under it.
    StemPenScope(NoteItemList* list, const StaffLayout* layout) : scope_(list), pen_{0, 1, layout->stemColour} {
        list->pen = &pen_;
        list->curColour = layout->stemColour;
        list->curValue = 0;
        list->curLineTag = 1;
    }

private:
    // Declared first so that it is set up before the constructor body changes the list's pen and
    // colours, and torn down last.
    const ListStyleScope scope_;
    const NoteItemPen pen_;
};

}  // namespace

// On screen the staff lines and the start symbol go into the list first, then the measures from
// left to right, then the brackets. With overlayOnly just the measures are visited, and
// DrawMeasure is told so. A print layout is handed to DrawPrintSystem, which takes no overlay
// flag.
void CKScoreTrack::DrawSystem(NoteItemList* list, const StaffLayout* layout, int system, int firstPart,
                              int partCount, bool overlayOnly) const {
    if (list == nullptr || layout == nullptr) return;
    if (layout->IsPrint()) {
        DrawPrintSystem(list, layout, system, firstPart, partCount);
        return;
    }
    {
        const StemPenScope pen(list, layout);
        if (!overlayOnly) {
            const int top = SystemStaffTop(layout, system);
            const int endX = GetPartsWidth(firstPart, partCount) + layout->systemIndent + layout->SystemLeft(firstPart);
            DrawStaffLines(*this, list, layout, top, firstPart, endX);
            DrawSystemStart(*this, list, layout, top, firstPart);
        }
        for (int i = 0; i < partCount; ++i) DrawMeasure(list, layout, system, firstPart, i, overlayOnly);
    }
    if (!overlayOnly) DrawRhythmBrackets(list, layout, system, firstPart, partCount);
}

// Passes the measure as the first part with index 0, as if a system began there, and so leaves
// staff lines, start symbol and brackets alone. Print layouts are ignored.
void CKScoreTrack::RedrawMeasure(NoteItemList* list, const StaffLayout* layout, int system, int measure) const {
    if (list == nullptr || layout == nullptr || layout->IsPrint()) return;
    const StemPenScope pen(list, layout);
    DrawMeasure(list, layout, system, measure, 0, false);
}

void CKScoreTrack::DrawPrintSystem(NoteItemList* list, const StaffLayout* layout, int system,
                                   int firstPart, int partCount) const {
    if (list == nullptr || layout == nullptr) return;
    list->curTag2 = trackSlot;
    // The song header belongs to the whole print, so just the first track's opening system draws
    // it.
    if (layout->IsPrint() && trackSlot == 0 && firstPart == 0) DrawSongHeader(list, layout);
    {
        const ListStyleScope scope(list);
        const NoteItemPen pen{0, 1, layout->noteColour};
        // The pen is a local of this block; the brackets are drawn after the block, when it no
        // longer exists.
        list->pen = &pen;
        list->curColour = layout->noteColour;
        list->curValue = 1;
        list->curLineTag = 1;
        const int top = SystemStaffTop(layout, system);
        const int endX = GetPartsWidth(firstPart, partCount) + layout->systemIndent + layout->SystemLeft(firstPart);
        DrawStaffLines(*this, list, layout, top, firstPart, endX);
        const int ox = layout->viewOrigin[0];
        const int oy = layout->viewOrigin[1];
        // Closes the system one pixel inside its right end. Five lines with a line space of 8 give
        // a stroke from top to top + 33, the extra 1 reaching over the last line.
        list->AddLine(endX - 1 - ox, top - oy, endX - 1 - ox,
                      top + (StaffLineCount() - 1) * GetLineSpace() + 1 - oy, -1, 0);
        DrawSystemStart(*this, list, layout, top, firstPart);
        for (int i = 0; i < partCount; ++i) DrawPrintMeasure(list, layout, system, firstPart, i);
    }
    DrawRhythmBrackets(list, layout, system, firstPart, partCount);
}

// Looks for runs of neighbouring measures marked noAccidentals and draws one labelled bracket for
// each run. A missing or unmarked measure ends a run, and so does the end of the system, so a run
// that goes on in the next system gets a second bracket there.
void CKScoreTrack::DrawRhythmBrackets(NoteItemList* list, const StaffLayout* layout, int, int firstPart,
                                      int partCount) const {
    if (list == nullptr || layout == nullptr) return;
    const int ls = GetLineSpace();
    const int q = ls / 4;
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // Left edge of the measure's contents: past the lead-in and signatures, plus the spacing's own
    // offset for the first tick when there is one.
    const auto areaStart = [&](const CKScorePart* m) {
        int a = m->x + m->leadIn + m->keySigWidth + m->timeSigWidth;
        if (staff->Spacing() != nullptr) a += static_cast<int>(staff->Spacing()->TickToX(m, m->startTick, this));
        return a;
    };
    const auto areaWidth = [](const CKScorePart* m) {
        return std::max(0, m->width - m->clefChangeWidth - m->timeSigWidth - m->keySigWidth - m->leadIn);
    };
    int i = 0;
    while (i < partCount) {
        const CKScorePart* m1 = GetVisiblePart(firstPart + i);
        if (m1 == nullptr || !m1->noAccidentals) {
            ++i;
            continue;
        }
        // j is the last measure of the run and is included: if measures 2 to 4 are marked, j ends
        // at 4 and the outer loop goes on at 5.
        int j = i;
        while (j + 1 < partCount) {
            const CKScorePart* next = GetVisiblePart(firstPart + j + 1);
            if (next == nullptr || !next->noAccidentals) break;
            ++j;
        }
        const CKScorePart* m2 = GetVisiblePart(firstPart + j);
        const int c1 = areaWidth(m1);
        const int c2 = areaWidth(m2);
        // Both ends are drawn in by a ninth of their own measure: a single measure with contents
        // from 100 to 190 gets a bracket from 110 to 180.
        const int x1 = areaStart(m1) + std::max(0, c1) / 9;
        const int x2 = areaStart(m2) + c2 - c2 / 9;
        const int top = m1->yShift + GetStaffTopY(layout);
        const int yb = top + 2 * ls - q;
        const uint32_t colour = layout->stemColour;
        const uint32_t savedColour = list->curColour;
        const FontHolder* savedFont = list->font;
        list->curColour = colour;
        list->font = &layout->fonts[4];
        // With a line space of 8, q is 2: the long bar lies at top + 14 with thickness 4 between
        // the two end pieces, which are 2 wide and 16 thick.
        list->AddBeam(x1 + q - ox, yb - oy, x2 - q - ox, yb - oy, 2 * q, colour, 0);
        list->AddBeam(x2 - q - ox, top + ls - oy, x2 - ox, top + ls - oy, 2 * ls, colour, 0);
        list->AddBeam(x1 - ox, top + ls - oy, x1 + q - ox, top + ls - oy, 2 * ls, colour, 0);
        // Needs the font set above, since the width is measured with the list's current one. A
        // label 40 wide between 110 and 180 starts at 125, which centres it.
        const int w = list->TextExtentUtf8("Rhythm").width;
        list->AddTextUtf8("Rhythm", (x2 - w + x1) / 2 - ox, top - oy);
        list->curColour = savedColour;
        list->font = savedFont;
        list->curValue = 0;
        list->curLineTag = 1;
        i = j + 1;
    }
}
