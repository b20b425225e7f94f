// Score stage: detects tuplets of note lines off the grid, at measure starts and in drum tracks.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "score/line_tail.h"
#include "score/notation_units.h"

namespace {

constexpr uint32_t kTupletMember = 0x100000;
// The pattern code of three triplet quarters from a measure's start.
constexpr int kMeasureStartTriplet = 6;

struct TupletMemberRow {
    int low;
    int high;
    int length;  // beat units of 1/120 beat
};

struct TupletPatternRow {
    int code;
    int lines;
    int spanUnits;
    TupletMemberRow members[6];
    int valueCodes[6];
};

// Tried in this order.
constexpr TupletPatternRow kTupletPatterns[] = {
    {14, 5, 120, {{5, 2, 40}, {5, 4, 20}, {5, 2, 20}, {7, 7, 20}, {5, 2, 20}}, {3, 1, 1, 1, 1}},
    {13, 5, 120, {{5, 4, 20}, {5, 2, 20}, {7, 7, 20}, {5, 2, 20}, {5, 2, 40}}, {1, 1, 1, 1, 3}},
    {12, 4, 120, {{5, 4, 20}, {5, 2, 20}, {7, 7, 40}, {5, 2, 40}}, {1, 1, 3, 3}},
    {16, 6, 120, {{7, 7, 20}, {5, 2, 20}, {2, 4, 20}, {5, 4, 20}, {5, 2, 20}, {2, 4, 20}}, {1, 1, 1, 1, 1, 1}},
    {15, 5, 120, {{7, 7, 24}, {5, 2, 24}, {2, 4, 24}, {5, 4, 24}, {5, 2, 24}}, {1, 1, 1, 1, 1}},
    {8, 4, 120, {{7, 7, 40}, {5, 4, 20}, {5, 2, 20}, {5, 2, 40}}, {3, 1, 1, 3}},
    {7, 4, 120, {{7, 7, 40}, {2, 4, 40}, {5, 4, 20}, {5, 2, 20}}, {3, 3, 1, 1}},
    {6, 3, 240, {{7, 7, 80}, {5, 2, 80}, {2, 4, 80}}, {6, 6, 6}},
    {9, 3, 120, {{7, 7, 60}, {5, 4, 20}, {5, 2, 40}}, {4, 1, 3}},
    {5, 3, 120, {{7, 7, 40}, {2, 4, 40}, {5, 2, 40}}, {3, 3, 3}},
    {1, 3, 60, {{7, 7, 20}, {5, 2, 20}, {2, 4, 20}}, {1, 1, 1}},
    {11, 2, 120, {{7, 7, 40}, {5, 2, 80}}, {3, 6}},
    {10, 2, 120, {{7, 7, 80}, {5, 2, 40}}, {6, 3}},
};

enum class Member { Rest, Note };

struct DrumTupletRow {
    int position;  // ticks at 120 per quarter
    int code;
    int lines;
    Member kinds[3];
    int lengths[3];
};

constexpr DrumTupletRow kDrumTupletRows[] = {
    {0, 2, 2, {Member::Rest, Member::Note}, {20, 40}},
    {60, 2, 2, {Member::Rest, Member::Note}, {20, 40}},
    {0, 2, 2, {Member::Rest, Member::Note}, {40, 20}},
    {60, 2, 2, {Member::Rest, Member::Note}, {40, 20}},
    {0, 3, 2, {Member::Note, Member::Note}, {20, 40}},
    {60, 3, 2, {Member::Note, Member::Note}, {20, 40}},
    {0, 3, 2, {Member::Note, Member::Note}, {40, 20}},
    {60, 3, 2, {Member::Note, Member::Note}, {40, 20}},
    {0, 4, 3, {Member::Rest, Member::Note, Member::Note}, {20, 20, 20}},
    {60, 4, 3, {Member::Rest, Member::Note, Member::Note}, {20, 20, 20}},
    {0, 1, 3, {Member::Note, Member::Note, Member::Note}, {20, 20, 20}},
    {60, 1, 3, {Member::Note, Member::Note, Member::Note}, {20, 20, 20}},
    {0, 10, 2, {Member::Rest, Member::Note}, {40, 80}},
    {0, 10, 2, {Member::Rest, Member::Note}, {80, 40}},
    {0, 10, 2, {Member::Note, Member::Note}, {40, 80}},
    {0, 10, 2, {Member::Note, Member::Note}, {80, 40}},
    {0, 5, 3, {Member::Rest, Member::Note, Member::Note}, {40, 40, 40}},
    {0, 5, 3, {Member::Note, Member::Note, Member::Note}, {40, 40, 40}},
    {0, 6, 3, {Member::Note, Member::Note, Member::Note}, {80, 80, 80}},
};

// Whether pos lies within low before or high after a multiple of units beat units, at num
// ticks per den beat units: exact, so that a grid of no whole ticks does not drift.
bool NearGrid(int pos, int units, int low, int high, int num, int den) {
    const int64_t grid = int64_t{units} * num;
    if (grid <= 0 || den <= 0) return false;
    const int64_t r = int64_t{pos} * den % grid;
    return r <= int64_t{low} * den || r >= grid - int64_t{high} * den;
}

// Beat units as ticks, to the nearest tick.
int UnitsToTicks(int64_t units, int num, int den) {
    return static_cast<int>(std::min<int64_t>((2 * units * num + den) / (2 * int64_t{den}), INT_MAX));
}

// The patterns' lengths in ticks for one measure's ticks per beam unit, kept while it stays.
struct ScaledPattern {
    int span;
    int ideal[6];  // members' lengths, rounded where they start and end, so that they fill the span
    int low[6];
    int high[6];
    int tooLong[6];
    int num;  // the scale's, for the exact grid
    int den;
};

struct PatternScale {
    bool set = false;
    int num = 0;  // ticks per den beat units
    int den = 1;
    ScaledPattern rows[std::size(kTupletPatterns)];
    int longestFirst = 0;  // the largest tooLong of a first member

