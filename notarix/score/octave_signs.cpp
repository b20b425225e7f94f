// Score stage: automatic and marked octave signs, and respelling the lines they shift.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "score/base_track.h"
#include "score/note_spelling.h"

namespace {

constexpr uint32_t kRunFirst = 0x10;
constexpr uint32_t kRunInner = 0x20;
constexpr uint32_t kRunLast = 0x40;
constexpr uint32_t kDrumLayoutBit = 8;

// Octave-shift runs of word C: the opening bit, its shift, and the bit that closes it.
struct OctaveRunMark {
    uint32_t openC;
    int shift;
    uint32_t closeC;
    uint32_t closeD;
};

constexpr OctaveRunMark kOctaveRunMarks[] = {
    {0x2000000, -1, 0x4000000, 0},
    {0x8000000, +1, 0x10000000, 0},
    {0x20000000, -2, 0x40000000, 0},
    {0x80000000, +2, 0, 0x1},
};

constexpr int kStaffBottom = 2;
constexpr int kStaffTop = 10;
// Two ledger lines each way: a note on or inside them reads without an octave sign.
constexpr int kLowestPlainPosition = -2;
constexpr int kHighestPlainPosition = 14;

// Whether a note of the line lies off the staff on the side the shift brings back.
bool OffTheStaff(const CKBaseTrack& track, const CKScoreNoteLine& line, int shift) {
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note == nullptr) continue;
        if (shift > 0 && note->position < kStaffBottom) return true;
        if (shift < 0 && note->position > kStaffTop) return true;
    }
    return false;
}

// Whether every note of the line lies on or inside the second ledger lines.
bool WithinTwoLedgerLines(const CKBaseTrack& track, const CKScoreNoteLine& line) {
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note != nullptr && (note->position < kLowestPlainPosition || note->position > kHighestPlainPosition))
            return false;
    }
    return true;
}

}  // namespace

int CKBaseTrack::FittingShift(const CKScoreNoteLine& line, int octaves) const {
    // The line's other notes stay on the staff: fewer octaves, or none.
    const int step = octaves < 0 ? 1 : -1;
    for (; octaves != 0; octaves += step)
        if (CanShiftLine(&line, octaves)) return octaves;
    return 0;
}

void CKBaseTrack::PlaceAutomaticOctaveSigns(int v) {
    int first = 0;
    int end = 0;
    VisibleLineRange(v, &first, &end);
    auto& lines = noteLines[v];
    int prevShift = 0;
    int runFirst = -1;
    for (int i = first; i < end; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        CKScoreNoteLine* prev = i > first ? lines[i - 1].get() : nullptr;
        const int partIndex = PartIndexOfTick(line->tick);
        const CKScorePart* part = GetPart(partIndex);
        const bool drumMeasure = IsDrumKit() && part != nullptr && (part->staffLayout & kDrumLayoutBit);
        int shift = 0;
        if (!drumMeasure && !line->IsRest() && line->GetNoteCount() > 0) {
            int lo = rangeTop;
            int hi = rangeBottom;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                if (const CKScoreNote* note = GetNote(line->GetNoteIndex(e))) {
                    lo = std::min<int>(lo, note->position);
                    hi = std::max<int>(hi, note->position);
                }
            }
            const bool belowBottom = lo < rangeBottom;
            const bool aboveTop = hi > rangeTop;
            if (belowBottom && aboveTop) shift = 0;
            else if (belowBottom) shift = FittingShift(*line, std::abs((lo - rangeBottom) / 7) + 1);
            else if (aboveTop) shift = FittingShift(*line, -(1 + std::abs((hi - rangeTop) / 7)));
            else if (prevShift != 0 && CanShiftLine(line, prevShift) && OffTheStaff(*this, *line, prevShift))
                shift = prevShift;
        }
        line->octaveShift = static_cast<int8_t>(shift);
        // Only lines of the same shift share a run: its label names one shift.
        if (shift != 0 && shift == prevShift) {
            line->flags |= kRunInner;
        } else {
            if (prev != nullptr && (prev->flags & kRunInner)) prev->flags = (prev->flags & ~kRunInner) | kRunLast;
            if (shift != 0) {
                line->flags |= kRunFirst;
                runFirst = i;
                for (int k = i - 1; k >= first; --k) {
                    CKScoreNoteLine* before = lines[k].get();
                    if (PartIndexOfTick(before->tick) != partIndex) break;
                    if (before->octaveShift != 0 || !CanShiftLine(before, shift) || !OffTheStaff(*this, *before, shift))
                        break;
                    before->octaveShift = static_cast<int8_t>(shift);
                    before->flags |= kRunFirst;
                    CKScoreNoteLine* former = lines[runFirst].get();
                    former->flags = (former->flags & ~kRunFirst) | kRunInner;
                    runFirst = k;
                }
            }
        }
        prevShift = shift;
    }
    // A lone line whose notes lie within two ledger lines is written without a sign.
    for (int i = first; i < end; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        if (!(line->flags & kRunFirst)) continue;
        const bool continued = i + 1 < end && (lines[i + 1]->flags & (kRunInner | kRunLast)) != 0;
        if (continued || !WithinTwoLedgerLines(*this, *line)) continue;
        line->octaveShift = 0;
        line->flags &= ~(kRunFirst | kRunInner | kRunLast);
    }
}

