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
constexpr uint32_t kRunBits = kRunFirst | kRunInner | kRunLast;
constexpr uint32_t kBeamed = 0x10000;
constexpr uint32_t kBeamFirst = 0x20000;
constexpr uint32_t kBeamLast = 0x80000;
constexpr int kOctave = 7;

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

struct PositionSpan {
    int lowest = 0;
    int highest = 0;
    bool any = false;
};

PositionSpan SpanOf(const CKBaseTrack& track, const CKScoreNoteLine& line) {
    PositionSpan span;
    if (line.IsRest()) return span;
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note == nullptr) continue;
        span.lowest = span.any ? std::min<int>(span.lowest, note->position) : note->position;
        span.highest = span.any ? std::max<int>(span.highest, note->position) : note->position;
        span.any = true;
    }
    return span;
}

// Whether the line reaches past the track's range on the side the shift brings back.
bool NeedsShift(const CKBaseTrack& track, const CKScoreNoteLine& line, int shift) {
    const PositionSpan span = SpanOf(track, line);
    return span.any && (shift > 0 ? span.lowest < track.rangeBottom : span.highest > track.rangeTop);
}

// Whether a beam joins the two neighbouring lines.
bool BeamJoins(const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    return (a.flags & kBeamed) && !(a.flags & kBeamLast) && (b.flags & kBeamed) && !(b.flags & kBeamFirst);
}

// Whether two neighbouring lines leap an octave: an octave line ending between them would put
// both heads on one staff position.
bool OctaveLeap(const CKBaseTrack& track, const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    const PositionSpan x = SpanOf(track, a);
    const PositionSpan y = SpanOf(track, b);
    return x.any && y.any &&
           (std::abs(x.lowest - y.lowest) == kOctave || std::abs(x.highest - y.highest) == kOctave);
}

// A note this far out needs four ledger lines or more: it always stands under a line.
constexpr int kFarBelow = kStaffBottom - 8;
constexpr int kFarAbove = kStaffTop + 8;

bool HoldsAFarNote(const CKBaseTrack& track, const CKScoreNoteLine& line) {
    const PositionSpan span = SpanOf(track, line);
    return span.any && (span.lowest <= kFarBelow || span.highest >= kFarAbove);
}

// Whether a tie joins the line to the next one: the two share their notes, so they share a shift.
bool TieJoins(const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    using L = CKScoreNoteLine;
    return (a.flags & L::kTied) && !(a.flags & L::kTieEnd) && (b.flags & L::kTied) && !(b.flags & L::kTieStart);
}

// How firmly two neighbouring lines hold together under an octave line.
enum class Joint {
    kNone,   // apart: a run may begin or end between them
    kSoft,   // one figure, parted at a beat or a beam break where it cannot take a line whole
    kHard,   // one figure, parted only for a note four ledger lines out
    kTie,    // never parted
};

Joint JointBetween(const CKBaseTrack& track, const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    if (TieJoins(a, b)) return Joint::kTie;
    if (!BeamJoins(a, b) && !OctaveLeap(track, a, b)) return Joint::kNone;
    if (a.IsRest() || b.IsRest()) return Joint::kSoft;
    const int partIndex = track.PartIndexOfTick(b.tick);
    const CKScorePart* part = track.GetPart(partIndex);
    if (part == nullptr || part->beatTicks <= 0 || partIndex != track.PartIndexOfTick(a.tick)) return Joint::kSoft;
    return (b.tick - part->startTick) % part->beatTicks == 0 ? Joint::kSoft : Joint::kHard;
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
    KeepFiguresWhole(v);
}

