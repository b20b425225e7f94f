// The working range of the note lines and the measure runs of lines (IndexNoteLinesByPart).
#include <algorithm>

#include "midi/score_data.h"
#include "score/base_track.h"

// Tells which lines of a voice belong to the working range, finds the place of a tick among lines
// or measures, and records for each measure its run of lines. A negative line count or visibleEnd
// means the range is open to the end, and stored bounds are clamped to the lists before use. The
// indexing pass maps each line's tick to a measure and stores list positions, so inserting or
// removing lines makes its results stale.
int CKBaseTrack::LineRangeBegin(int voiceIndex) const {
    const int size = static_cast<int>(noteLines[voiceIndex].size());
    return std::clamp(firstVisibleLine[voiceIndex], 0, size);
}

int CKBaseTrack::LineRangeEnd(int voiceIndex) const {
    const int size = static_cast<int>(noteLines[voiceIndex].size());
    if (visibleLineCount[voiceIndex] < 0) return size;
    return std::clamp(LineRangeBegin(voiceIndex) + visibleLineCount[voiceIndex], 0, size);
}

// An open range stays open, and a counted one stops at 0, since a negative count would turn it
// into an open one.
void CKBaseTrack::AdjustLineRange(int voiceIndex, int delta) {
    if (visibleLineCount[voiceIndex] >= 0) visibleLineCount[voiceIndex] = std::max(visibleLineCount[voiceIndex] + delta, 0);
}

int CKBaseTrack::TickOrderPosition(int voiceIndex, int tick, int from, int to) const {
    const auto& lines = noteLines[voiceIndex];
    const int size = static_cast<int>(lines.size());
    to = std::clamp(to, 0, size);
    from = std::clamp(from, 0, to);
    // Lands after lines of equal tick: for ticks 0, 10, 10, 20, tick 10 gives 3.
    const auto at = std::upper_bound(lines.begin() + from, lines.begin() + to, tick,
                                     [](int t, const std::unique_ptr<CKScoreNoteLine>& line) { return t < line->tick; });
    const int position = static_cast<int>(at - lines.begin());
    // -1 stands for the end of the list; tick 20 in that example gives 4, the size, and so -1.
    return position == size ? -1 : position;
}

// Gives -1 when there are no measures.
int CKBaseTrack::LastWorkingPart() const {
    const int last = static_cast<int>(parts.size()) - 1;
    return visibleEnd >= 0 ? std::min(visibleEnd, last) : last;
}

int CKBaseTrack::MeasureOfTick(int tick) const {
    if (parts.empty()) return -1;
    const ScoreData* song = GetScoreData();
    const MeterEntry* entry =
        song != nullptr && song->meterMap ? song->meterMap->EntryAtTick(std::max(tick, 0)) : nullptr;
    if (entry == nullptr && song != nullptr && song->meterMap && !song->meterMap->entries.empty())
        entry = song->meterMap->entries.front().get();
    if (entry == nullptr || entry->ticksPerMeasure <= 0) {
        int index = -1;
        GetPartAtTick(tick, &index, true);
        return index;
    }
    // With an entry starting at tick 960 as measure 2 and 480 ticks per measure, tick 1500 gives
    // 540 / 480 + 2 = 3. The result can exceed the last measure, so callers must check it.
    const int64_t measure =
        (int64_t{std::max(tick, 0)} - entry->startTick) / entry->ticksPerMeasure + entry->firstMeasure;
    return static_cast<int>(std::clamp<int64_t>(measure, 0, INT32_MAX));
}

int CKBaseTrack::IndexNoteLinesByPart() {
    const int count = static_cast<int>(parts.size());
    const int start = std::max(visibleStart, 0);
    for (int p = start; p < count; ++p) {
        CKScorePart* part = parts[p].get();
        part->hasLyric = 0;
        part->voiceCount = 0;
        for (int v = 0; v < 2; ++v) part->firstLine[v] = part->lineCount[v] = 0;
    }
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        // Goes on past LineRangeEnd, because a change inside the range shifts the indexes of the
        // lines after it.
        for (int i = LineRangeBegin(v); i < static_cast<int>(lines.size()); ++i) {
            CKScoreNoteLine* line = lines[i].get();
            line->index = i;
            const int p = MeasureOfTick(line->tick);
            // Relies on tick order: the lines that follow lie past the last measure too.
            if (p >= count) break;
            if (p < start) continue;
            CKScorePart* part = parts[p].get();
            if (part->lineCount[v] == 0) {
                part->lineCount[v] = 1;
                part->firstLine[v] = i;
            } else if (i == part->firstLine[v] + part->lineCount[v]) {
                ++part->lineCount[v];
            }
            if (line->hasLyric != 0) part->hasLyric = 1;
            // Voice 1 comes last, so a measure with lines only there still gets 2.
            part->voiceCount = v + 1;
        }
    }
    return 0;
}
