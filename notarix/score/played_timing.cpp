// Whether a track's notes were played by a person rather than written on a grid.
#include "score/played_timing.h"

#include <algorithm>
#include <set>

namespace {

// Tests starts exactly against 32nds and 16th triplets, multiples of 60 or 80 ticks at 480 per
// quarter; both judgements below rest on it, widened to 64 bits against overflow.
bool OnGrid(int32_t start, int32_t ticksPerQuarter) {
    return int64_t{start} * 8 % ticksPerQuarter == 0 || int64_t{start} * 6 % ticksPerQuarter == 0;
}

}  // namespace

bool IsPlayedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter) {
    if (ticksPerQuarter <= 0) return false;
    const auto onGrid = [&](int32_t start) { return OnGrid(start, ticksPerQuarter); };
    const auto off = std::count_if(starts.begin(), starts.end(), [&](int32_t s) { return !onGrid(s); });
    // Exactly half off the grid is not enough, and an empty list gives false.
    return static_cast<size_t>(off) * 2 > starts.size();
}

bool IsScatteredPlayedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter) {
    if (!IsPlayedTiming(starts, ticksPerQuarter)) return false;
    size_t off = 0;
    std::set<int32_t> places;
    for (int32_t start : starts) {
        if (OnGrid(start, ticksPerQuarter)) continue;
        ++off;
        places.insert(start % ticksPerQuarter);
    }
    // Forty off-grid starts need ten distinct places within the quarter.
    return places.size() * 4 >= off;
}