namespace {

// Lines [from, to] of a voice joined by beams, octave leaps and ties: where a run would begin or
// end inside them, they take the line whole when one of their notes needs it and all fit under
// it. Otherwise they are parted at beats and beam breaks: a beat holding a note that cannot go
// under the line is left out, and the stretches of beats between such beats take the line where
// one of their notes needs it. A beat left out that holds a note four ledger lines out is parted
// the same way between its notes, ties apart. A figure none of whose notes needs the line is
// written without one.
void SettleFigure(const CKBaseTrack& track, const std::vector<std::unique_ptr<CKScoreNoteLine>>& lines, int from,
                  int to, const std::vector<Joint>& joints) {
    int shift = 0;
    bool mixed = false;
    for (int i = from; i <= to; ++i) {
        const CKScoreNoteLine& line = *lines[i];
        if (line.IsRest()) continue;
        if (line.octaveShift == 0) mixed = true;
        else if (shift != 0 && shift != line.octaveShift) return;  // one label names one shift
        else shift = line.octaveShift;
    }
    if (shift == 0 || !mixed) return;
    const auto needed = [&](int i) { return lines[i]->octaveShift != 0 && NeedsShift(track, *lines[i], shift); };
    const auto far = [&](int i) { return lines[i]->octaveShift != 0 && HoldsAFarNote(track, *lines[i]); };
    const auto fits = [&](int i) { return track.CanShiftLine(lines[i].get(), shift); };
    const auto any = [&](int a, int b, const auto& test) {
        for (int i = a; i <= b; ++i)
            if (!lines[i]->IsRest() && test(i)) return true;
        return false;
    };
    // Decided first, set after: the tests read the shifts the earlier stage gave.
    std::vector<int> under(static_cast<size_t>(to - from + 1), 0);
    const auto take = [&](int a, int b, bool yes) {
        for (int i = a; i <= b; ++i) under[i - from] = yes ? 1 : 0;
    };
    const auto misfit = [&](int i) { return !fits(i); };
    // [a, b] in units between joints that part them; units that fit, side by side, take the line
    // where one of their notes needs it; a unit that does not fit goes to leftOut(p, q).
    const auto settle = [&](int a, int b, bool hardToo, const auto& leftOut) {
        int stretch = -1;
        const auto close = [&](int end) {
            if (stretch >= 0) take(stretch, end, any(stretch, end, needed));
            stretch = -1;
        };
        for (int p = a; p <= b;) {
            int q = p;
            while (q < b && !(joints[q] == Joint::kSoft || (hardToo && joints[q] == Joint::kHard))) ++q;
            if (any(p, q, misfit)) {
                close(p - 1);
                leftOut(p, q);
            } else if (stretch < 0) {
                stretch = p;
            }
            p = q + 1;
        }
        close(b);
    };
    if (!any(from, to, needed)) {
        take(from, to, false);
    } else if (!any(from, to, misfit)) {
        take(from, to, true);
    } else {
        settle(from, to, false, [&](int p, int q) {
            take(p, q, false);
            if (any(p, q, far)) settle(p, q, true, [&](int r, int t) { take(r, t, false); });
        });
    }
    for (int i = from; i <= to; ++i)
        if (!lines[i]->IsRest()) lines[i]->octaveShift = static_cast<int8_t>(under[i - from] != 0 ? shift : 0);
}

}  // namespace

void CKBaseTrack::KeepFiguresWhole(int v) {
    int first = 0;
    int end = 0;
    VisibleLineRange(v, &first, &end);
    auto& lines = noteLines[v];
    std::vector<Joint> joints(lines.size(), Joint::kNone);
    for (int i = first; i + 1 < end; ++i) joints[i] = JointBetween(*this, *lines[i], *lines[i + 1]);
    for (int from = first; from < end;) {
        int to = from;
        while (to + 1 < end && joints[to] != Joint::kNone) ++to;
        if (to > from) SettleFigure(*this, lines, from, to, joints);
        from = to + 1;
    }
    MarkOctaveRuns(v, {});
}

