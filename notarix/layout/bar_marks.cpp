// Repeat signs, first and second endings, segno, coda and the D.S text of a printed measure.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "layout/glyph_index.h"
#include "layout/measure_glyph.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_drawing.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws the repeat and jump marks of one measure of a printed track, chosen by the measure's
// barFlags and, for some marks, by the flags of the measure before it. DrawBarMarks first works
// out the staff edges and stroke sizes, then goes through the flag groups from the left edge to
// the right, adding items to the NoteItemList through local helpers. Endings, segno, coda and the
// pass count are drawn for trackSlot 0 alone, so a system shows them once, while repeat bars have
// no such limit.
constexpr uint64_t kStartRepeat = 0x40;
constexpr uint64_t kStartRepeatGroup = 0x80 | 0x400 | 0x2000;
constexpr uint64_t kSegno = 0x200 | 0x1000;
constexpr uint64_t kFirstEnding = 0x10000;
constexpr uint64_t kEndRepeatEnding = 0x20000;
constexpr uint64_t kDalSegno = 0x100000 | 0x800000;
constexpr uint64_t kCoda = 0x80000 | 0x400000;
// Holds all bits of kEndRepeat and kDalSegno, because their tests are nested inside this group's
// block. A bit added to either of those must be added here as well, or its mark is not reached.
constexpr uint64_t kEndGroup = 0x20000 | 0x100000 | 0x800000 | 0x100 | 0x800 | 0x4000;
constexpr uint64_t kEndRepeat = 0x20000 | 0x100;
constexpr uint64_t kAfterRepeatGroup = 0x20000 | 0x100000 | 0x800000;
constexpr uint32_t kDalSegnoColour = 0xFF0000;
constexpr uint32_t kDalSegnoVoiceBit = 0x100;
constexpr int kFontSlotDalSegno = 5;
constexpr int kFontSlotText = 4;
constexpr double kWingAngle = 0.785;


}  // namespace

