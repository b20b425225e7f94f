// The time grid of the notation: grid unit, beat units, the two snap tables, and the stages
// that put note lines on the grid and drop those too short for it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/line_tail.h"

namespace {

// Snap rows in beat units (1/120 beat): a remainder in [low, high] snaps to target.
struct SnapRow {
    int low;
    int high;
    int target;
};

constexpr SnapRow kPipelineSnapTable[] = {
    {0, 13, 0},    {14, 18, 15},  {19, 21, 20},  {22, 39, 30},   {39, 41, 40},
    {42, 46, 45},  {47, 73, 60},  {74, 78, 75},  {79, 81, 80},   {82, 98, 90},
    {99, 101, 100}, {102, 106, 105}, {107, 119, 120},
};

// The editor's table has no row for 80: remainders of 78 to 82 stay where they are.
constexpr SnapRow kEditorSnapTable[] = {
    {0, 7, 0},     {8, 17, 15},   {18, 22, 20},   {23, 37, 30},    {38, 42, 40},   {43, 52, 45},
    {53, 67, 60},  {68, 77, 75},  {83, 97, 90},   {98, 102, 100},  {103, 112, 105}, {113, 120, 120},
};

// Three lines of 75 units cover 225, while three of 80 cover 240, exactly two beats.
constexpr int kQuarterTripletUnits = 80;
constexpr int kPlayedTripletUnits = 75;

// Tick arithmetic runs in 64 bits and is saturated here, so extreme values stop at the int limits
// instead of wrapping.
int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Splits the tick into whole beats and a remainder, then snaps the remainder. With 480 ticks per
// quarter and per beat, scale 1 and part start 0, tick 570 leaves 90; the pipeline row 22 to 39
// spans 88 to 156 ticks and targets 120, giving 600.
template <size_t N>
int SnapWithTable(const CKBaseTrack& track, const SnapRow (&table)[N], int tick, int partStart,
                  int beatTicks, int scale) {
    beatTicks = std::max(beatTicks, 1);
    const int64_t offset = int64_t{tick} - partStart;
    const int64_t q = offset / beatTicks;
    const int64_t r = offset % beatTicks;
    for (const SnapRow& row : table) {
        if (track.BeatUnitsToTicks(row.low, scale) <= r && r <= track.BeatUnitsToTicks(row.high, scale))
            return ClampToInt(partStart + q * beatTicks + track.BeatUnitsToTicks(row.target, scale));
    }
    // Reached when no row holds the remainder. At 480 ticks per quarter, a remainder of 54 lies
    // between 13 units (52) and 14 units (56) and stays. Ticks before the part start keep their
    // place too.
    return tick;
}

}  // namespace

int CKBaseTrack::GridUnit() const {
    const ScoreData* song = GetScoreData();
    // Without a usable song resolution the unit is an eighth of a quarter note: 60 ticks at 480
    // per quarter.
    if (song == nullptr || song->ticksPerQuarter <= 0) return TicksPerQuarter() * 4 / 32;
    return song->TicksPerBaseUnit();
}

// Tells how many 120-unit beats one beat of the part spans, at least 1. At 480 ticks per quarter,
// a beat of 960 ticks gives 240 units and so scale 2, but scale 1 when the first time signature
// value is 2. A beat of 240 ticks would give 0 and is raised to 1.
int CKBaseTrack::PartScale(const CKScorePart* part, int ticksPerQuarter) {
    if (part == nullptr) return 1;
    const int q = std::max(ticksPerQuarter, 1);
    const int64_t beatAt120 = int64_t{part->beatTicks} * 120 / q;
    const int unit = (part->timeSig[0] == 2 && beatAt120 == 240) ? 240 : 120;
    return static_cast<int>(std::clamp<int64_t>(beatAt120 / unit, 1, 1 << 16));
}

// Truncates: at 480 ticks per quarter 15 units are 60 ticks, but at 100 they are 12 instead of
// 12.5.
int CKBaseTrack::BeatUnitsToTicks(int units, int scale) const {
    return ClampToInt(int64_t{units} * std::max(scale, 1) * TicksPerQuarter() / 120);
}

// Truncates as well, so a round trip can lose a unit: at 100 ticks per quarter, 15 units become 12
// ticks and come back as 14.
int CKBaseTrack::TicksToBeatUnits(int ticks, int scale) const {
    return ClampToInt(int64_t{ticks} * 120 / (int64_t{std::max(scale, 1)} * TicksPerQuarter()));
}

