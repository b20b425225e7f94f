// Octave-sign labels with their dashed lines and end hooks over shifted note lines.
#include <algorithm>
#include <cstdlib>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_drawing_common.h"
#include "layout/note_item_list.h"
#include "layout/octave_runs.h"
#include "layout/track_drawing.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Writes a parenthesis in the tuplet numbers' font, centred on line y from x; returns its width.
int DrawParenthesis(NoteItemList* list, const StaffLayout* layout, int x, int y, const char* text) {
    // The caller goes on drawing label glyphs after the parenthesis, so its font is kept here and
    // put back before returning.
    const FontHolder* label = list->font;
    list->font = &layout->fonts[notedrawing::kFontSlotTuplet];
    const TextExtentSize size = NoteItemList::MeasureTextUtf8(list, text);
    list->AddTextUtf8(text, x, y - size.height / 2, -1, 0);
    list->font = label;
    return size.width;
}
}  // namespace

// Draws one measure's share of the octave lines. Each piece from OctaveRunPieces gets a label if
// it needs one, then dashes from the end of the label, then a hook if its span asks for it.
void CKScoreTrack::DrawOctaveLines(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                   int y) const {
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    if (!ShowsOctaveLines(*this, *layout, *measure)) return;
    const int ls = GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const bool systemStart = std::find(systemStarts.begin(), systemStarts.end(), measure->visibleIndex) !=
                             systemStarts.end();

    DrawStateGuard guard(list);
    // The octave-line colour is the copied scaled flag.
    const uint32_t colour = static_cast<uint32_t>(layout->scaledFlag);
    // The list holds only the address of this local, so pen must outlive every drawing call below.
    const NoteItemPen pen{0, 1, colour};
    list->pen = &pen;
    list->curColour = colour;
    list->curValue = 0;
    list->curLineTag = 1;
    list->font = &layout->fonts[kFontSlotNotation];

    for (const OctaveRunPiece& piece : OctaveRunPieces(*this, *layout, *measure)) {
        // The hook stands past the label, or is left out.
        const OctavePieceSpan span = OctavePieceX(*this, list, *layout, *measure, piece);
        const int x0 = span.left;
        const int x1 = span.right;
        const OctaveLabelGlyphs label = OctaveLabelFor(piece.shift);
        // The trailing zero makes the single glyph a terminated string for measuring.
        const char16_t numberText[2] = {label.number, 0};
        const int labelHeight = std::min(list->TextExtent(numberText).height, kOctaveLabelSpaces * ls);
        const int lineY = OctaveLineY(*this, *layout, *measure, piece, y, labelHeight);
        // Runs in coordinates before the view origin is subtracted, and moves right by each width
        // drawn. From 100, widths of 8 and 6 bring the dashes to 114. A piece that neither starts
        // here nor opens a system has no label, so its dashes begin at x0.
        int dashFrom = x0;
        if (piece.starts) {
            dashFrom += DrawGlyph(list, x0 - ox, lineY - oy, label.number).width;
            dashFrom += DrawGlyph(list, dashFrom - ox, lineY - oy, label.suffix).width;
        } else if (systemStart) {
            // A line carried into a system says so: its label in parentheses.
            dashFrom += DrawParenthesis(list, layout, x0 - ox, lineY - oy, "(");
            dashFrom += DrawGlyph(list, dashFrom - ox, lineY - oy, label.number).width;
            dashFrom += DrawGlyph(list, dashFrom - ox, lineY - oy, label.suffix).width;
            dashFrom += DrawParenthesis(list, layout, dashFrom - ox, lineY - oy, ")");
        }
        // A label that fills the span leaves no room for dashes, and drawing them anyway would run
        // backwards.
        if (dashFrom < x1) list->AddDashedLine(dashFrom - ox, lineY - oy, x1 - ox, lineY - oy);
        if (span.hook) {
            // Multiplying before dividing keeps the precision: a size of 25 gives 50 / 3 = 16.
            const int hook = 2 * layout->staffFontSize / 3;
            // This solid stretch ends at x1, where the vertical stroke begins, so the corner is
            // closed wherever the dashes happen to break.
            list->AddLine(x1 - kOctaveHookWidth - ox, lineY - oy, x1 - ox, lineY - oy);
            // Y grows downwards, so a negative shift turns the hook down and any other turns it
            // up. From lineY 50 with a hook of 16 it ends at 66 or 34.
            const int hookEnd = piece.shift < 0 ? lineY + hook : lineY - hook;
            list->AddLine(x1 - ox, lineY - oy, x1 - ox, hookEnd - oy);
        }
    }
}
