// Drawing: grace notes before a note: heads, ledger lines, stems and beams.
#include <algorithm>
#include <cstdlib>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "score/note_line_lookup.h"
#include "layout/track_draw_state.h"
#include "layout/track_drawing.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws the grace notes that lead into a main note, together with the curve that ties them to it.
// DrawGraceNotes spaces the heads evenly to the left of the note, then adds either a flagged stem
// for a single short note or plain stems, with beams for two or more. Stems and beams work out the
// same reference position and direction for the group, so they meet at one height. Positions are
// computed in page coordinates, and the view origin comes off only as items are added. Accidentals
// already shown are remembered in the track's draw state.
constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
constexpr int kHeadColumn = 8;
constexpr int kValueRows = 13;
constexpr int kFirstUnflaggedValue = 6;
constexpr int kFirstStemlessValue = 11;
// Indexed by ValueRow. The zeros begin at row 6, the same row where single notes stop having a
// flag.
constexpr int kBeamCounts[kValueRows] = {3, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Ledger lines are written for positions in this range only.
constexpr int kLowestPosition = -60;
constexpr int kHighestPosition = 72;

struct Cell {
    int row;
    int column;
};
constexpr Cell kFlagUp = {6, 9};
constexpr Cell kFlagDown = {13, 9};

struct AccidentalCell {
    uint8_t code;
    int column;
};
constexpr int kAccidentalRow = 5;
// Each code is a separate bit, which lets the accidental memory be tested with a mask; the column
// is in row 5 of the symbol glyphs.
constexpr AccidentalCell kAccidentals[] = {{1, 7}, {2, 5}, {4, 6}, {8, 8}, {16, 9}};

// Keeps a value past the table on its last row, so 20 reads row 12; both the head glyph and the
// beam count depend on this.
int ValueRow(const CKGraceNote* grace) { return std::clamp<int>(grace->valueIndex, 0, kValueRows - 1); }

char16_t HeadCode(const CKGraceNote* grace) {
    return static_cast<char16_t>(NoteGlyphTable[ValueRow(grace)][kHeadColumn]);
}

int GlyphWidth(const NoteItemList* list, char16_t code) {
    const char16_t text[2] = {code, 0};
    return list->TextExtent(text).width;
}

// Positions from 0 downwards use their distance from 0 and positions from 1 upwards start at 21:
// before the clamp, -3 gives 3 and 5 gives 25. The clamp keeps far positions inside the array.
int MemorySlot(int position) { return std::clamp(position <= 0 ? -position : position + 20, 0, kAccidentalMemorySlots - 1); }

// The first note decides for the whole group, and any value other than 1 counts as down.
int GroupDirection(const CKGraceNote* first) { return first->reserved3 == kStemUp ? kStemUp : kStemDown; }

// Number of grace notes from first that exist, at most count.
int ExistingCount(const CKScoreTrack& track, int first, int count) {
    const int size = static_cast<int>(track.graceNotes.size());
    if (first < 0 || count <= 0 || first >= size) return 0;
    // Subtracting first from the size avoids an overflow in first + count. With 10 notes stored,
    // first 8 and count 5 give 2. Stopping at the first null lets callers use the counted notes
    // without checking them again.
    const int n = std::min(count, size - first);
    for (int k = 0; k < n; ++k)
        if (track.graceNotes[first + k] == nullptr) return k;
    return n;
}

// Page y of the group's reference position: its highest for up stems, its lowest otherwise.
int ReferenceY(const CKScoreTrack& track, const StaffLayout* layout, const CKScorePart* measure, int first,
               int count, int direction) {
    int low = 0, high = 0;
    track.GetGraceNoteRange(first, first + count, &low, &high, false);
    // The extreme note on the stem side sets the height, so a stem drawn from it clears the other
    // heads of the group.
    return track.GetPositionY(layout, measure, direction == kStemUp ? high : low, false);
}

int GraceSpacing(const StaffLayout* layout) { return static_cast<int>(1.5 * layout->currentSize); }

}  // namespace