    void Set(int ticks, int units) {
        if (set && ticks == num && std::max(units, 1) == den) return;
        set = true;
        num = std::max(ticks, 0);
        den = std::max(units, 1);
        const double f = static_cast<double>(num) / den;
        longestFirst = INT_MIN;
        for (size_t r = 0; r < std::size(kTupletPatterns); ++r) {
            const TupletPatternRow& row = kTupletPatterns[r];
            ScaledPattern& out = rows[r];
            out.num = num;
            out.den = den;
            out.span = UnitsToTicks(row.spanUnits, num, den);
            int64_t units = 0;
            for (int k = 0; k < row.lines; ++k) {
                const int start = UnitsToTicks(units, num, den);
                units += row.members[k].length;
                out.ideal[k] = UnitsToTicks(units, num, den) - start;
                out.low[k] = static_cast<int>(row.members[k].low * f);
                out.high[k] = static_cast<int>(row.members[k].high * f);
                out.tooLong[k] = out.ideal[k] + out.ideal[k] / 3;
            }
            longestFirst = std::max(longestFirst, out.tooLong[0]);
        }
    }
};

// What the pattern test reads of a member line, the same for every pattern.
struct FirstMember {
    bool usable = false;    // a rest or a line with a note
    bool rest = false;
    bool tiedIn = false;    // a note line that a tie reaches
    int duration = 0;       // the line's
    int linePos = 0;        // the line's tick in the part
    int notePos = 0;        // the distance of its first note from the part's start
    int noteDuration = 0;
};

FirstMember FirstMemberOf(const CKBaseTrack& track, const CKScorePart& part, const CKScoreNoteLine& line) {
    using L = CKScoreNoteLine;
    FirstMember m;
    m.rest = line.IsRest();
    m.duration = line.duration;
    m.linePos = line.tick - part.startTick;
    m.tiedIn = (line.flags & (L::kTieEnd | L::kTieMiddle)) != 0;
    const CKScoreNote* note = m.rest ? nullptr : track.GetNote(line.GetNoteIndex(0));
    if (note != nullptr) {
        m.notePos = std::abs(note->tick - part.startTick);
        m.noteDuration = note->duration;
    }
    m.usable = m.rest || note != nullptr;
    return m;
}

// False when the line is too long to start any pattern row (FirstFits fails for each), or
// takes no time: the empty rest before a voice's first line is no member.
bool MayStartPattern(const FirstMember& head, const PatternScale& scale) {
    if (!head.usable || head.duration < 1) return false;
    if (head.rest) return head.duration <= scale.longestFirst;
    return head.tiedIn || head.noteDuration <= scale.longestFirst;
}

// Whether the first line can start the pattern row: a short rest or note on the grid of the
// pattern's span and of its first member.
bool FirstFits(const FirstMember& head, const CKScorePart& part, const TupletPatternRow& row,
               const ScaledPattern& scaled) {
    if (!head.usable) return false;
    const int tooLong = scaled.tooLong[0];
    int pos = head.linePos;
    if (head.rest) {
        if (head.duration > tooLong) return false;
    } else {
        pos = head.notePos;
        if (head.noteDuration > tooLong) {
            if (head.tiedIn) pos = head.linePos;
            else return false;  // the first member is never the last
        }
    }
    if ((row.code == 10 || row.code == 11) && part.beatTicks > 0) pos %= part.beatTicks;
    return NearGrid(pos, row.spanUnits, scaled.low[0], scaled.high[0], scaled.num, scaled.den) &&
           NearGrid(pos, row.members[0].length, scaled.low[0], scaled.high[0], scaled.num, scaled.den);
}

// Whether the lines from i on make the pattern row: members in the first one's beat, at most one
// short rest, on the grid of the members' lengths and filling the pattern's span.
bool FitsPattern(const CKBaseTrack& track, const CKScorePart& part, const TupletPatternRow& row,
                 const ScaledPattern& scaled, int v, int i, const FirstMember& head) {
    using L = CKScoreNoteLine;
    if (!FirstFits(head, part, row, scaled)) return false;
    const L& first = *track.noteLines[v][i];
    int sum = head.duration;
    int rests = head.rest ? 1 : 0;
    for (int k = 1; k < row.lines; ++k) {
        const L* line = track.noteLines[v][i + k].get();
        const int low = scaled.low[k];
        const int high = scaled.high[k];
        const int tooLong = scaled.tooLong[k];
        int pos = 0;
        // The members already lie in this part.
        if (!notation::SameBeatInPart(part, first, *line)) return false;
        if (line->IsRest()) {
            if (line->duration > tooLong || ++rests > 1) return false;
            pos = line->tick - part.startTick;
        } else {
            const CKScoreNote* note = track.GetNote(line->GetNoteIndex(0));
            if (note == nullptr) return false;
            pos = std::abs(note->tick - part.startTick);
            if (note->duration > tooLong && !(k == row.lines - 1 && (line->flags & L::kTieStart))) return false;
        }
        if ((row.code == 10 || row.code == 11) && part.beatTicks > 0) pos %= part.beatTicks;
        if (!NearGrid(pos, row.members[k - 1].length, low, high, scaled.num, scaled.den)) return false;
        sum += line->duration;
    }
    return sum == scaled.span;
}

// Flags, count and pattern of the members [first, first + count); the stems follow the
// first member that has a direction.
void MarkTupletMembers(CKBaseTrack& track, int v, int first, int count, int code, const uint32_t clear[3]) {
    uint16_t stem = 0;
    for (int k = 0; k < count && stem == 0; ++k) stem = track.noteLines[v][first + k]->stemDir2;
    for (int k = 0; k < count; ++k) {
        CKScoreNoteLine* line = track.noteLines[v][first + k].get();
        const int role = k == 0 ? 0 : (k == count - 1 ? 2 : 1);
        static constexpr uint32_t kSet[3] = {0x300000, 0x500000, 0x900000};
        line->flags = (line->flags & ~clear[role]) | kSet[role];
        line->tupletCount = static_cast<uint16_t>(count);
        line->tupletPattern = code;
        line->stemDir = line->stemDir2 = stem;
    }
    track.hasTuplets = 1;
}

constexpr uint32_t kTupletClear[3] = {0x00C30000, 0x00A50000, 0x00690000};
constexpr uint32_t kDrumTupletClear[3] = {0x30000, 0x50000, 0x90000};

}  // namespace