// Runs again from the shifts: a rest inside a beamed group does not end one.
void CKBaseTrack::MarkOctaveRuns(int v, const std::vector<char>& breaks) {
    int first = 0;
    int end = 0;
    VisibleLineRange(v, &first, &end);
    auto& lines = noteLines[v];
    int prevShift = 0;
    CKScoreNoteLine* prev = nullptr;
    for (int i = first; i < end; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        line->flags &= ~kRunBits;
        const bool insideGroup = line->IsRest() && i > first && i + 1 < end && BeamJoins(*lines[i - 1], *line) &&
                                 BeamJoins(*line, *lines[i + 1]);
        if (insideGroup) continue;
        const int shift = line->IsRest() ? 0 : line->octaveShift;
        const bool broken = static_cast<size_t>(i) < breaks.size() && breaks[static_cast<size_t>(i)] != 0;
        if (shift != 0 && shift == prevShift && !broken) {
            line->flags |= kRunInner;
        } else {
            if (prev != nullptr && (prev->flags & kRunInner)) prev->flags = (prev->flags & ~kRunInner) | kRunLast;
            if (shift != 0) line->flags |= kRunFirst;
        }
        prevShift = shift;
        prev = line;
    }
}

namespace {

using LineList = std::vector<std::unique_ptr<CKScoreNoteLine>>;

// Lines [first, last] of a voice, all of one shift, under one octave line.
struct ShiftRun {
    int first = 0;
    int last = 0;
    int shift = 0;
};

// The runs of a voice by the run flags.
std::vector<ShiftRun> RunsOf(const LineList& lines, int first, int end) {
    std::vector<ShiftRun> runs;
    for (int i = first; i < end; ++i) {
        const CKScoreNoteLine& line = *lines[i];
        if (line.IsRest() || line.octaveShift == 0) continue;
        if ((line.flags & kRunFirst) != 0 || runs.empty() || runs.back().shift != line.octaveShift ||
            (line.flags & (kRunInner | kRunLast)) == 0)
            runs.push_back({i, i, line.octaveShift});
        else
            runs.back().last = i;
    }
    return runs;
}

// The lines tied to line i, itself among them: [*from, *to].
void TieChain(const LineList& lines, int first, int end, int i, int* from, int* to) {
    *from = *to = i;
    while (*from > first && TieJoins(*lines[*from - 1], *lines[*from])) --*from;
    while (*to + 1 < end && TieJoins(*lines[*to], *lines[*to + 1])) ++*to;
}

// How many staff steps a position stands outside the staff; 0 on it.
int StepsOut(int position) { return std::max({0, kStaffBottom - position, position - kStaffTop}); }

// A head this many steps out needs four ledger lines or more.
constexpr int kFarSteps = kStaffBottom - kFarBelow;

// The most steps out of a line's notes, moved by octaves.
int LineStepsOut(const CKBaseTrack& track, const CKScoreNoteLine& line, int octaves) {
    int most = 0;
    for (int e = 0; e < line.GetNoteCount(); ++e)
        if (const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e)))
            most = std::max(most, StepsOut(note->position + kOctave * octaves));
    return most;
}

// Whether a line of another voice reads well under a line of the shift: none of its notes moves
// four ledger lines out, or so far out as the run's own head at its tick would stand at pitch,
// and its ties stay within ticks [from, to].
bool TakesTheLine(const CKBaseTrack& track, const LineList& lines, int first, int end, int i, int shift, int from,
                  int to, int ownStepsOut) {
    int a = 0;
    int b = 0;
    TieChain(lines, first, end, i, &a, &b);
    if (lines[a]->tick < from || lines[b]->tick > to) return false;
    const CKScoreNoteLine& line = *lines[i];
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note != nullptr && note->fixedPosition != 0) return false;
    }
    return LineStepsOut(track, line, shift) < std::max(kFarSteps, ownStepsOut);
}

}  // namespace