void CKBaseTrack::PlaceMarkedOctaveSigns(int v) {
    int first = 0;
    int end = 0;
    VisibleLineRange(v, &first, &end);
    auto& lines = noteLines[v];
    bool open = false;
    const OctaveRunMark* kind = nullptr;
    int openTick = 0;
    int next = first;
    auto closes = [](const ScoreMark& mark, const OctaveRunMark* run) {
        return (mark.flagsC & run->closeC) != 0 || (mark.flagsD & run->closeD) != 0;
    };
    auto closeRun = [&](int closeTick) {
        int last = -1;
        for (; next < end; ++next) {
            CKScoreNoteLine* line = lines[next].get();
            if (line->tick > closeTick) break;
            if (line->IsRest() || line->tick < openTick) continue;
            line->octaveShift = static_cast<int8_t>(kind->shift);
            line->flags |= last < 0 ? kRunFirst : kRunInner;
            last = next;
        }
        if (last >= 0 && (lines[last]->flags & kRunInner))
            lines[last]->flags = (lines[last]->flags & ~kRunInner) | kRunLast;
        open = false;
    };
    // The copies keep one mark per markup message; the attached list also carries flags merged
    // into the first mark of a note, which would open or close a run at that mark's tick.
    const auto& walked = markCopies.empty() ? marks : markCopies;
    for (const auto& mark : walked) {
        const int tick = mark->endTick;
        bool closedHere = false;
        if (open && closes(*mark, kind)) {
            closeRun(tick);
            closedHere = true;
        }
        for (const OctaveRunMark& run : kOctaveRunMarks) {
            if (!(mark->flagsC & run.openC)) continue;
            if (!open) openTick = tick;
            open = true;
            kind = &run;
            break;
        }
        if (open && !closedHere && closes(*mark, kind)) closeRun(tick);
    }
}

void CKBaseTrack::RespellShiftedLines(int v) {
    int first = 0;
    int end = 0;
    VisibleLineRange(v, &first, &end);
    const int offset = ClefPositionOffset(clef);
    // A chord lists its notes by pitch, not by index: each note is respelled once, by its first line.
    std::vector<bool> handled(notes.size());
    for (int i = first; i < end; ++i) {
        CKScoreNoteLine* line = noteLines[v][i].get();
        if (line->IsRest() || line->octaveShift == 0) continue;
        for (int e = 0; e < line->GetNoteCount(); ++e) {
            const int noteIndex = line->GetNoteIndex(e);
            CKScoreNote* note = GetNote(noteIndex);
            if (note == nullptr || handled[static_cast<size_t>(noteIndex)]) continue;
            handled[static_cast<size_t>(noteIndex)] = true;
            PlaceNote(noteIndex, line->octaveShift);
            if (note->firstGrace < 0) continue;
            const int graceEnd = std::min<int>(note->firstGrace + note->graceCount,
                                               static_cast<int>(graceNotes.size()));
            for (int g = note->firstGrace; g < graceEnd; ++g) {
                CKGraceNote* grace = graceNotes[g].get();
                const auto shifted = static_cast<uint8_t>(grace->key + 12 * line->octaveShift);
                const SpelledPitch pitch = SpellPitch(shifted, note->keySig);
                grace->accidental = pitch.accidental;
                grace->step = pitch.step;
                grace->octave = pitch.octave;
                grace->position = static_cast<int16_t>(7 * pitch.octave + pitch.step + offset);
            }
        }
        UpdateNoteLineStem(line, v);
    }
}