void CKScoreTrack::DrawGraceNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                  const CKScoreNote* note, const CKScoreNoteLine* line) const {
    if (staff == nullptr || list == nullptr || layout == nullptr || measure == nullptr || note == nullptr ||
        line == nullptr || IsTabTrack())
        return;
    const int first = note->firstGrace;
    const int count = ExistingCount(*this, first, note->graceCount);
    if (count <= 0) return;
    const int ls = GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const CKScorePart* source = SourceMeasureOf(*this, measure, line);
    // The line's ticks may belong to another measure that supplies the content, so its offset
    // there is carried over: a source start of 0, a line at 120 and a drawn start of 960 give
    // 1080.
    const int xm = GetTickX(measure, measure->startTick - source->startTick + line->tick);
    const int ym = GetNoteY(note, layout, measure, false);
    const int w = GraceSpacing(layout);
    // With the note at 200, spacing 13, two grace notes and a line space of 8, the heads start at
    // 200 - 26 - 2 = 172 and the second is at 185.
    const int x1 = xm - w * count - ls / 4;
    const int direction = GroupDirection(graceNotes[first].get());
    const int yr = ReferenceY(*this, layout, measure, first, count, direction);
    const int stemLength = GetLedgerLineWidth();

    for (int k = 0; k < count; ++k) DrawGraceHead(list, layout, measure, graceNotes[first + k].get(), x1 + k * w);
    const CKGraceNote* single = graceNotes[first].get();
    // Only a lone note of a short value has a flag; two or more are joined by beams instead, and a
    // lone longer note gets a plain stem.
    if (count == 1 && single->valueIndex < kFirstUnflaggedValue) {
        const bool up = direction == kStemUp;
        const Cell cell = up ? kFlagUp : kFlagDown;
        const char16_t code = static_cast<char16_t>(NoteGlyphTable[cell.row][cell.column]);
        const int fx = up ? x1 + GlyphWidth(list, HeadCode(single)) : x1;
        // Uses the same extra half line space that DrawGraceStem adds when flagged is true; the
        // two must change together or the flag leaves the end of its stem.
        const int fy = up ? yr - ls / 2 - stemLength : yr + stemLength + ls / 2;
        const uint32_t saved = list->curColour;
        list->curColour = layout->stemColour;
        if (code != 0) DrawGlyph(list, fx - ox, fy - oy, code);
        list->curColour = saved;
        DrawGraceStem(list, layout, measure, single, direction, yr, x1, true);
    } else {
        for (int k = 0; k < count; ++k)
            DrawGraceStem(list, layout, measure, graceNotes[first + k].get(), direction, yr, x1 + k * w, false);
    }
    if (count >= 2) DrawGraceBeams(list, layout, measure, first, count, x1);

    // The curve runs from under or over the first head to the main note, on the side away from the
    // stems. With x1 172, xm 200 and a line space of 8, e is 4 and d is 24 / 6 = 4, so its points
    // have x 176, 180, 196 and 204.
    const int e = ls / 2;
    const int d = std::abs(xm - (x1 + e)) / 6;
    ItemPoint points[4];
    int c;
    if (direction == kStemUp) {
        points[0] = {x1 + e, yr + e};
        points[3] = {xm + e, ym + 3 * ls / 4};
        // Page y grows downwards, so the larger of the two heights plus a line space puts the bend
        // below both notes.
        c = std::max(yr, ym) + 2 * e;
    } else {
        points[0] = {x1 + e, yr - e};
        points[3] = {xm + e, ym - 3 * ls / 4};
        c = std::min(yr, ym) - 2 * e;
    }
    points[1] = {x1 + e + d, c};
    points[2] = {xm - d, c};
    // Compared before the loop below, because c stays in page coordinates while the points lose
    // the view origin.
    const bool downward = points[0].y < c;
    for (ItemPoint& p : points) {
        p.x -= ox;
        p.y -= oy;
    }
    DrawThickCurve(list, staff, points, downward, layout->stemColour);
}

void CKScoreTrack::DrawGraceHead(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                 const CKGraceNote* grace, int x) const {
    if (list == nullptr || layout == nullptr || measure == nullptr || grace == nullptr) return;
    DrawGraceLedgerLines(list, layout, measure, grace, x);
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const int y = GetGraceNoteY(grace, layout, measure);
    const uint32_t saved = list->curColour;
    list->curColour = layout->noteColour;
    list->curValue = 1;
    list->curLineTag = 1;
    const char16_t head = HeadCode(grace);
    if (head != 0) DrawGlyph(list, x - ox, y - oy, head);
    for (const AccidentalCell& a : kAccidentals) {
        if (grace->accidental != a.code) continue;
        TrackDrawState* state = DrawStateOf(*this);
        // Without a draw state this throwaway one takes the write, so nothing is remembered for
        // the next note.
        TrackDrawState spare;
        int32_t& slot = (state != nullptr ? *state : spare).accidentalMemory[MemorySlot(grace->position)];
        // The same accidental at the same position is not drawn again while the memory holds it.
        if ((slot & a.code) != 0) break;
        const char16_t code = static_cast<char16_t>(SymbolGlyphTable[kAccidentalRow][a.column]);
        if (code != 0) DrawGlyph(list, x - GlyphWidth(list, code) - ox, y - oy, code);
        // Replaces the old code rather than adding to it: 2, 4, 2 at one position draws three
        // accidentals, while 2, 2 draws the second only if the memory was changed in between.
        slot = a.code;
        break;
    }
    list->curColour = saved;
    list->curValue = 0;
    list->curLineTag = 1;
}

