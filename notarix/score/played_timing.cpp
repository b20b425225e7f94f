// Whether a track's notes were played by a person rather than written on a grid.
#include "score/played_timing.h"

#include <algorithm>

bool IsPlayedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter) {
    if (ticksPerQuarter <= 0) return false;
    const auto onGrid = [&](int32_t start) {
        return int64_t{start} * 8 % ticksPerQuarter == 0 || int64_t{start} * 6 % ticksPerQuarter == 0;
    };
    const auto off = std::count_if(starts.begin(), starts.end(), [&](int32_t s) { return !onGrid(s); });
    return static_cast<size_t>(off) * 2 > starts.size();
}
