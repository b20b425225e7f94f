// Octave-sign labels with their dashed lines and end hooks over shifted note lines.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_drawing.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

constexpr uint32_t kRunStart = 0x10;
constexpr uint32_t kRunEnd = 0x40;
constexpr int kRunEndInset = 5;
constexpr int kHookWidth = 5;
constexpr int kLabelHeightSpaces = 2;
constexpr uint32_t kRhythmTrackFlags = CKBaseTrack::kFixedBass | CKBaseTrack::kFixedTreble;

struct GlyphCell {
    int row;
    int column;
};

// Number glyph by octave count 1..4, then the suffix glyph of the below and above forms.
constexpr GlyphCell kOctaveNumbers[4] = {{0, 0}, {4, 0}, {4, 3}, {4, 4}};
constexpr GlyphCell kBelowSuffix = {0, 2};
constexpr GlyphCell kBelowSuffixTwo = {4, 2};
constexpr GlyphCell kAboveSuffix = {0, 1};
constexpr GlyphCell kAboveSuffixTwo = {4, 1};

char16_t Code(GlyphCell cell) { return SymbolGlyphTable[cell.row][cell.column]; }

}  // namespace

void CKScoreTrack::DrawOctaveLines(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                   int y) const {
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    if (IsTabTrack() || measure->noAccidentals != 0 || (IsDrumKit() && (measure->staffLayout & 8) != 0)) return;
    // The octave-line switch is the layout's copy of the octave-sign option.
    if ((flags & kRhythmTrackFlags) == 0 && ((flags & kLowBass) != 0 || layout->show8vaCopy == 0)) return;
    const int ls = GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const int staffTop = y;
    const bool systemStart = std::find(systemStarts.begin(), systemStarts.end(), measure->visibleIndex) !=
                             systemStarts.end();

    DrawStateGuard guard(list);
    // The octave-line colour is the copied scaled flag.
    const uint32_t colour = static_cast<uint32_t>(layout->scaledFlag);
    const NoteItemPen pen{0, 1, colour};
    list->pen = &pen;
    list->curColour = colour;
    list->curValue = 0;
    list->curLineTag = 1;
    list->font = &layout->fonts[kFontSlotNotation];

    for (int voice = 0; voice < 2; ++voice) {
        const auto& lines = noteLines[voice];
        const int count = static_cast<int>(lines.size());
        const int from = std::max(measure->firstLine[voice], 0);
        const int to = std::min(measure->firstLine[voice] + measure->lineCount[voice], count);
        int i = from;
        while (i < to) {
            const CKScoreNoteLine* first = lines[i].get();
            if (first == nullptr || first->IsRest() || first->octaveShift == 0) {
                ++i;
                continue;
            }
            const bool startsHere = (first->flags & kRunStart) != 0;
            if (!startsHere && i != from) {
                ++i;
                continue;
            }
            const int shift = first->octaveShift;
            int last = i;
            bool ends = (first->flags & kRunEnd) != 0;
            for (int j = i + 1; j < to && !ends; ++j) {
                const CKScoreNoteLine* next = lines[j].get();
                if (next == nullptr || next->IsRest()) continue;
                if (next->octaveShift != shift || (next->flags & kRunStart) != 0) {
                    // Lines of another run or without a shift are never under this one.
                    ends = true;
                    break;
                }
                last = j;
                ends = (next->flags & kRunEnd) != 0;
            }
            const CKScoreNoteLine* lastLine = lines[last].get();
            const int x0 = GetTickX(measure, first->tick);
            const int x1 = ends ? GetTickX(measure, lastLine->tick + lastLine->duration) - kRunEndInset
                                : measure->x + measure->width;
            const int magnitude = std::abs(shift);
            const GlyphCell number = magnitude <= 4 ? kOctaveNumbers[magnitude - 1] : kOctaveNumbers[0];
            const GlyphCell suffix = shift > 0 ? (magnitude == 2 ? kBelowSuffixTwo : kBelowSuffix)
                                               : (magnitude == 2 ? kAboveSuffixTwo : kAboveSuffix);
            const char16_t numberText[2] = {Code(number), 0};
            // A measurer answers the notation font's whole cell (many staff heights); the label
            // itself is about two staff spaces tall.
            const int labelHeight = std::min(list->TextExtent(numberText).height, kLabelHeightSpaces * ls);

            int extreme = shift < 0 ? INT_MAX : INT_MIN;
            for (int j = i; j <= last; ++j) {
                const CKScoreNoteLine* l = lines[j].get();
                if (l == nullptr || l->IsRest()) continue;
                for (int e = 0; e < l->GetNoteCount(); ++e) {
                    const CKScoreNote* note = GetNote(l->GetNoteIndex(e));
                    if (note == nullptr) continue;
                    const int noteY = GetNoteY(note, layout, measure, false);
                    extreme = shift < 0 ? std::min(extreme, noteY) : std::max(extreme, noteY);
                }
                const int stem = GetStemLength();
                if (shift < 0 && l->stemDir2 == 1)
                    extreme = std::min(extreme, GetPositionY(layout, measure, l->GetStemEnd(1), false) - stem);
                if (shift > 0 && l->stemDir2 == 2)
                    extreme = std::max(extreme, GetPositionY(layout, measure, l->GetStemEnd(2), false) + stem);
            }
            int lineY;
            if (shift < 0) {
                lineY = staffTop - layout->scaledBase3;
                if (extreme != INT_MAX) lineY = std::min(lineY, extreme - labelHeight);
            } else {
                lineY = staffTop + 5 * ls + layout->scaledBase3;
                if (extreme != INT_MIN) lineY = std::max(lineY, extreme + 2 * labelHeight);
            }

            int dashFrom = x0;
            // A run carried over a system break gets its own label at the start of the system.
            if (startsHere || systemStart) {
                dashFrom += DrawGlyph(list, x0 - ox, lineY - oy, Code(number)).width;
                dashFrom += DrawGlyph(list, dashFrom - ox, lineY - oy, Code(suffix)).width;
            }
            if (dashFrom < x1) list->AddDashedLine(dashFrom - ox, lineY - oy, x1 - ox, lineY - oy);
            if (ends) {
                const int hook = 2 * layout->staffFontSize / 3;
                list->AddLine(x1 - kHookWidth - ox, lineY - oy, x1 - ox, lineY - oy);
                const int hookEnd = shift < 0 ? lineY + hook : lineY - hook;
                list->AddLine(x1 - ox, lineY - oy, x1 - ox, hookEnd - oy);
            }
            i = last + 1;
        }
    }
}
