// Drawing: beamed runs of note lines with their notes, stems, tuplet numbers and beams.
#include <algorithm>
#include <cstdlib>

#include "layout/beam_writer.h"
#include "layout/chord_neighbours.h"
#include "layout/midi_staff.h"
#include "layout/track_draw_state.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"

using namespace notedrawing;

namespace notedrawing {

// Draws one beamed run of note lines, beams first and notes after. DrawBeamedRun clips the run to
// its measure, hands it to DrawBeams unless this is an overlay pass, then to DrawBeamedNotes,
// which sends plain lines through the stem and head loop below and tuplets to the tuplet drawing.
// Beams and stems agree because both steps take the slope from the same tests, so a change to one
// must be made in the other. Runs whose first line has the tuplet flag can share a middle beam,
// whose y goes into the draw state before the notes.
void DrawRunLineNotes(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                      const CKScorePart* drawn, const CKScorePart* source, const CKScoreNoteLine* line,
                      int voice, bool overlay, int direction, int endPosition, bool fixed, float a, float b) {
    const int count = line->GetNoteCount();
    const bool spelled = CKScoreTrack::IsSpelledPositionLine(line);
    const bool fromTop = direction == kStemDown;
    const DrawnChordScope chord(track, *line);
    bool normal = true;
    for (int step = 0; step < count; ++step) {
        const int k = fromTop ? count - 1 - step : step;
        const CKScoreNote* note = EntryNote(track, line, k);
        if (note == nullptr) continue;
        const CKScoreNote* next = step + 1 < count ? EntryNote(track, line, fromTop ? k - 1 : k + 1) : nullptr;
        // A distance of 0 counts too, so two heads on the same position are handled like a second.
        // The last entry, or one whose follower has no note, has no neighbour.
        const bool neighbour = next != nullptr && std::abs(next->position - note->position) <= 1;
        int stemEnd = 0;
        if (direction != 0 && !overlay)
            stemEnd = track.DrawStem(list, layout, drawn, source, line, direction, HeadPosition(note, spelled),
                                     endPosition, fixed, a, b);
        if (count == 1) {
            track.DrawNote(list, layout, drawn, source, line, note, k, voice, stemEnd, true, true, false, overlay);
        } else if (!neighbour) {
            track.DrawNote(list, layout, drawn, source, line, note, k, voice, stemEnd, normal, true, false, overlay);
            normal = true;
        } else {
            // Heads in a close cluster alternate: positions 4, 5, 6 with stems up pass the flags
            // true/false, false/true and, through the branch above, true/true. A head without a
            // close follower sets normal back to true, so the next cluster starts afresh.
            track.DrawNote(list, layout, drawn, source, line, note, k, voice, stemEnd, normal, !normal, false,
                           overlay);
            normal = !normal;
        }
    }
}

}  // namespace notedrawing

namespace {

// A tuplet inside a beamed run gets its bracket and number; i and left move to its last line.
// False when that line ends the run.
bool DrawTupletInRun(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                     const CKScorePart* drawn, const CKScorePart* source, int voice, int end, int& i,
                     const CKScoreNoteLine*& left) {
    track.DrawTupletBracket(list, layout, drawn, source, i, left->tupletCount, voice);
    // With i at 4, tupletCount 3 and end 10, i becomes 6. A count of 0 is taken as 1, so i does
    // not move back, and end - 1 holds a tuplet that is longer than the run.
    i = std::min(end - 1, i + std::max<int>(left->tupletCount, 1) - 1);
    left = track.GetNoteLine(i, voice);
    return i + 1 < end;
}

}  // namespace

// Returns how many lines the run took, or 0 when nothing can be drawn. lineIndex has to be the
// first line of the run, since beamGroup is counted from there.
int CKScoreTrack::DrawBeamedRun(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                const CKScorePart* source, int lineIndex, int voice, bool overlay) const {
    const CKScoreNoteLine* line = GetNoteLine(lineIndex, voice);
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr) return 0;
    int end = 0;
    RunRange(*this, source, voice, lineIndex, line->beamGroup, &end);
    const int count = end - lineIndex;
    if (count <= 0) return 0;
    if (!overlay) DrawBeams(list, layout, drawn, source, lineIndex, count, voice);
    DrawBeamedNotes(list, layout, drawn, source, lineIndex, count, voice, overlay);
    return count;
}

