// Chord symbols of the measures and measure ranges marked as free of accidentals.
#include <algorithm>
#include <climits>

#include "score/staff_model.h"
#include "midi/chord_entries.h"
#include "midi/score_data.h"
#include "score/base_track.h"

namespace {

constexpr uint32_t kRapVoice1 = 0x08;
constexpr uint32_t kRangeStartB = 0x8;
constexpr uint32_t kRangeEndB = 0x10;

// Measure number and its tick range at the tick; false without a meter entry.
bool MeasureAt(const ScoreData* song, int tick, int32_t* number, int32_t* start, int32_t* length) {
    if (song == nullptr || !song->meterMap) return false;
    int32_t perBeat = 0, denominator = 0;
    const int32_t m = song->meterMap->GetMeasureAt(tick, start, length, &perBeat, &denominator);
    // On failure number keeps the caller's value, which the aligning pass relies on.
    if (m < 0) return false;
    *number = m;
    return true;
}

// Adding 1 to INT_MAX would be signed overflow, which is undefined.
int SaturatedPlusOne(int tick) { return tick == INT_MAX ? tick : tick + 1; }

}  // namespace

// Works on the song's shared chord list in three passes: reset positions and fill empty lengths,
// snap symbols to the lines of voice 0, then trim overlaps. In each entry endTick holds the
// aligned position, while startTick stays untouched.
int CKBaseTrack::AlignChordSymbols() {
    ScoreData* song = GetScoreData();
    if (song == nullptr || !song->chords || song->chords->entries.empty() || (voice & kRapVoice1) == 0) return 0;
    auto& entries = song->chords->entries;
    const int unit = song->TicksPerBaseUnit();
    const int n = static_cast<int>(entries.size());
    const CKMngCode& chords = *song->chords;
    for (int k = 0; k < n; ++k) {
        CodeEntry* e = entries[k].get();
        if (!IsChordSymbol(chords, k)) continue;
        // Going back to startTick undoes the snapping of an earlier call, so repeated calls don't
        // drift.
        if (e->endTick != e->startTick) e->endTick = e->startTick;
        int32_t m = 0, start = 0, length = 0;
        if (e->length == 0 && MeasureAt(song, SaturatedPlusOne(e->endTick), &m, &start, &length))
            e->length = static_cast<int32_t>(std::max<int64_t>(0, int64_t{start} + length - e->endTick));
    }

    const auto& lines = noteLines[0];
    const size_t lineCount = lines.size();
    // The search resumes where the last symbol left off, so both entries and lines must be in tick
    // order.
    size_t from = 0;
    for (int k = 0; k < n; ++k) {
        CodeEntry* e = entries[k].get();
        if (!IsChordSymbol(chords, k)) continue;
        // The defaults differ, -1 here and -2 for the line, so two failed lookups never count as
        // the same measure.
        int32_t chordMeasure = -1, start = 0, length = 0;
        MeasureAt(song, SaturatedPlusOne(e->endTick), &chordMeasure, &start, &length);
        const bool nextSameTick = k + 1 < n && entries[k + 1]->startTick == e->startTick;
        size_t i = from;
        for (; i < lineCount; ++i) {
            const CKScoreNoteLine* line = lines[i].get();
            const int64_t gap = int64_t{line->tick} - e->endTick;
            int32_t lineMeasure = -2, s = 0, l = 0;
            MeasureAt(song, line->tick, &lineMeasure, &s, &l);
            // With a unit of 120, a symbol at 2330 takes the tick and duration of a line at 2400
            // in the same measure, as the gap is 70.
            if (std::llabs(gap) < unit && lineMeasure == chordMeasure) {
                e->endTick = line->tick;
                e->length = line->duration;
                // A matched line is used up, unless the next entry starts at the same tick and
                // must find it too.
                from = nextSameTick ? i : i + 1;
                break;
            }
            // Later lines are only further away, so the search stops. With a unit of 120, position
            // 2330 is rounded down to 2280 and the length becomes 240. The line stays available
            // for the next symbol.
            if (gap >= unit) {
                e->endTick = e->endTick / unit * unit;
                e->length = 2 * unit;
                from = i;
                break;
            }
        }
        if (i == lineCount) from = lineCount;
    }

    for (int k = 0; k + 1 < n; ++k) {
        if (!IsChordSymbol(chords, k)) continue;
        CodeEntry* a = entries[k].get();
        const CodeEntry* b = entries[k + 1].get();
        // Entries with the same position and length are left stacked; others are shortened to end
        // where the next begins. A symbol at 960 of length 960 followed by one at 1440 is cut to
        // 480.
        if (a->endTick == b->endTick && a->length == b->length) continue;
        if (b->endTick > a->endTick && int64_t{b->endTick} < int64_t{a->endTick} + a->length)
            a->length = b->endTick - a->endTick;
    }
    return 1;
}