int CKBaseTrack::SnapTickToBeatGrid(int tick, int partStart, int beatTicks, int scale) const {
    return SnapWithTable(*this, kPipelineSnapTable, tick, partStart, beatTicks, scale);
}

// Draws its boundaries differently from the pipeline: at 480 ticks per quarter and scale 1, a
// remainder of 40 ticks (10 units) snaps to 60 here and to 0 there.
int CKBaseTrack::SnapTickToGrid(int tick, int partStart, int beatTicks, int scale) const {
    return SnapWithTable(*this, kEditorSnapTable, tick, partStart, beatTicks, scale);
}

int CKBaseTrack::SnapNoteLinesToGrid() {
    // The parts' firstLine and lineCount are read below, so they must be current first.
    IndexNoteLinesByPart();
    if (parts.empty()) return 0;
    const int unit = GridUnit();
    const int lastPart = LastWorkingPart();
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const int size = static_cast<int>(lines.size());
        // Holds the part of each line; -1 marks lines outside the visible parts or in drum parts
        // that are left off the grid.
        std::vector<int> partOfLine(size, -1);
        for (int p = std::max(visibleStart, 0); p <= lastPart; ++p) {
            const CKScorePart* part = parts[p].get();
            if (IsDrumKit() && part->HasOptionBit3()) continue;
            const int end = std::min(part->firstLine[v] + part->lineCount[v], size);
            for (int i = std::max(part->firstLine[v], 0); i < end; ++i) partOfLine[i] = p;
        }
        // Runs front to back, because each line is checked against the final end of the line
        // before it.
        for (int i = LineRangeBegin(v); i < size; ++i) {
            CKScoreNoteLine* line = lines[i].get();
            const int p = partOfLine[i];
            if (p >= 0) {
                const CKScorePart* part = parts[p].get();
                const int64_t fromStart = int64_t{line->tick} - part->startTick;
                const int snapped = ClampToInt((fromStart + unit / 2) / unit * unit + part->startTick);
                // Moving the start keeps the end: a line at 100 with length 140 ends at 240, so at
                // 120 its length becomes 120.
                line->duration = ClampToInt(int64_t{line->duration} + line->tick - snapped);
                line->tick = snapped;
            }
            if (i > 0) {
                const CKScoreNoteLine* prev = lines[i - 1].get();
                const int64_t prevEnd = int64_t{prev->tick} + prev->duration;
                // An overlap is taken from this line's front. Its length may turn negative here
                // and is brought back to 0 or more below.
                if (prevEnd > line->tick) {
                    line->duration = ClampToInt(line->duration - (prevEnd - line->tick));
                    line->tick = ClampToInt(prevEnd);
                }
            }
            // Lines outside the measures worked on only stop overlapping.
            if (p < 0) {
                line->duration = std::max(line->duration, 0);
                continue;
            }
            const CKScorePart* part = parts[p].get();
            const int first = part->firstLine[v];
            const int end = std::min(first + part->lineCount[v], size);
            const int scale = PartScale(part);
            const int tripletPlayed = BeatUnitsToTicks(kPlayedTripletUnits, scale);
            if (i + 2 < end && line->duration == tripletPlayed && lines[i + 1]->duration == tripletPlayed &&
                lines[i + 2]->duration == tripletPlayed) {
                const int tripletWritten = BeatUnitsToTicks(kQuarterTripletUnits, scale);
                for (int k = 0; k < 3; ++k) lines[i + k]->duration = tripletWritten;
            }
            // Rounds the length half up: with unit 60, 89 becomes 60 and 90 becomes 120.
            const int q = line->duration / unit + (line->duration % unit >= unit / 2 ? 1 : 0);
            line->duration = std::max(q, 0) * unit;
            // An untied line always keeps at least one unit, so only tied lines can still have
            // length 0 after this.
            if ((line->flags & CKScoreNoteLine::kTied) == 0 && line->duration <= unit) line->duration = unit;
            if (line->duration < unit && line->hasLyric != 0) LendUnitToLyricLine(v, i, first, end);
        }
    }
    return 0;
}