void CKScoreTrack::DrawBeams(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                             const CKScorePart* source, int firstLine, int count, int voice) const {
    if (staff == nullptr || list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr ||
        source->noAccidentals != 0)
        return;
    const CKScoreNoteLine* first = GetNoteLine(firstLine, voice);
    if (first == nullptr || first->visible == 0) return;
    // On a tab track the first entry's note decides for the whole run: without a fixed position
    // there are no beams.
    if (IsTabTrack()) {
        const CKScoreNote* note = EntryNote(*this, first, 0);
        if (note == nullptr || note->fixedPosition == 0) return;
    }
    if (first->HasTupletFlag()) {
        DrawTupletFlagBeams(list, layout, drawn, source, firstLine, count, voice);
        return;
    }
    int end = 0;
    RunRange(*this, source, voice, firstLine, count, &end);
    // ComputeBeamSlope is asked last and fills a and b when the beam can slant. beamLevels[3]
    // holds the verdict SetBeamGroupStems stored during layout, so a run found flat there is not
    // measured again.
    float a = 0.0f, b = 0.0f;
    // A repeat pass draws another measure's lines here: its beam line does not fit.
    const bool horizontal = first->beamLevels[3] != 0 || drawn != source ||
                            ComputeBeamSlope(layout, drawn, voice, firstLine, end - firstLine, &a, &b, false) != 0;
    if (horizontal) a = b = 0.0f;
    const BeamWriter writer(*this, list, layout, drawn, source, first->forcedBeam != 0 || first->stemFixed != 0);
    const ListStyleScope scope(list);
    list->curValue = 0;
    list->curLineTag = 1;
    for (int i = firstLine; i + 1 < end; ++i) {
        const CKScoreNoteLine* left = GetNoteLine(i, voice);
        if (left != nullptr && (left->flags & kTupletMember) != 0 &&
            !DrawTupletInRun(*this, list, layout, drawn, source, voice, end, i, left))
            break;
        const CKScoreNoteLine* right = GetNoteLine(i + 1, voice);
        if (left == nullptr || right == nullptr || IsRestLine(left) || (right->flags & kRestKind) != 0) continue;
        const int direction = left->stemDir2 == kStemUp ? kStemUp : kStemDown;
        // Slanted ends all lie on the one line given by a and b, so neighbouring pairs meet at
        // their shared stem. Flat ends come from each line's own stem end.
        const auto endY = [&](const CKScoreNoteLine* line, int x, bool rightEnd) {
            if (horizontal) return writer.FlatEndY(line, direction);
            return BeamLineY(a, b, rightEnd && direction != kStemUp ? x + 1 : x, 0.5);
        };
        // A slanted beam is not widened over the right stem: the moved x would no longer match the
        // y taken from the slope.
        writer.Pair(left, right, direction, horizontal && staff->autoCourses == 0, endY, JoinsLevels(left, right),
                    AllowsPartials(right));
    }
}

// Finds the y of the beam that stems from both sides share. Up-stemmed lines lie below it and
// count with their highest note, down-stemmed lines lie above it and count with their lowest;
// lines without notes or without a side have no say.
int CKScoreTrack::GetTupletMiddleY(const StaffLayout* layout, const CKScorePart* drawn,
                                   const CKScorePart* source, int firstLine, int count, int voice) const {
    if (layout == nullptr || drawn == nullptr || source == nullptr) return 0;
    const int ls = GetLineSpace();
    int start = drawn->yShift - (GetHeight() - 4 * ls) / 2 + GetStaffAreaHeight(source);
    if (layout->IsPrint()) start += ls;
    int end = 0;
    RunRange(*this, source, voice, firstLine, count, &end);
    int upHigh = -100, downLow = 100;
    bool up = false, down = false;
    for (int i = firstLine; i < end; ++i) {
        const CKScoreNoteLine* line = GetNoteLine(i, voice);
        if (line == nullptr || line->GetNoteCount() == 0) continue;
        int l = 0, h = 0;
        GetSpelledPitchRange(line, &l, &h);
        const int side = line->GetTupletSide();
        if (side == kStemUp) {
            upHigh = std::max(upHigh, h);
            up = true;
        } else if (side == kStemDown) {
            downLow = std::min(downLow, l);
            down = true;
        }
    }
    const int sl = GetStemLength();
    const int upY = GetPositionY(layout, drawn, upHigh, true);
    const int downY = GetPositionY(layout, drawn, downLow, true);
    // With the highest up-stemmed note at y 100 and the lowest down-stemmed one at y 60 the beam
    // runs at 80. If one side is missing, the beam stands a stem length from the other: at 72 for
    // up stems of length 28.
    if (up && down) return (upY + downY) / 2;
    if (up) return upY - sl;
    if (down) return downY + sl;
    return start;
}

