// Score stage: beams groups of eighth-or-shorter note lines by beat, and applies marked beam groups.
#include <algorithm>

#include "midi/score_data.h"
#include "score/notation_units.h"

namespace {

constexpr uint32_t kTupletMember = 0x100000;
constexpr uint32_t kTupletFirst = 0x200000;
constexpr uint32_t kTupletLast = 0x800000;
// The bit 0x10000 is part of the first, middle and last values alike, so it alone tells that a
// line is beamed; the bits above it give the place in the group.
constexpr uint32_t kBeamBits = 0xF0000;
constexpr uint32_t kBeamFirst = 0x30000;
constexpr uint32_t kBeamMiddle = 0x50000;
constexpr uint32_t kBeamLast = 0x90000;

// Only the first `lines` codes of a row count. The rest are zero-filled, and zero is itself a
// valid code, so a loop over codes must stop at `lines`.
struct BeamPatternRow {
    int lines;
    int codes[8];
};

// Tried in this order.
constexpr BeamPatternRow kBeamPatterns[] = {
    {8, {0, 0, 0, 0, 0, 0, 0, 0}},
    {7, {0, 0, 0, 0, 0, 0, 0}},
    {6, {0, 0, 0, 0, 0, 0}}, {6, {0, 0, 0, 1, 0, 0}},
    {5, {0, 0, 0, 0, 0}}, {5, {0, 1, 0, 0, 0}}, {5, {0, 0, 1, 0, 0}}, {5, {0, 0, 0, 1, 0}},
    {5, {0, 0, 0, 0, 1}}, {5, {0, 0, 0, 1, 1}}, {5, {0, 0, 1, 1, 1}}, {5, {0, 0, 0, 0, 2}},
    {5, {1, 0, 0, 0, 0}},
    {4, {1, 0, 0, 0}}, {4, {1, 1, 0, 0}}, {4, {1, 1, 1, 1}}, {4, {0, 0, 1, 1}}, {4, {0, 0, 0, 1}},
    {4, {0, 0, 0, 2}}, {4, {0, 0, 0, 3}}, {4, {0, 0, 1, 0}}, {4, {0, 0, 2, 0}}, {4, {0, 2, 0, 0}},
    {4, {0, 1, 0, 0}},
    {3, {0, 0, 3}}, {3, {0, 3, 0}}, {3, {0, 0, 2}}, {3, {3, 0, 0}}, {3, {0, 1, 1}}, {3, {0, 2, 0}},
    {3, {1, 2, 0}}, {3, {0, 0, 2}}, {3, {2, 1, 0}}, {3, {1, 1, 0}}, {3, {1, 1, 1}}, {3, {2, 0, 0}},
};

// Tuplet members were seen without both the first and the last one.
bool CutsTuplet(uint32_t seen) {
    // The argument is the OR of the flags of a run of lines. A run with no tuplet members is never
    // cut; one with members needs both the first and the last bit.
    return (seen & kTupletMember) && (seen & (kTupletFirst | kTupletLast)) != (kTupletFirst | kTupletLast);
}

// The caller must keep first + count within the voice and pass a count of at least 2. A count of 3
// writes 0x30000, 0x50000 and 0x90000. The group size goes on each line, and ComputeBeamLevels
// reads it from the first.
void MarkBeamGroup(CKBaseTrack& track, int v, int first, int count) {
    for (int k = 0; k < count; ++k) {
        CKScoreNoteLine* line = track.noteLines[v][first + k].get();
        const uint32_t bits = k == 0 ? kBeamFirst : (k == count - 1 ? kBeamLast : kBeamMiddle);
        // Old beam bits go first; otherwise a line that was last and is now in the middle would
        // carry both marks.
        line->flags = (line->flags & ~kBeamBits) | bits;
        line->beamGroup = static_cast<uint16_t>(count);
    }
}

bool IsPlainRestKind(uint32_t kind) {
    return kind == CKScoreNoteLine::kRest || kind == CKScoreNoteLine::kMeasureRest;
}

}  // namespace

