// Drawing: one slur between two note lines of a voice.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws one slur as a thick curve through four points: it finds the measures of both end lines,
// takes the vertical extent of the lines between them, then picks the side, the ends and the
// height. When the ends lie in different systems, one call draws one half, chosen by secondHalf,
// and every y is taken in that half's measure. Positions are page coordinates until the view
// origin is subtracted at the end; y grows downward, so a higher pitch has a smaller y.
constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
constexpr uint32_t kBeamed = 0x10000;
// Lines shorter than this (at 120 ticks per quarter) carry their stems into the extent.
constexpr int kShortLineTicks = 480;

// Within 1.5 line spaces.
bool Near(int a, int b, int ls) { return 2 * std::abs(a - b) < 3 * ls; }

}  // namespace

void CKScoreTrack::DrawSlur(NoteItemList* list, const StaffLayout* layout, int voice, int startLine,
                            int endLine, uint32_t colour, bool endsLater, bool secondHalf) const {
    if (staff == nullptr || list == nullptr || layout == nullptr || voice < 0 || voice > 1) return;
    const auto& lines = noteLines[voice];
    const int lineCount = static_cast<int>(lines.size());
    if (startLine < 0 || endLine < 0 || startLine >= lineCount || endLine >= lineCount || startLine > endLine) return;
    const CKScoreNoteLine* a = lines[startLine].get();
    const CKScoreNoteLine* b = lines[endLine].get();
    if (a == nullptr || b == nullptr || a->GetNoteCount() <= 0 || b->GetNoteCount() <= 0) return;
    const int partA = FindPartOfNoteLine(voice, startLine, true);
    const int partB = FindPartOfNoteLine(voice, endLine, true);
    if (partA < 0 || partB < 0 || partA >= static_cast<int>(parts.size()) || partB >= static_cast<int>(parts.size()))
        return;
    const CKScorePart* measureA = parts[partA].get();
    const CKScorePart* measureB = parts[partB].get();
    // Both ends need a shown measure: a negative visibleIndex on either one drops the slur, even
    // for the half that lies in the other end's system.
    if (measureA == nullptr || measureB == nullptr || measureA->visibleIndex < 0 || measureB->visibleIndex < 0) return;
    const bool first = endsLater && !secondHalf;
    const bool second = endsLater && secondHalf;
    // Every y of one half is taken in the measure of its end that lies in the drawn system.
    const CKScorePart* reference = second ? measureB : measureA;
    const int system = GetSystemOfPart(reference->visibleIndex);

    const int ls = GetLineSpace();
    const int sl = GetStemLength();
    const int shortTicks = ScaleTicks(kShortLineTicks);
    const int staffTop = GetStaffTopY(layout) + reference->yShift;
    const int areaBottom = reference->yShift + GetStaffAreaHeight(reference);
    const auto noteY = [&](const CKScoreNoteLine* line, int entry) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(entry));
        return note != nullptr ? GetPositionY(layout, reference, note->position, false) : staffTop;
    };

    int minY = INT_MAX;
    int maxY = INT_MIN;
    for (int i = startLine; i <= endLine; ++i) {
        const CKScoreNoteLine* line = lines[i].get();
        if (line == nullptr || line->IsRest() || line->GetNoteCount() <= 0) continue;
        // Lines of the other system stay out of this half's extent, as their pitches would be
        // measured against the wrong staff. Without endsLater nothing is checked, so the caller
        // has to set it when the ends lie in different systems.
        if (endsLater) {
            const int part = FindPartOfNoteLine(voice, i, true);
            const CKScorePart* measure = part >= 0 ? GetPart(part) : nullptr;
            if (measure == nullptr || measure->visibleIndex < 0 || GetSystemOfPart(measure->visibleIndex) != system)
                continue;
        }
        int low = 0, high = 0;
        GetNoteLinePitchRange(line, &low, &high, nullptr, nullptr);
        int top = GetPositionY(layout, reference, high, false);
        int bottom = GetPositionY(layout, reference, low, false);
        // 480 ticks at 120 per quarter make a whole note, which has no stem, so it adds only its
        // pitch range.
        if (line->duration < shortTicks) {
            if (line->stemDir2 == kStemUp) top -= sl;
            if (line->stemDir2 == kStemDown) {
                bottom += sl;
                if (line->flags & kBeamed) bottom = std::min(bottom, areaBottom);
            }
        }
        minY = std::min(minY, top);
        maxY = std::max(maxY, bottom);
    }
    if (minY == INT_MAX) {
        minY = staffTop;
        maxY = staffTop + 4 * ls;
    }
    minY = std::max(minY, 0);

    const bool twoVoices = measureA->voiceCount > 1;
    const bool sameDirection = a->stemDir2 == b->stemDir2;
    // In a single voice, two up stems put the slur below; with two voices, two down stems do.
    // Mixed stems put it above, except in voice 1 of two. Nothing here depends on the half, so
    // both halves bend to the same side.
    const bool below = sameDirection ? (a->stemDir2 == kStemUp && !twoVoices) || (a->stemDir2 == kStemDown && twoVoices)
                                     : twoVoices && voice == 1;
    // An end moves a line space off its note, or past its stem when the stem points at the curve.
    const auto endY = [&](const CKScoreNoteLine* line) {
        const bool towards = !sameDirection && line->stemDir2 == (below ? kStemDown : kStemUp);
        if (!towards) return noteY(line, 0) + (below ? ls : -ls);
        const int stem = line->duration < shortTicks ? sl : 0;
        if (below) return GetPositionY(layout, reference, line->GetStemEnd(2), false) + stem + ls / 2;
        return GetPositionY(layout, reference, line->GetStemEnd(1), false) - stem - ls / 2;
    };
    int x0 = GetTickX(measureA, a->tick) + ls;
    int x3 = GetTickX(measureB, b->tick);
    // The end outside this half is not measured: its 0 is replaced below by the other end's y, so
    // the half starts and stops level.
    int y0 = second ? 0 : endY(a);
    int y3 = first ? 0 : endY(b);
    if (first) {
        x3 = layout->leftMargin + layout->systemWidth;
        y3 = y0;
    } else if (second) {
        const CKScorePart* start = GetVisiblePart(GetSystemStartPart(measureB->visibleIndex));
        x0 = start != nullptr ? start->x + start->keySigWidth : measureB->x;
        y0 = y3;
    }
    int c;
    if (below) {
        c = maxY + ls;
        // With ls 10 and stemless notes at y 100, both ends and c come to 110, a flat line; Near
        // holds for both, so c moves on to 120.
        if (Near(c, y0, ls) && Near(c, y3, ls)) c += ls;
    } else {
        c = minY;
        if (minY > y0 && minY > y3) c = std::min(y0, y3);
        c -= ls;
        if (Near(c, y0, ls) && Near(c, y3, ls)) c -= ls;
    }
    // The inner points sit a sixth of the width in from the ends: from 100 to 220, d is 20 and
    // they lie at 120 and 200.
    const int d = std::abs(x3 - x0) / 6;
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const ItemPoint points[4] = {{x0 - ox, y0 - oy}, {x0 + d - ox, c - oy}, {x3 - d - ox, c - oy}, {x3 - ox, y3 - oy}};
    DrawThickCurve(list, staff, points, y0 < c, colour);
}