void CKScoreTrack::DrawTupletFlagBeams(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                       const CKScorePart* source, int firstLine, int count, int voice) const {
    const CKScoreNoteLine* first = GetNoteLine(firstLine, voice);
    if (staff == nullptr || list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr ||
        first == nullptr)
        return;
    int end = 0;
    RunRange(*this, source, voice, firstLine, count, &end);
    const int middle = GetTupletMiddleY(layout, drawn, source, firstLine, end - firstLine, voice);
    const BeamWriter writer(*this, list, layout, drawn, source, first->forcedBeam != 0 || first->stemFixed != 0);
    const int sl = writer.StemLength();
    // The stems of split groups end on their beam.
    if (TrackDrawState* state = DrawStateOf(*this)) {
        // Has to happen before DrawBeamedNotes runs, and for the same lines that lineEnd below
        // sends to middle, or stems and beams would part.
        for (int i = firstLine; i < end; ++i) {
            const CKScoreNoteLine* line = GetNoteLine(i, voice);
            if (line != nullptr && line->tupletBracket == 0) state->tupletBeamY[line] = middle;
        }
    }
    const ListStyleScope scope(list);
    list->curValue = 0;
    list->curLineTag = 1;
    for (int i = firstLine; i + 1 < end; ++i) {
        const CKScoreNoteLine* left = GetNoteLine(i, voice);
        // As in a plain beamed run, a tuplet inside the run gets its bracket and number, with its own beams.
        if (left != nullptr && (left->flags & kTupletMember) != 0 &&
            !DrawTupletInRun(*this, list, layout, drawn, source, voice, end, i, left))
            break;
        const CKScoreNoteLine* right = GetNoteLine(i + 1, voice);
        if (left == nullptr || right == nullptr || IsRestLine(left) || (right->flags & kRestKind) != 0) continue;
        const int direction = left->GetTupletSide() == kStemUp ? kStemUp : kStemDown;
        const auto lineEnd = [&](const CKScoreNoteLine* line, int, bool) {
            if (line->tupletBracket == 0) return middle;
            if (line->tupletBracket == 2) return GetPositionY(layout, drawn, line->GetStemEnd(1), true) - sl;
            return writer.FlatEndY(line, direction);
        };
        writer.Pair(left, right, direction, staff->autoCourses == 0, lineEnd, JoinsLevels(left, right),
                    AllowsPartials(right));
    }
}

void CKScoreTrack::DrawBeamedNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                   const CKScorePart* source, int firstLine, int count, int voice,
                                   bool overlay) const {
    const CKScoreNoteLine* first = GetNoteLine(firstLine, voice);
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || first == nullptr) return;
    int end = 0;
    RunRange(*this, source, voice, firstLine, count, &end);
    float a = 0.0f, b = 0.0f;
    // Has to repeat the tests in DrawBeams: with other values of a and b the stems would stop
    // short of the beam or pass through it.
    if (first->beamLevels[3] != 0 || drawn != source ||
        ComputeBeamSlope(layout, drawn, voice, firstLine, end - firstLine, &a, &b, false) != 0)
        a = b = 0.0f;
    bool fixed = false;
    for (int i = firstLine; i < end; ++i) {
        const CKScoreNoteLine* line = GetNoteLine(i, voice);
        if (line == nullptr) continue;
        if (line->flags & kTupletMember) {
            // A count of 0 must become 1: otherwise i would step back by one below and the loop
            // would visit the same line forever.
            const int n = std::max<int>(line->tupletCount, 1);
            DrawTupletNotes(list, layout, drawn, source, i, std::min(n, end - i), voice, overlay);
            // With i at 8, end 10 and a tuplet of 3, two lines are drawn and i becomes 9, so the
            // loop's own step ends the run.
            i += std::min(n, end - i) - 1;
            continue;
        }
        if (line->stemFixed != 0) fixed = true;
        if (line->markText != nullptr && !overlay) DrawLineTextMark(list, layout, drawn, source, line);
        if (IsRestLine(line)) {
            if (!overlay) DrawRest(list, layout, drawn, source, line, voice);
            continue;
        }
        const bool spelled = IsSpelledPositionLine(line);
        const int direction = line->stemDir2;
        DrawRunLineNotes(*this, list, layout, drawn, source, line, voice, overlay, direction,
                         GetStemEndPosition(line, spelled, direction), fixed, a, b);
        if (!overlay) DrawTabChordConnector(list, layout, drawn, line);
    }
}