// Adds the durations of lines first up to, but not including, end and tests whether the total is a
// multiple of span. With a span of 480, 240 + 240 passes and 240 alone fails. An empty range sums
// to 0 and passes, so the first line of a part is on a boundary.
bool CKBaseTrack::IsOnBeatBoundary(int v, int first, int end, int span, int* outSum) const {
    int sum = 0;
    uint32_t seen = 0;
    if (v >= 0 && v <= 1) {
        end = std::min<int>(end, static_cast<int>(noteLines[v].size()));
        for (int i = std::max(first, 0); i < end; ++i) {
            sum += noteLines[v][i]->duration;
            seen |= noteLines[v][i]->flags;
        }
    }
    // The sum is stored before either test can fail, because BeamNoteLines uses it even after a
    // false result.
    if (outSum != nullptr) *outSum = sum;
    if (CutsTuplet(seen)) return false;
    return sum % std::max(span, 1) == 0;
}

// Returns how many lines from start belong under one beam, or -1 if none fit. Mode 1 compares
// value codes with the pattern table; other modes add up durations from offset, the ticks that
// precede start in the part. A result of 1 is possible and means the line stands alone.
int CKBaseTrack::CountBeamGroup(const CKScorePart* part, int mode, int v, int start, int end, int span,
                                int offset) const {
    if (part == nullptr || v < 0 || v > 1) return -1;
    end = std::min<int>(end, static_cast<int>(noteLines[v].size()));
    if (start < 0 || start >= end) return -1;
    if (mode == 1) {
        const int startBeat = GetNoteLineEndBeat(noteLines[v][start].get(), part);
        // The first fitting row wins, so longer rows must come before their own beginnings. Codes
        // 0, 0, 0, 1, 0, 0 within one beat match the six-line row before {0, 0, 0, 1} is reached.
        for (const BeamPatternRow& row : kBeamPatterns) {
            if (start + row.lines > end) continue;
            bool fits = true;
            for (int k = 0; k < row.lines && fits; ++k) {
                const CKScoreNoteLine& line = *noteLines[v][start + k];
                fits = GetNoteLineEndBeat(&line, part) == startBeat && line.valueCode == row.codes[k] &&
                       !(line.flags & kTupletMember) && !line.IsRest();
            }
            if (fits) return row.lines;
        }
        return -1;
    }

    span = std::max(span, 1);
    const int numerator = part->timeSig[1];
    const int denominator = part->timeSig[0];
    // Counting starts at the position inside the beat: with beatTicks 480 and offset 720, acc
    // begins at 240, so a group that completes the beat still ends at acc == span.
    int acc = offset % std::max(part->beatTicks, 1);
    int candidate = -1;
    bool allHalfSpans = true;
    uint32_t seen = 0;
    for (int i = start, count = 1; i < end; ++i, ++count) {
        const CKScoreNoteLine& line = *noteLines[v][i];
        // A rest or a value code above 5 ends the run, and the last good count found before it is
        // the answer.
        if (line.IsRest() || line.valueCode > 5) return candidate;
        acc += line.duration;
        if (line.duration * 2 != span) allHalfSpans = false;
        seen |= line.flags;
        // A group may end where the span is filled, unless that would split a tuplet. The loop
        // goes on, since a longer group may still be accepted.
        if (acc == span && !CutsTuplet(seen)) candidate = count;
        const bool twoSpansInQuarters = denominator == 4 && acc == 2 * span;
        if (!twoSpansInQuarters) {
            if (denominator == 8) {
                // In 3/8 and 2/8 each further line extends the group, so an unbroken run is beamed
                // together.
                if (numerator == 3 || numerator == 2) {
                    candidate = count;
                } else if (numerator == 9) {
                    // In 9/8 the position is measured from the start of the part, not from the
                    // group. With a span of 240, a line ending at 720, 1440 or 2160 closes the
                    // group.
                    const int endOffset = line.tick + line.duration - part->startTick;
                    if (endOffset % (3 * span) == 0) return count;
                } else if (numerator == 4) {
                    // In 4/8 only lines exactly one span long are joined; the first other length
                    // ends the group.
                    if (line.duration != span) return candidate;
                    candidate = count;
                }
            } else if (denominator == 2) {
                candidate = count;
                if (acc == ScaleTicks(120)) return count;
            }
            continue;
        }
        const bool fourQuarters = numerator == 4;
        const bool threeQuarters = numerator == 3;
        const bool wholeSpans = offset % span == 0;
        // The offset must be an even number of spans, which means beat 1 or 3 in 4/4. With a span
        // of 480, four lines of 240 from offset 0 return 4, while from offset 480 they fall back
        // to the candidate 2.
        const bool startsOnOddBeat = wholeSpans && (offset / span) % 2 == 0;
        // Two spans are joined only if the first span closed cleanly, each line is half a span
        // long and the running total isn't the whole part.
        const bool shape = candidate > 0 && allHalfSpans && !CutsTuplet(seen) && acc != part->length;
        if ((fourQuarters && shape && startsOnOddBeat) || (threeQuarters && shape && wholeSpans)) return count;
        return candidate;
    }
    return candidate;
}