// Every head within a run's ticks, of either voice, is written with the run's shift. A head of the
// other voice that cannot be (it would stand four ledger lines out and farther than the run's own
// head would at pitch, its ties leave the run, or it has a shift of its own) leaves the run's heads at its tick at pitch: the run ends before it and
// begins again after it, where what is left still reaches past the range.
void CKBaseTrack::ShareOctaveLines() {
    constexpr int kPassesTaking = 8;
    int first[2] = {0, 0};
    int end[2] = {0, 0};
    for (int v = 0; v < 2; ++v) VisibleLineRange(v, &first[v], &end[v]);
    const auto unshiftChain = [&](int v, int i) {
        int a = 0;
        int b = 0;
        TieChain(noteLines[v], first[v], end[v], i, &a, &b);
        for (int k = a; k <= b; ++k) noteLines[v][k]->octaveShift = 0;
    };
    std::vector<char> breaks[2];
    for (int v = 0; v < 2; ++v) breaks[v].assign(noteLines[v].size(), 0);
    for (int pass = 0;; ++pass) {
        bool changed = false;
        for (int v = 0; v < 2; ++v) {
            const int o = 1 - v;
            auto& own = noteLines[v];
            auto& other = noteLines[o];
            MarkOctaveRuns(v, breaks[v]);
            for (const ShiftRun& run : RunsOf(own, first[v], end[v])) {
                const int from = own[run.first]->tick;
                const int to = own[run.last]->tick;
                std::vector<int> misfits;
                std::vector<int> taken;
                for (int i = first[o]; i < end[o]; ++i) {
                    const CKScoreNoteLine& line = *other[i];
                    if (line.tick > to) break;
                    if (line.tick < from || line.IsRest() || line.GetNoteCount() == 0 ||
                        line.octaveShift == run.shift)
                        continue;
                    int ownStepsOut = 0;
                    for (int k = run.first; k <= run.last; ++k)
                        if (own[k]->tick == line.tick && !own[k]->IsRest())
                            ownStepsOut = std::max(ownStepsOut, LineStepsOut(*this, *own[k], 0));
                    const bool takes = pass < kPassesTaking && line.octaveShift == 0 &&
                                       TakesTheLine(*this, other, first[o], end[o], i, run.shift, from, to,
                                                    ownStepsOut);
                    (takes ? taken : misfits).push_back(i);
                }
                if (misfits.empty()) {
                    for (int i : taken) {
                        int a = 0;
                        int b = 0;
                        TieChain(other, first[o], end[o], i, &a, &b);
                        for (int k = a; k <= b; ++k) other[k]->octaveShift = static_cast<int8_t>(run.shift);
                    }
                    changed = changed || !taken.empty();
                    continue;
                }
                changed = true;
                for (int i : misfits) {
                    const int tick = other[i]->tick;
                    for (int k = run.first; k <= run.last; ++k) {
                        if (own[k]->IsRest()) continue;
                        if (own[k]->tick == tick) unshiftChain(v, k);
                        if (own[k]->tick > tick) {
                            breaks[v][static_cast<size_t>(k)] = 1;
                            break;
                        }
                    }
                }
                // What is left of the run stays where one of its lines still needs the shift.
                for (int k = run.first; k <= run.last;) {
                    if (own[k]->IsRest() || own[k]->octaveShift != run.shift) {
                        ++k;
                        continue;
                    }
                    int e = k + 1;
                    while (e <= run.last && breaks[v][static_cast<size_t>(e)] == 0 &&
                           (own[e]->IsRest() || own[e]->octaveShift == run.shift))
                        ++e;
                    bool needed = false;
                    for (int j = k; j < e; ++j)
                        needed = needed || (!own[j]->IsRest() && NeedsShift(*this, *own[j], run.shift));
                    if (!needed)
                        for (int j = k; j < e; ++j)
                            if (!own[j]->IsRest()) unshiftChain(v, j);
                    k = e;
                }
            }
            MarkOctaveRuns(v, breaks[v]);
        }
        if (!changed) break;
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