void CKScoreTrack::DrawGraceLedgerLines(NoteItemList* list, const StaffLayout* layout,
                                        const CKScorePart* measure, const CKGraceNote* grace, int x) const {
    if (list == nullptr || layout == nullptr || measure == nullptr || grace == nullptr) return;
    const int position = std::clamp<int>(grace->position, kLowestPosition, kHighestPosition);
    // This empty range stands for positions 1 to 11, which need no ledger lines.
    int from = 0, to = -1;
    if (position > 11) {
        from = 12;
        to = position;
    } else if (position < 1) {
        from = position;
        to = 0;
    }
    if (from > to) return;
    const int hw = GlyphWidth(list, HeadCode(grace));
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const NoteItemPen pen{0, 1, static_cast<uint32_t>(layout->ledgerColour)};
    const NoteItemPen* saved = list->pen;
    list->pen = &pen;
    list->curValue = 0;
    list->curLineTag = 1;
    for (int p = from; p <= to; ++p) {
        // Lines lie on even positions only. Position 13 gets a line at 12, 14 gets 12 and 14, and
        // -3 gets -2 and 0. Testing against 0 also works for negative odd numbers, whose remainder
        // is -1.
        if (p % 2 != 0) continue;
        const int y = GetPositionY(layout, measure, p, false) - oy;
        // Extends a quarter of the head's width beyond each side: a head 8 wide at 100 gets a line
        // from 98 to 110.
        list->AddLine(x - hw / 4 - ox, y, x + 5 * hw / 4 - ox, y, -1, 0);
    }
    // The pen is a local object, so the list must not keep pointing at it after the return.
    list->pen = saved;
}

void CKScoreTrack::DrawGraceStem(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                 const CKGraceNote* grace, int direction, int referenceY, int x,
                                 bool flagged) const {
    if (list == nullptr || layout == nullptr || measure == nullptr || grace == nullptr) return;
    if ((direction != kStemUp && direction != kStemDown) || grace->valueIndex >= kFirstStemlessValue) return;
    const int ls = GetLineSpace();
    const int length = GetLedgerLineWidth() + (flagged ? ls / 2 : 0);
    const int ny = GetGraceNoteY(grace, layout, measure);
    int sx = x;
    int end;
    if (direction == kStemUp) {
        sx += GlyphWidth(list, HeadCode(grace));
        // Ends at a height measured from the group's reference, not from this head, so every stem
        // of a group reaches the same level for the beams.
        end = referenceY - length;
    } else {
        // A downward stem stops at the last row of the staff area, however long it would otherwise
        // be.
        end = std::min(referenceY + length, measure->yShift + GetStaffAreaHeight(measure) - 1);
    }
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const NoteItemPen pen{0, 1, layout->stemColour};
    const NoteItemPen* saved = list->pen;
    list->pen = &pen;
    // A thicker stem is made of adjacent vertical lines growing to the right; a width of 0 or less
    // still gives one.
    for (int j = 0; j < std::max(1, layout->stemWidth); ++j) list->AddLine(sx + j - ox, ny - oy, sx + j - ox, end - oy, -1, 0);
    list->pen = saved;
}

void CKScoreTrack::DrawGraceBeams(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                  int first, int count, int x) const {
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    count = ExistingCount(*this, first, count);
    if (count < 2) return;
    const int ls = GetLineSpace();
    const int direction = GroupDirection(graceNotes[first].get());
    const bool up = direction == kStemUp;
    const int sign = up ? 1 : -1;
    const int yr = ReferenceY(*this, layout, measure, first, count, direction);
    const int stemLength = GetLedgerLineWidth();
    const int areaBottom = measure->yShift + GetStaffAreaHeight(measure) - 1;
    // Applies the same bottom limit as DrawGraceStem, so downward stems that were cut short still
    // meet their beam.
    const auto inside = [&](int y) { return up ? y : std::min(y, areaBottom); };
    const int y = inside(up ? yr - stemLength : yr + stemLength);
    const int t = layout->staffSizeHalf;
    const int thickness = sign * std::max(1, t / 2);
    const int w = GraceSpacing(layout);
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // Each neighbouring pair gets its own level piece, so three notes give two pieces that meet at
    // the middle stem.
    for (int k = 0; k + 1 < count; ++k) {
        const CKGraceNote* a = graceNotes[first + k].get();
        const CKGraceNote* b = graceNotes[first + k + 1].get();
        const int x0 = x + k * w + (up ? GlyphWidth(list, HeadCode(a)) : 0);
        const int x1 = x + (k + 1) * w + (up ? GlyphWidth(list, HeadCode(b)) : 0);
        list->AddBeam(x0 - ox, y - oy, x1 - ox, y - oy, thickness, layout->stemColour, 0);
        // The note with the smaller table entry sets the limit on further beams between the two.
        const int m = std::min(kBeamCounts[ValueRow(a)], kBeamCounts[ValueRow(b)]) - 1;
        for (int j = 1; m >= 2 && j <= m - 1; ++j) {
            // Further beams step from the stem ends towards the heads: a line space of 8 and a
            // half size of 4 give 2 + 2 = 4 for each step.
            const int yj = inside(y + (ls / 4 + t / 2) * sign * j);
            list->AddBeam(x0 - ox, yj - oy, x1 - ox, yj - oy, thickness, layout->stemColour, 0);
        }
    }
}