// Gives a line too short to show its lyric one grid unit taken from a neighbour in the same
// measure. The nearest earlier line longer than a unit lends first. With unit 60, lengths 120, 60,
// 0 at ticks 0, 120, 180 become 60, 60, 60 at 0, 60, 120, so the end at 180 holds.
void CKBaseTrack::LendUnitToLyricLine(int voiceIndex, int i, int first, int end) {
    auto& lines = noteLines[voiceIndex];
    const int unit = GridUnit();
    for (int k = i - 1; k >= first; --k) {
        if (lines[k]->duration <= unit) continue;
        lines[k]->duration -= unit;
        // Lines between the lender and the borrower slide by a whole unit, so those already on the
        // grid stay on it.
        for (int m = k + 1; m < i; ++m) lines[m]->tick -= unit;
        lines[i]->tick -= unit;
        lines[i]->duration += unit;
        return;
    }
    // No earlier line can spare a unit: a later one does, and the lines between move later.
    for (int k = i + 1; k < end; ++k) {
        if (lines[k]->duration <= unit) continue;
        for (int m = i + 1; m < k; ++m) lines[m]->tick += unit;
        lines[k]->tick += unit;
        lines[k]->duration -= unit;
        lines[i]->duration += unit;
        return;
    }
    // Nobody can lend, so the line may now overlap the next one; the caller's overlap check then
    // pushes that line back.
    lines[i]->duration = unit;
}

// Drops visible lines shorter than a grid unit, after giving notes held nowhere else a chance to
// survive. Durations should be on the grid already, since anything under one unit counts as short.
int CKBaseTrack::RemoveShortNoteLines() {
    const int unit = GridUnit();
    // How many staying lines of either voice hold each note: a short line's notes that no other
    // line holds would be lost with it.
    std::vector<int> holders(notes.size(), 0);
    for (int v = 0; v < 2; ++v) {
        const auto& lines = noteLines[v];
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            // Short lines in the range are not counted as holders, because they may themselves be
            // removed.
            if (i >= LineRangeBegin(v) && i < LineRangeEnd(v) && lines[i]->duration < unit) continue;
            for (int e = 0; e < lines[i]->GetNoteCount(); ++e) {
                const int note = lines[i]->GetNoteIndex(e);
                if (note >= 0 && note < static_cast<int>(holders.size())) ++holders[note];
            }
        }
    }
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const int first = LineRangeBegin(v);
        const int end = LineRangeEnd(v);
        // Scanned backwards: lines beyond the next one wait in the tail instead of shifting.
        LineTail tail(lines);
        // Going backwards also keeps the bounds taken above valid, since a removal never shifts
        // the lines still to be visited.
        for (int i = end - 1; i >= first; --i) {
            if (lines[i]->duration >= unit) continue;
            if (KeepNotesOfShortLine(v, i, unit, &holders)) continue;
            tail.HoldFrom(i + 2);
            RemoveNoteLine(v, i);
            AdjustLineRange(v, -1);
        }
    }
    return 0;
}

// Returns true when the short line must stay. With unit 60 and the next line at 160, a line at 100
// has room for 60 and is lengthened; at 120 it has only 40, so its notes move to the next line if
// that holds notes.
bool CKBaseTrack::KeepNotesOfShortLine(int voiceIndex, int i, int unit, std::vector<int>* holders) {
    auto& lines = noteLines[voiceIndex];
    CKScoreNoteLine* line = lines[i].get();
    auto known = [&](int note) { return note >= 0 && note < static_cast<int>(holders->size()); };
    std::vector<NoteEntry> lost;
    // Notes with an index outside the table count as lost too, since nothing shows that another
    // line holds them.
    for (const NoteEntry& entry : line->entries)
        if (!known(entry.noteIndex) || (*holders)[entry.noteIndex] == 0) lost.push_back(entry);
    if (lost.empty()) return false;
    // The lines after this one are already done: the next one stays.
    CKScoreNoteLine* next = i + 1 < static_cast<int>(lines.size()) ? lines[i + 1].get() : nullptr;
    // The last line has nothing behind it to collide with, so it gets a full unit of room.
    const int64_t room = next != nullptr ? int64_t{next->tick} - line->tick : unit;
    const bool joinsNext =
        room < unit && next != nullptr && (next->kind & CKScoreNoteLine::kNotes) != 0 && !next->IsRest();
    if (room < unit && !joinsNext) return false;
    // Recorded before the notes settle, so an earlier short line holding the same notes can go
    // without saving them twice.
    for (const NoteEntry& entry : lost)
        if (known(entry.noteIndex)) ++(*holders)[entry.noteIndex];
    if (!joinsNext) {
        line->duration = unit;
        return true;
    }
    // Snapped onto (or just before) the next line's start: the notes join its chord.
    for (const NoteEntry& entry : lost) {
        next->AddEntry(entry.noteIndex, entry.pitchKey, entry.duration);
        if (const CKScoreNote* note = GetNote(entry.noteIndex)) UpdateLineLyric(next, note);
    }
    // The added notes can change the chord's direction and its outer positions.
    UpdateNoteLineStem(next, voiceIndex);
    return false;
}