int CKBaseTrack::DetectTuplets(int reindex) {
    using L = CKScoreNoteLine;
    if (reindex == 1) IndexNoteLinesByPart();
    // Lines after the part's lines wait aside, so that a split shifts only its own part.
    LineTail tails[2] = {LineTail(noteLines[0]), LineTail(noteLines[1])};
    PatternScale scale;
    for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
        CKScorePart* part = parts[p].get();
        if (notation::IsDrumLayoutPart(*this, *part)) continue;
        scale.Set(part->beatTicks, part->GetBeamUnit());
        for (int v = 0; v < 2; ++v) {
            tails[v].KeepFirst(part->firstLine[v] + part->lineCount[v]);
            int first = 0;
            int end = 0;
            notation::PartLines(*this, *part, v, &first, &end);
            for (int i = first; i < end;) {
                const TupletPatternRow* fit = nullptr;
                const int* ideals = nullptr;
                const FirstMember head = FirstMemberOf(*this, *part, *noteLines[v][i]);
                const bool mayStart = MayStartPattern(head, scale);
                for (size_t r = 0; mayStart && r < std::size(kTupletPatterns); ++r) {
                    const TupletPatternRow& row = kTupletPatterns[r];
                    if (i + row.lines > end) continue;
                    const ScaledPattern& scaled = scale.rows[r];
                    if (FitsPattern(*this, *part, row, scaled, v, i, head)) {
                        fit = &row;
                        ideals = scaled.ideal;
                        break;
                    }
                }
                if (fit != nullptr) {
                    const bool eighthBeat = part->timeSig[0] == 8;
                    int tick = noteLines[v][i]->tick;
                    for (int k = 0; k < fit->lines; ++k) {
                        L* line = noteLines[v][i + k].get();
                        line->tick = tick;
                        line->duration = ideals[k];
                        tick += ideals[k];
                        int code = fit->valueCodes[k];
                        if (fit->code == 5 && eighthBeat) code = 1;
                        line->valueCode = static_cast<uint16_t>(code);
                    }
                    MarkTupletMembers(*this, v, i, fit->lines, fit->code, kTupletClear);
                    i += fit->lines;
                    continue;
                }
                const int sizeBefore = static_cast<int>(noteLines[v].size());
                // Only a line at the measure's start begins one.
                const int made =
                    noteLines[v][i]->tick == part->startTick ? DetectMeasureStartTriplet(part, v, i, end) : -1;
                if (made > 0) {
                    i += made;
                    end += static_cast<int>(noteLines[v].size()) - sizeBefore;
                    continue;
                }
                ++i;
            }
        }
    }
    return 0;
}