void CKScoreTrack::DrawBarMarks(NoteItemList* list, const StaffLayout* layout, int measureIndex) const {
    const CKScorePart* measure = GetVisiblePart(measureIndex);
    if (list == nullptr || layout == nullptr || measure == nullptr || staff == nullptr || !layout->IsPrint()) return;
    const CKScorePart* previous = measureIndex > 0 ? GetVisiblePart(measureIndex - 1) : nullptr;
    const uint64_t bar = measure->barFlags;
    const int ls = GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const int y0 = measure->yShift;
    const int top = y0 + GetStaffTopY(layout);
    const int bottom = top + (StaffLineCount() - 1) * ls;
    // Repeat bars and endings begin after the key signature, not at the measure's left edge.
    const int xk = measure->x + measure->keySigWidth;
    const int xe = measure->x + measure->width;
    const int r = std::max(1, static_cast<int>(ls / 5.0 + 0.5));
    const int thick = std::max(1, layout->metric[DisplayMetric::EndBarWidth]);
    const int gap = std::max(1, layout->metric[DisplayMetric::BarGap]);
    const uint32_t dotColour = static_cast<uint32_t>(layout->metric[DisplayMetric::RepeatDotColour]);
    const bool joined = View().pianoScore && layout->tracksPerSystem > 1;
    const int dx = static_cast<int>(2 * ls * std::cos(kWingAngle));
    const int dy = static_cast<int>(2 * ls * std::sin(kWingAngle));
    // The dots normally sit in the second and third spaces, either side of a five-line staff's
    // middle line. With ls 8 their centres are top + 12 and top + 20; a ukulele tab moves them to
    // top + 4 and top + 12.
    const int dotShift = (flags & kUkuleleTab) ? -ls : 0;
    const NoteItemPen pen{0, 1, layout->noteColour};

    // The helpers take layout positions and subtract the view origin themselves, so callers must
    // not subtract it first. The direct AddTextUtf8 calls below do it by hand.
    const auto line = [&](int x0, int ya, int x1, int yb) { list->AddLine(x0 - ox, ya - oy, x1 - ox, yb - oy, -1, 0); };
    const auto dots = [&](int left) {
        for (int centre : {top + ls + ls / 2 + dotShift, top + 2 * ls + ls / 2 + dotShift})
            list->AddEllipse({left - ox, centre - r - oy, left + 2 * r - ox, centre + r - oy}, dotColour, true);
    };
    // Two slanted bars, one rising from the top line and one falling from the bottom line, at
    // about 45 degrees; sign 1 leans them right, -1 left. With ls 10 each tip lies 14 pixels out
    // and 14 up or down.
    const auto wings = [&](int xa, int xb, int sign) {
        DrawFilledQuad(list, xa - ox, top - oy, xa + sign * dx - ox, top - dy - oy, xb + sign * dx - ox,
                       top + ls / 2 - dy - oy, xb - ox, top + ls / 2 - oy, dotColour);
        DrawFilledQuad(list, xa - ox, bottom - oy, xa + sign * dx - ox, bottom + dy - oy, xb + sign * dx - ox,
                       bottom - ls / 2 + dy - oy, xb - ox, bottom - ls / 2 - oy, dotColour);
    };
    // Repeat lines reach the neighbour track of a piano score.
    int lineTop = top;
    int lineBottom = bottom;
    // The upper track extends its bars down to the second track's bottom line, and a lower one
    // extends its own up to the measure's top, so the strokes close the space between the staves.
    if (joined) {
        if (trackSlot == 0) {
            if (const CKScoreTrack* next = staff->VisibleTrack(1))
                lineBottom = next->SystemStaffTop(layout, curSystem) + (next->StaffLineCount() - 1) * next->GetLineSpace();
        } else {
            lineTop = y0;
        }
    }
    const auto glyph = [&](int row, int column, int x, int y, bool centredOnX) {
        DrawStateGuard guard(list);
        list->curColour = 0;
        list->font = &layout->fonts[kFontSlotNotation];
        const char16_t code = SymbolGlyphTable[row][column];
        int width = 0;
        MeasureGlyph(code, list, &width, nullptr);
        DrawGlyph(list, (centredOnX ? x - width / 2 : x) - ox, y - oy, code);
    };
    // With a key signature the sign's left edge starts at the signature's middle; without one the
    // sign is centred on the measure's left edge. Callers pass keySigWidth == 0 as centredOnX to
    // match.
    const auto segnoOrCodaX = [&]() { return measure->keySigWidth != 0 ? measure->x + measure->keySigWidth / 2 : measure->x; };

    // The first measure gets no start sign, and later ones need kStartRepeat together with a bit
    // of the group.
    if (measureIndex > 0 && (bar & kStartRepeatGroup) != 0 && (bar & kStartRepeat) != 0) {
        {
            DrawStateGuard guard(list);
            list->pen = &pen;
            list->curValue = 0;
            list->curLineTag = 1;
            for (int j = 0; j < thick; ++j) line(xk + j, lineTop, xk + j, lineBottom + 1);
            // With thick 3 and gap 4 the heavy bar covers xk to xk + 2, the thin line is at xk + 6
            // and the dots begin at xk + 10.
            int x = xk + thick - 1 + gap;
            line(x, lineTop, x, lineBottom + 1);
            x += gap;
            dots(x);
            if (!View().pianoScore) wings(xk, xk + gap, 1);
        }
        if (trackSlot == 0 && (bar & kSegno) != 0) {
            // After such a measure, a second ending's hook or a coda may already take the top two
            // spaces here, so the segno goes two line spaces lower: y0 + 24 instead of y0 + 8 with
            // ls 8.
            const bool afterEnd = previous != nullptr && (previous->barFlags & kAfterRepeatGroup) != 0;
            glyph(1, 4, segnoOrCodaX(), y0 + ls + (afterEnd ? 2 * ls : 0), measure->keySigWidth == 0);
        }
    }
    if (trackSlot == 0 && (bar & kFirstEnding) != 0) {
        DrawStateGuard guard(list);
        list->pen = &pen;
        line(xk, y0, xk, y0 + 2 * ls + 1);
        line(xk, y0, xe, y0);
        DrawMeasureNumber(list, layout, xk, y0 + 2 * ls, measureIndex, 1);
    }
    if (trackSlot == 0 && (bar & kCoda) != 0) glyph(1, 6, segnoOrCodaX(), y0 + ls, measure->keySigWidth == 0);
    if ((bar & kEndGroup) != 0) {
        if ((bar & kEndRepeat) != 0) {
            DrawStateGuard guard(list);
            list->pen = &pen;
            for (int j = 0; j < thick; ++j) line(xe - 1 - j, lineTop, xe - 1 - j, lineBottom + 1);
            // Mirrors the start sign, but with half a gap before the dots. With thick 3, gap 4 and
            // r 2 the heavy bar covers xe - 3 to xe - 1, the thin line is at xe - 7 and the dots
            // span xe - 13 to xe - 9.
            const int thin = xe - 1 - (thick - 1) - gap;
            line(thin, lineTop, thin, lineBottom + 1);
            dots(thin - (2 * r + gap / 2));
            if (!View().pianoScore) wings(xe, xe - gap, -1);
        }
        // The count of passes over the end of a repeat joined from passes of the song.
        if (trackSlot == 0 && (bar & kEndRepeat) != 0 && measure->HasMarkGroupA() && measure->repeatCount >= 0) {
            DrawStateGuard guard(list);
            list->curColour = 0;
            list->font = &layout->fonts[kFontSlotText];
            char text[16];
            std::snprintf(text, sizeof text, "%dx", measure->GetRepeatCount());
            const TextExtentSize size = list->TextExtentUtf8(text);
            // Above the end wing when there is one.
            const int above = View().pianoScore ? ls / 2 : dy + ls / 2;
            // The text ends at the measure's right edge. With ls 10 and wings its lower edge is at
            // top - 19, half a line space over the wing tip at top - 14.
            list->AddTextUtf8(text, xe - size.width - ox, top - above - size.height - oy, -1, 0);
        }
        // The voice bit, not the track slot, picks the track that carries this text.
        if ((bar & kDalSegno) != 0 && (voice & kDalSegnoVoiceBit) != 0) {
            DrawStateGuard guard(list);
            list->curColour = kDalSegnoColour;
            list->font = &layout->fonts[kFontSlotDalSegno];
            const int width = list->TextExtentUtf8("D.S").width;
            // The maximum keeps the text from starting above the bottom staff line when the staff
            // area is short.
            const int y = std::max(bottom, y0 + GetStaffAreaHeight(measure) - 2 * ls);
            list->AddTextUtf8("D.S", xe - width - ox, y - oy, -1, 0);
        }
        if (trackSlot == 0 && (bar & kSegno) != 0) glyph(1, 4, xe, y0 + ls, measure->keySigWidth == 0);
    }
    if (trackSlot == 0 && previous != nullptr) {
        // A second ending has no flag of its own: it follows from 0x20000 on the measure before.
        // An end repeat marked only by 0x100 brings no bracket.
        if ((previous->barFlags & kEndRepeatEnding) != 0) {
            DrawStateGuard guard(list);
            list->pen = &pen;
            line(xk, y0, xe, y0);
            line(xk, y0, xk, y0 + 2 * ls + 1);
            DrawMeasureNumber(list, layout, xk + 5, y0 + 2 * ls, measureIndex, 2);
        }
        if ((previous->barFlags & kDalSegno) != 0) glyph(1, 6, segnoOrCodaX(), y0 + ls, measure->keySigWidth == 0);
    }
}
