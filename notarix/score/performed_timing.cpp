// Whether a track's notes were performed by a person rather than written on a grid.
#include "score/performed_timing.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <set>

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool OnGrid(int32_t start, int32_t ticksPerQuarter) {
    return int64_t{start} * 8 % ticksPerQuarter == 0 || NearestSixteenthTriplet(start, ticksPerQuarter) == start;
}

}  // namespace

int64_t SixteenthTripletTick(int64_t member, int32_t ticksPerQuarter) {
    return FloorDiv(2 * member * ticksPerQuarter + 6, 12);
}

int64_t NearestSixteenthTriplet(int64_t ticks, int32_t ticksPerQuarter) {
    if (ticksPerQuarter <= 0) return ticks;
    const int64_t member = FloorDiv(12 * ticks + ticksPerQuarter, 2 * int64_t{ticksPerQuarter});
    int64_t nearest = SixteenthTripletTick(member, ticksPerQuarter);
    for (const int64_t k : {member - 1, member + 1}) {
        const int64_t point = SixteenthTripletTick(k, ticksPerQuarter);
        if (std::llabs(point - ticks) < std::llabs(nearest - ticks)) nearest = point;
    }
    return nearest;
}

bool IsPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter) {
    if (ticksPerQuarter <= 0) return false;
    const auto onGrid = [&](int32_t start) { return OnGrid(start, ticksPerQuarter); };
    const auto off = std::count_if(starts.begin(), starts.end(), [&](int32_t s) { return !onGrid(s); });
    return static_cast<size_t>(off) * 2 > starts.size();
}

bool IsScatteredPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter) {
    if (!IsPerformedTiming(starts, ticksPerQuarter)) return false;
    std::vector<int32_t> places;  // of the off-grid starts, in order
    for (int32_t start : starts)
        if (!OnGrid(start, ticksPerQuarter))
            places.push_back(static_cast<int32_t>(start - FloorDiv(start, ticksPerQuarter) * ticksPerQuarter));
    const size_t runs = std::max<size_t>(1, places.size() / kScatterRun);
    size_t scattered = 0;
    for (size_t r = 0; r < runs; ++r) {
        const auto from = places.begin() + static_cast<std::ptrdiff_t>(r * places.size() / runs);
        const auto to = places.begin() + static_cast<std::ptrdiff_t>((r + 1) * places.size() / runs);
        scattered += std::set<int32_t>(from, to).size() * 4 >= static_cast<size_t>(to - from);
    }
    return scattered * 2 >= runs;
}
