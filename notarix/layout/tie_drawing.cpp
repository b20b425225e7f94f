// Drawing: the ties of a voice from one note line to another.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_draw_state.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws one curve for each pair of notes that two note lines of a voice share by entry index.
// DrawTies first settles which measures hold the lines, then whether the measure now being drawn
// owes the whole curve, one half or nothing. Per note it picks a side, shifts both ends clear of
// the heads with OuterFlags and EndShift, and hands four points to DrawThickCurve. Positions stay
// in layout coordinates until the view origin is subtracted, just before drawing.
constexpr int kBelow = 1;
constexpr int kAbove = 2;
constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
constexpr int kUkuleleOpenString = 4;
constexpr int kUkuleleOpenLift = 4;

// One end of a tie: its line, measure and the x shift of that end.
struct TieEnd {
    const CKScoreNoteLine* line;
    const CKScorePart* measure;
    int tickX;
};

// Outer flags of the line's notes in entry order: counted from the top note for stem-down
// lines, from the bottom for the others; a note a step from the one before alternates.
std::vector<bool> OuterFlags(const CKScoreTrack& track, const CKScoreNoteLine* line, int count) {
    std::vector<bool> outer(count, true);
    const bool fromTop = line->stemDir2 == kStemDown;
    int previous = 0;
    bool previousOuter = true;
    for (int n = 0; n < count; ++n) {
        const int e = fromTop ? count - 1 - n : n;
        const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
        // A missing note takes over the previous position, so its distance is 0 and it counts as
        // outer.
        const int position = note != nullptr ? note->position : previous;
        bool flag = true;
        // Counted from the bottom, positions 4, 5, 6 give outer, inner, outer; a gap of two or
        // more starts again at outer.
        if (n > 0 && std::abs(position - previous) == 1) flag = !previousOuter;
        outer[e] = flag;
        previous = position;
        previousOuter = flag;
    }
    return outer;
}

// x shift of a tie end: displaced seconds on a down stem, the partner head, inner notes.
int EndShift(const CKScoreNoteLine* line, bool outer, int ls, int barThickness) {
    int shift = 0;
    if (line->chordSeconds != 0 && line->stemDir2 == kStemDown) shift += ls;
    if (line->links[0] != 0) shift += ls;
    // With ls 10 and barThickness 1, an inner note moves 9 left on a down stem and 9 right
    // otherwise.
    if (!outer) shift += line->stemDir2 == kStemDown ? barThickness - ls : ls - barThickness;
    return shift;
}

// One negative fret anywhere in either line makes DrawTies drop the ties of the whole pair, even
// for entries beyond the shared count.
bool HasUnplayableFret(const CKScoreTrack& track, const CKScoreNoteLine* line) {
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
        if (note != nullptr && note->tabFret < 0) return true;
    }
    return false;
}

}  // namespace