// Walks each working part and voice from left to right, trying whole beats, then the pattern
// table, then sub-beats. Each line is measured against the durations before it in the same part,
// so the walk must start at the part's first line.
int CKBaseTrack::BeamNoteLines() {
    for (int p = std::max(visibleStart, 0); p <= LastWorkingPart(); ++p) {
        const CKScorePart* part = parts[p].get();
        const int beat = CKBaseTrack::GetBeatLength(part);
        const int subBeat = GetSubBeatLength(part);
        for (int v = 0; v < 2; ++v) {
            int first = 0;
            int end = 0;
            notation::PartLines(*this, *part, v, &first, &end);
            for (int i = first; i < end;) {
                const CKScoreNoteLine& line = *noteLines[v][i];
                if ((line.flags & kTupletMember) && line.tupletPattern == 5) {
                    ++i;
                    continue;
                }
                int n = -1;
                int sum = 0;
                if (IsOnBeatBoundary(v, first, i, beat, &sum)) n = CountBeamGroup(part, 0, v, i, end, beat, sum);
                // Only a result below 1 leads to the next attempt. A count of 1 from the beat rule
                // is final and leaves the line unbeamed.
                if (n < 1) n = CountBeamGroup(part, 1, v, i, end, beat, 0);
                if (n < 1) {
                    // This call refreshes sum even when it returns false, and the half-sub-beat
                    // branch below passes that value on as its offset.
                    if (IsOnBeatBoundary(v, first, i, subBeat, &sum))
                        n = CountBeamGroup(part, 0, v, i, end, subBeat, sum);
                    else if (line.duration * 2 == subBeat)
                        n = CountBeamGroup(part, 0, v, i, end, subBeat / 2, sum);
                }
                if (n > 1) {
                    n = std::min(n, end - i);
                    MarkBeamGroup(*this, v, i, n);
                    i += n;
                } else {
                    ++i;
                }
            }
        }
    }
    return 0;
}

// Joins neighbouring short lines that share a beat, without patterns or duration sums. Lines with
// the bit 0x10000 are passed over, so groups marked earlier stay as they are.
int CKBaseTrack::BeamShortNoteLines() {
    const ScoreData* song = GetScoreData();
    if (song == nullptr) return 0;
    for (int p = std::max(visibleStart, 0); p <= LastWorkingPart(); ++p) {
        const CKScorePart* part = parts[p].get();
        for (int v = 0; v < 2; ++v) {
            int first = 0;
            int end = 0;
            notation::PartLines(*this, *part, v, &first, &end);
            for (int i = first; i + 1 < end; ++i) {
                const CKScoreNoteLine& line = *noteLines[v][i];
                if (line.IsRest() || (line.flags & 0x110400) || line.valueCode >= 5) continue;
                const int beat = GetNoteLineEndBeat(&line, part);
                int k = i + 1;
                while (k < end) {
                    const CKScoreNoteLine& next = *noteLines[v][k];
                    if (next.IsRest() || (next.flags & 0x110000) || next.valueCode > 4 ||
                        GetNoteLineEndBeat(&next, part) != beat || !song->IsNoteValue(next.duration))
                        break;
                    ++k;
                }
                if (k - i > 1) {
                    MarkBeamGroup(*this, v, i, k - i);
                    // The loop's own increment then lands on k, the first line after the group.
                    i = k - 1;
                }
            }
        }
    }
    return 0;
}