// Gives each part the index of its first chord entry and a count. Aligning must come first,
// because the part is chosen from the aligned endTick.
int CKBaseTrack::AttachChordSymbols() {
    AlignChordSymbols();
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->chords || song->chords->entries.empty()) return 0;
    if (parts.empty()) return 1;
    const int last = static_cast<int>(parts.size()) - 1;
    const int end = visibleEnd < 0 ? last : std::min(visibleEnd, last);
    // The loop below only adds to the counts, so the visible parts are cleared first. A negative
    // visibleEnd means up to the last part.
    for (int i = std::max(visibleStart, 0); i <= end; ++i) parts[i]->firstChord = parts[i]->chordCount = 0;
    const CKScorePart* lastPart = parts[last].get();
    const int64_t songPartsEnd = int64_t{lastPart->startTick} + lastPart->length;
    const auto& entries = song->chords->entries;
    for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
        const CodeEntry* e = entries[k].get();
        if (!IsChordSymbol(*song->chords, k)) continue;
        const int tick = SaturatedPlusOne(e->endTick);
        if (tick >= songPartsEnd) break;
        int p = -1;
        GetPartAtTick(tick, &p, true);
        if (p < 0 || p < visibleStart) continue;
        CKScorePart* part = parts[p].get();
        if (part->chordCount == 0) {
            part->firstChord = k;
            // A part stores just a start and a count, so only an entry directly after the run
            // extends it: with entries 5 and 6 counted, 7 is accepted and 8 is not.
            part->chordCount = 1;
        } else if (k == part->firstChord + part->chordCount) {
            ++part->chordCount;
        }
    }
    return 1;
}

// Pairs each start mark with the next end mark and flags the visible parts between them, both ends
// included.
int CKBaseTrack::FlagMarkedPartRanges() {
    if (visibleParts.empty()) return 0;
    const CKScorePart* lastShown = GetVisiblePart(static_cast<int>(visibleParts.size()) - 1);
    // Marks beyond the last visible part are pulled back to its final tick, so a range that runs
    // off the end still covers the parts shown.
    const int lastTick = static_cast<int>(
        std::clamp<int64_t>(int64_t{lastShown->startTick} + lastShown->length - 1, INT_MIN, INT_MAX));
    const int count = static_cast<int>(marks.size());
    for (int i = 0; i < count; ++i) {
        if ((marks[i]->flagsB & kRangeStartB) == 0) continue;
        for (int j = i + 1; j < count; ++j) {
            // A second start before any end cancels the earlier one; the outer loop then handles
            // the new start on its own.
            if (marks[j]->flagsB & kRangeStartB) break;
            if ((marks[j]->flagsB & kRangeEndB) == 0) continue;
            int first = -1, second = -1;
            GetPartAtTick(std::min(marks[i]->startTick, lastTick), &first, false);
            GetPartAtTick(std::min(marks[j]->startTick, lastTick), &second, false);
            for (int v = std::max(first, 0); first >= 0 && v <= second; ++v) GetVisiblePart(v)->noAccidentals = 1;
            break;
        }
    }
    return 0;
}