void CKScoreTrack::DrawTies(NoteItemList* list, const StaffLayout* layout, int voice, int fromPart,
                            int fromLine, int toPart, int toLine) const {
    if (staff == nullptr || list == nullptr || layout == nullptr || voice < 0 || voice > 1) return;
    const auto& lines = noteLines[voice];
    const int lineCount = static_cast<int>(lines.size());
    const int partCount = static_cast<int>(parts.size());
    if (fromLine < 0 || toLine < 0 || fromLine >= lineCount || toLine >= lineCount) return;
    // The measures named by the caller are checked against the lines they should hold.
    const auto holds = [&](int part, int line) {
        if (part < 0 || part >= partCount || parts[part] == nullptr) return false;
        const CKScorePart* p = parts[part].get();
        return line >= p->firstLine[voice] && line < p->firstLine[voice] + p->lineCount[voice];
    };
    // The search runs only when the named measure does not hold the line; its result is
    // range-checked below before it indexes parts.
    if (!holds(fromPart, fromLine)) fromPart = FindPartOfNoteLine(voice, fromLine, true);
    if (!holds(toPart, toLine)) toPart = FindPartOfNoteLine(voice, toLine, true);
    if (fromPart < 0 || toPart < 0 || fromPart >= partCount || toPart >= partCount) return;
    const CKScoreNoteLine* from = lines[fromLine].get();
    const CKScoreNoteLine* to = lines[toLine].get();
    const CKScorePart* fromMeasure = parts[fromPart].get();
    const CKScorePart* toMeasure = parts[toPart].get();
    if (from == nullptr || to == nullptr || fromMeasure == nullptr || toMeasure == nullptr) return;
    if (fromMeasure->visibleIndex < 0 || toMeasure->visibleIndex < 0) return;
    if (fromMeasure->visibleIndex > toMeasure->visibleIndex) return;
    if (fromMeasure->noAccidentals != 0 || toMeasure->noAccidentals != 0) return;
    // Entries are paired by index, so the surplus notes of the longer line get no tie.
    const int count = std::min(from->GetNoteCount(), to->GetNoteCount());
    if (count <= 0) return;
    if (IsTabTrack() && (HasUnplayableFret(*this, from) || HasUnplayableFret(*this, to))) return;

    // A tie is asked for from both of its measures: the one being drawn writes its part only.
    const int fromVisible = fromMeasure->visibleIndex;
    const int toVisible = toMeasure->visibleIndex;
    const bool split = GetSystemOfPart(fromVisible) != GetSystemOfPart(toVisible);
    const int drawing = DrawnMeasure(*this);
    // Within one system, a tie from measure 3 to 4 is skipped while 3 is drawn and drawn whole
    // with 4. Across systems, 3 draws the first half and 4 the second. If the drawn measure is
    // neither, both halves are drawn.
    const bool drawFirst = !split ? !(fromVisible != toVisible && drawing == fromVisible) : drawing != toVisible;
    const bool drawSecond = split && drawing != fromVisible;
    if (!drawFirst && !drawSecond) return;

    const int ls = GetLineSpace();
    const int h = 2 * ls / 5;
    const int bar = layout->stemGap;
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const std::vector<bool> fromOuter = OuterFlags(*this, from, from->GetNoteCount());
    const std::vector<bool> toOuter = OuterFlags(*this, to, to->GetNoteCount());
    int highestEntry = 0;
    GetNoteLinePitchRange(from, nullptr, nullptr, nullptr, &highestEntry);
    const bool linked = from->crossIndex >= 0 || to->crossIndex >= 0;
    const int fromTickX = GetTickX(fromMeasure, from->tick);
    const int toTickX = GetTickX(toMeasure, to->tick);

    for (int k = 0; k < count; ++k) {
        const CKScoreNote* a = GetNote(from->GetNoteIndex(k));
        const CKScoreNote* b = GetNote(to->GetNoteIndex(k));
        if (a == nullptr || b == nullptr) continue;
        int direction;
        if (from->GetNoteCount() == 1) direction = from->stemDir2 == kStemDown ? kAbove : kBelow;
        else direction = k == highestEntry ? kAbove : kBelow;
        // The order of these choices matters, as later ones override earlier ones: chord position
        // or stem, then a cross index on either line, then two voices in the measure, and last the
        // open ukulele string.
        if (linked) direction = voice == 0 ? kAbove : kBelow;
        if (fromMeasure->voiceCount == 2) direction = from->stemDir2 == kStemUp ? kAbove : kBelow;
        int lift = 0;
        if ((flags & kUkuleleTab) != 0 && a->tabString == kUkuleleOpenString && a->tabFret == 0) {
            lift = kUkuleleOpenLift;
            direction = kAbove;
        }
        // Positive y runs down the page, so a tie below starts at a positive offset: with ls 10, 7
        // units below the note's position.
        const int offset = direction == kBelow ? 3 * ls / 4 : -(3 * ls / 4);
        const int y0 = GetPositionY(layout, fromMeasure, a->position + lift, false) + offset;
        const int y3 = GetPositionY(layout, toMeasure, b->position + lift, false) + offset;
        const int x0 = fromTickX + ls + EndShift(from, fromOuter[k], ls, bar);
        // Kept apart from the tick x because a split second half adds a further ls / 2 and a whole
        // tie does not.
        const int endShift = EndShift(to, toOuter[k], ls, bar);
        const bool downward = direction == kBelow;
        const auto curve = [&](int ax, int ay, int bx, int by) {
            const int q = std::abs(bx - ax) / 4;
            // The inner points lie beyond whichever end is further out, so the curve bulges to its
            // side even with ends at different heights. Downward ends at y 50 and 53 with h 4 put
            // them at 57.
            const int c = downward ? std::max(ay, by) + h : std::min(ay, by) - h;
            const ItemPoint points[4] = {{ax - ox, ay - oy}, {ax + q - ox, c - oy}, {bx - q - ox, c - oy}, {bx - ox, by - oy}};
            // The direction is passed on rather than read from the points: for ls below 3, h is 0,
            // and level ends would look upward.
            DrawThickCurve(list, staff, points, downward, layout->stemColour);
        };
        if (!split) {
            curve(x0, y0, toTickX + endShift, y3);
            continue;
        }
        // The open end of a half is moved outward by h, and the bulge is measured from there. With
        // h 4, a downward half starting at y 50 ends at 54 and has its inner points at 58.
        const int outward = downward ? h : -h;
        if (drawFirst) curve(x0, y0, fromMeasure->x + fromMeasure->width, y0 + outward);
        // The second half begins after the key signature width of its measure, not at the
        // measure's left edge.
        if (drawSecond) curve(toMeasure->x + toMeasure->keySigWidth, y3 + outward, toTickX + ls / 2 + endShift, y3);
    }
}