// Walks the marks in order, carrying `from` and `oneBeam` between them. A 0x100 mark opens a
// range; a 0x200 or 0x400 mark closes it and handles the lines in between. Once 0x200 has set
// oneBeam, it holds until the next 0x100.
int CKBaseTrack::ApplyBeamGroupMarks() {
    bool oneBeam = false;
    int from = 0;
    for (const auto& mark : markCopies) {
        const uint32_t b = mark->flagsB;
        if (b & 0x100) {
            oneBeam = false;
            from = mark->startTick;
        }
        if (!(b & (0x200 | 0x400))) continue;
        if (b & 0x200) oneBeam = true;
        const CKScorePart* fromPart = notation::PartAt(*this, from);
        for (int v = 0; v < 2 && fromPart != nullptr; ++v) {
            CKScoreNoteLine* head = nullptr;
            CKScoreNoteLine* previous = nullptr;
            int covered = 0;
            int first = 0;
            int end = 0;
            notation::PartLines(*this, *fromPart, v, &first, &end);
            // The part supplies only the starting index. The loop runs on to the end of the voice,
            // so a range can cross into later parts until a line lies past the closing mark.
            for (int i = first; i < static_cast<int>(noteLines[v].size()); ++i) {
                CKScoreNoteLine* line = noteLines[v][i].get();
                if (line->tick > mark->startTick) break;
                if (line->tick < from || (line->flags & kTupletMember) || line->valueCode >= 11 ||
                    IsPlainRestKind(line->kind))
                    continue;
                line->forcedBeam = 1;
                // An earlier beam is wiped first, because the branches below add bits with OR and
                // would mix old and new places.
                if (line->flags & 0x10000) {
                    line->flags &= ~kBeamBits;
                    line->beamGroup = 0;
                    line->beamLevels[0] = line->beamLevels[1] = 0;
                }
                ++covered;
                if (!oneBeam) {
                    // Taking 3 minus the previous value swaps 1 and 2, so the stems alternate
                    // along the range.
                    if (previous != nullptr) line->stemDir2 = static_cast<uint16_t>(3 - previous->stemDir2);
                    line->stemDir = line->stemDir2;
                } else if (head == nullptr) {
                    head = line;
                    line->flags |= kBeamFirst;
                    line->beamLevels[1] = 1;
                    line->stemDir = line->stemDir2 = 1;
                } else {
                    // The end of the range isn't known yet, so the head's count grows with each
                    // line that joins.
                    head->beamGroup = static_cast<uint16_t>(covered);
                    if (previous != head) {
                        // The previous line was marked last provisionally. Now that another
                        // follows, 0x90000 becomes 0x50000, the middle value.
                        previous->flags = (previous->flags & ~0x80000u) | 0x40000u;
                        previous->beamLevels[1] = 1;
                    }
                    line->flags |= kBeamLast;
                    line->beamLevels[0] = 1;
                    line->beamLevels[1] = 0;
                    line->stemDir = line->stemDir2 = 1;
                }
                previous = line;
            }
            // A beam needs two lines, so a head that found no partner loses its marks again.
            if (oneBeam && covered == 1 && head != nullptr) {
                head->flags &= ~kBeamFirst;
                head->beamLevels[1] = 0;
            }
        }
        from = (b & 0x200) ? mark->startTick : 0;
    }
    return 0;
}
