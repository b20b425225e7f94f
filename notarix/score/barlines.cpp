// Note lines at bar lines: a line crossing a bar line (or, in 4/4, hiding the middle of the
// bar) is split into tied pieces or moved onto the line.
#include <algorithm>
#include <cstdint>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/line_tail.h"

// Deals with note lines of both voices that run past the end of their measure, taking the bounds
// from the meter map. SplitNoteLine cuts such a line at the bar line, or the line is moved to
// start on it. Pass 0 weighs both sides against the grid unit and also treats the middle of a 4/4
// bar; other passes cut at the bar line whatever the sizes.
int CKBaseTrack::SplitNoteLinesAtBarlines(int pass) {
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->meterMap || parts.empty()) return 0;
    const int unit = GridUnit();
    const int partCount = static_cast<int>(parts.size());
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const int begin = LineRangeBegin(v);
        // Counts the lines present at the start, not the pieces, so splits do not shorten the
        // range worked on.
        int toFeed = LineRangeEnd(v) - begin;
        LineTail tail(lines);
        tail.HoldFrom(begin);
        for (int i = begin;; ++i) {
            // A split piece follows its line at once; otherwise the next line comes back.
            if (i >= static_cast<int>(lines.size()) && (toFeed-- <= 0 || !tail.Next())) break;
            CKScoreNoteLine* line = lines[i].get();
            // Lines past the last measure are left alone: their splits would never end.
            if (MeasureOfTick(line->tick) >= partCount) continue;
            int32_t measureStart = 0;
            int32_t perMeasure = 1;
            if (song->meterMap->GetMeasureAt(line->tick, &measureStart, &perMeasure, nullptr, nullptr) < 0) continue;
            perMeasure = std::max(perMeasure, 1);
            const MeterEntry* meter = song->meterMap->EntryAtTick(std::max(line->tick, 0));
            const int64_t tick = line->tick;
            const int64_t end = tick + line->duration;
            const int64_t measureEnd = int64_t{measureStart} + perMeasure;
            if (end <= measureEnd) {
                const bool fourFour = meter != nullptr && meter->numerator == 4 && meter->denominator == 4;
                if (pass != 0 || !fourFour || end >= measureEnd) continue;
                const int64_t middle = measureStart + perMeasure / 2;
                const int64_t over = end - middle;
                // In a 1920-tick bar the middle is 960: a line from 720 to 1200 passes it by 240
                // and goes on, one ending at 1440 stays whole.
                if (over <= 0 || over >= perMeasure / 4) continue;
                const int64_t before = middle - tick;
                const int64_t after = line->duration - before;
                if (after < unit) {
                    if (after <= before) SplitNoteLine(v, i, static_cast<int>(before));
                } else if (before >= unit) {
                    SplitNoteLine(v, i, static_cast<int>(before));
                } else if (before > 0) {
                    line->tick = static_cast<int>(middle);
                    line->duration = static_cast<int>(end - middle);
                }
                continue;
            }
            const int64_t before = measureEnd - tick;
            const int64_t after = line->duration - before;
            if (pass != 0) {
                SplitNoteLine(v, i, static_cast<int>(before));
            } else if (after < unit) {
                // With unit 30, a line with 10 ticks before the bar line and 20 after it is left
                // crossing.
                if (before >= after) SplitNoteLine(v, i, static_cast<int>(before));
            } else if (before >= unit) {
                SplitNoteLine(v, i, static_cast<int>(before));
            } else {
                // With unit 30 and the bar line at 1920, a line at 1900 lasting 500 becomes one at
                // 1920 lasting 480.
                line->tick = static_cast<int>(measureEnd);
                line->duration = static_cast<int>(end - measureEnd);
            }
        }
    }
    return 0;
}