int CKBaseTrack::DetectMeasureStartTriplet(CKScorePart* part, int v, int first, int end) {
    if (part == nullptr || v < 0 || v > 1 || !notation::IsMeter(*part, 4, 4)) return -1;
    end = std::min<int>(end, static_cast<int>(noteLines[v].size()));
    if (first < 0 || first + 3 > end) return -1;
    CKScoreNoteLine* m[3] = {noteLines[v][first].get(), noteLines[v][first + 1].get(),
                             noteLines[v][first + 2].get()};
    if (m[0]->tick != part->startTick) return -1;
    const int expected[2] = {BeatUnitsToTicks(75, PartScale(part)), BeatUnitsToTicks(90, PartScale(part))};
    const int lastAtLeast = BeatUnitsToTicks(120, PartScale(part));
    const int third = BeatUnitsToTicks(80, PartScale(part));
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && m[k]->tick != m[k - 1]->tick + m[k - 1]->duration) return -1;
        // A member of this triplet found before stays; one of another tuplet keeps that one.
        if (m[k]->flags & kTupletMember) {
            if (m[k]->tupletPattern != kMeasureStartTriplet) return -1;
            continue;
        }
        if (k < 2 ? m[k]->duration != expected[k] : m[k]->duration < lastAtLeast) return -1;
    }
    for (int k = 1; k < 3; ++k) {
        const int moved = m[k - 1]->tick + third;
        if (k == 2) m[k]->duration += m[k]->tick - moved;
        m[k]->tick = moved;
    }
    SplitNoteLine(v, first + 2, third);
    for (int k = 0; k < 3; ++k) {
        CKScoreNoteLine* line = noteLines[v][first + k].get();
        line->duration = third;
        line->valueCode = 6;
    }
    MarkTupletMembers(*this, v, first, 3, kMeasureStartTriplet, kTupletClear);
    return 3;
}

int CKBaseTrack::DetectDrumTuplets() {
    if (!IsDrumKit()) return 0;
    for (int p = std::max(visibleStart, 0); p <= LastWorkingPart(); ++p) {
        CKScorePart* part = parts[p].get();
        if (!notation::IsDrumLayoutPart(*this, *part)) continue;
        const int measureUnit = std::max(1, BeatUnitsToTicks(part->GetBeamUnit(), PartScale(part)));
        const int valueUnit = std::max(1, BeatUnitsToTicks(20, PartScale(part)));
        for (int v = 0; v < 2; ++v) {
            int first = 0;
            int end = 0;
            notation::PartLines(*this, *part, v, &first, &end);
            for (int i = first; i < end;) {
                const DrumTupletRow* fit = nullptr;
                const int pos = (noteLines[v][i]->tick - part->startTick) % measureUnit;
                for (const DrumTupletRow& row : kDrumTupletRows) {
                    if (i + row.lines > end || pos != ScaleTicks(row.position)) continue;
                    bool fits = true;
                    for (int k = 0; k < row.lines && fits; ++k) {
                        const CKScoreNoteLine* line = noteLines[v][i + k].get();
                        const bool isRest = line->IsRest();
                        fits = isRest == (row.kinds[k] == Member::Rest) &&
                               line->duration == ScaleTicks(row.lengths[k]);
                    }
                    if (fits) {
                        fit = &row;
                        break;
                    }
                }
                if (fit == nullptr) {
                    ++i;
                    continue;
                }
                for (int k = 0; k < fit->lines; ++k) {
                    CKScoreNoteLine* line = noteLines[v][i + k].get();
                    switch (line->duration / valueUnit) {
                        case 1: line->valueCode = 1; break;
                        case 2: line->valueCode = 3; break;
                        case 4: line->valueCode = 6; break;
                        default: break;
                    }
                }
                MarkTupletMembers(*this, v, i, fit->lines, fit->code, kDrumTupletClear);
                i += fit->lines;
            }
        }
    }
    return 0;
}
