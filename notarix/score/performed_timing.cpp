// Whether a track's notes were performed by a person rather than written on a grid.
#include "score/performed_timing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <set>
#include <utility>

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

int64_t NearestEighthTriplet(int64_t ticks, int32_t ticksPerQuarter) {
    if (ticksPerQuarter <= 0) return ticks;
    const int64_t member = FloorDiv(6 * ticks + ticksPerQuarter, 2 * int64_t{ticksPerQuarter});
    int64_t nearest = SixteenthTripletTick(2 * member, ticksPerQuarter);
    for (const int64_t k : {member - 1, member + 1}) {
        const int64_t point = SixteenthTripletTick(2 * k, ticksPerQuarter);
        if (std::llabs(point - ticks) < std::llabs(nearest - ticks)) nearest = point;
    }
    return nearest;
}

BeatFit FitOfBeat(int64_t start, const std::vector<int64_t>& places, int32_t ticksPerQuarter) {
    BeatFit fit;
    fit.start = start;
    const int64_t sixteenth = std::max(ticksPerQuarter / 4, 1);
    for (const int64_t place : places) {
        fit.sixteenths += std::llabs(place - FloorDiv(place + sixteenth / 2, sixteenth) * sixteenth);
        fit.sixteenthTriplets += std::llabs(place - NearestSixteenthTriplet(place, ticksPerQuarter));
        fit.eighthTriplets += std::llabs(place - NearestEighthTriplet(place, ticksPerQuarter));
        if (std::llabs(place) * 2 <= sixteenth) {
            fit.onBeatDistances += std::llabs(place);
            ++fit.onBeatStrikes;
        }
    }
    return fit;
}

namespace {

// The nearest point of a grid to a strike at place from its beat's start, and 1 in how many strikes
// off the start lie there (0 for the start itself): half the strikes off the start at the grid's
// coarser points (the 8th; either 8th triplet), half at its finer (either 16th off the 8th; any
// 16th triplet off the 8th triplets).
std::pair<int64_t, int> NearestPoint(int64_t place, BeatGrid grid, int32_t ticksPerQuarter) {
    const int64_t quarter = std::max(ticksPerQuarter, 1);
    const int64_t sixteenth = std::max<int64_t>(quarter / 4, 1);
    if (std::llabs(place) * 2 <= sixteenth) return {0, 0};
    switch (grid) {
        case BeatGrid::kSixteenths: {
            const int64_t member = FloorDiv(place + sixteenth / 2, sixteenth);
            return {member * sixteenth, member % 2 == 0 ? 2 : 4};
        }
        case BeatGrid::kEighthTriplets:
            return {NearestEighthTriplet(place, ticksPerQuarter), 2};
        case BeatGrid::kSixteenthTriplets: {
            const int64_t nearest = NearestSixteenthTriplet(place, ticksPerQuarter);
            return {nearest, FloorDiv(12 * nearest + quarter, 2 * quarter) % 2 == 0 ? 4 : 6};
        }
    }
    return {0, 0};
}

}  // namespace

double StrikeCost(int64_t place, BeatGrid grid, int32_t ticksPerQuarter, double spread) {
    const auto [nearest, ways] = NearestPoint(place, grid, ticksPerQuarter);
    return static_cast<double>(std::llabs(place - nearest)) / spread + (ways > 0 ? std::log(ways) : 0.0);
}

bool IsEvenSixteenthRun(std::vector<int64_t> places, int32_t ticksPerQuarter) {
    if (places.size() < 3) return false;
    std::sort(places.begin(), places.end());
    const int64_t sixteenth = ticksPerQuarter / 4;
    const int64_t tolerance = ticksPerQuarter / kEvenRunToleranceDivisor;
    if (std::llabs(places.front()) * 2 <= sixteenth) return false;  // struck at the beat's start
    for (size_t k = 1; k < places.size(); ++k)
        if (std::llabs(places[k] - places[k - 1] - sixteenth) > tolerance) return false;
    return true;
}

double SpreadOnGrids(const std::vector<std::vector<HandBeat>>& hands, const std::vector<std::vector<BeatGrid>>& grids,
                     int32_t ticksPerQuarter) {
    int64_t distances = 0, strikes = 0;
    for (size_t h = 0; h < hands.size() && h < grids.size(); ++h)
        for (size_t b = 0; b < hands[h].size() && b < grids[h].size(); ++b) {
            // An even run lies off its 16ths by where the hand lies, not by how loosely it plays.
            if (IsEvenSixteenthRun(hands[h][b].places, ticksPerQuarter)) continue;
            for (const int64_t place : hands[h][b].places) {
                distances += std::llabs(place - NearestPoint(place, grids[h][b], ticksPerQuarter).first);
                ++strikes;
            }
        }
    return strikes > 0 ? std::max(1.0, static_cast<double>(distances) / static_cast<double>(strikes)) : 1.0;
}

double TripletBeatCost(BeatGrid grid) {
    // The points of a beat on the grid beyond the two of a beat of 8ths.
    const int morePoints = grid == BeatGrid::kEighthTriplets ? 1 : grid == BeatGrid::kSixteenthTriplets ? 4 : 0;
    return kTripletBeatCost * morePoints;
}

std::vector<BeatGrid> HandGrids(const std::vector<HandBeat>& beats, int32_t ticksPerQuarter, double spread) {
    constexpr BeatGrid kGrids[] = {BeatGrid::kSixteenths, BeatGrid::kEighthTriplets, BeatGrid::kSixteenthTriplets};
    constexpr size_t kCount = std::size(kGrids);
    spread = std::max(spread, static_cast<double>(std::max(ticksPerQuarter, 1)) / kLeastSpreadPerQuarter);
    // Per beat and grid: the least cost of the beats up to it ending on that grid, and the grid
    // of the beat before on that way.
    std::vector<std::array<double, kCount>> cost(beats.size()), own(beats.size());
    std::vector<std::array<size_t, kCount>> from(beats.size());
    for (size_t b = 0; b < beats.size(); ++b) {
        const bool evenRun = IsEvenSixteenthRun(beats[b].places, ticksPerQuarter);
        for (size_t g = 0; g < kCount; ++g) {
            own[b][g] = TripletBeatCost(kGrids[g]);
            for (const int64_t place : beats[b].places) own[b][g] += StrikeCost(place, kGrids[g], ticksPerQuarter, spread);
            if (g > 0 && evenRun) own[b][g] = INFINITY;
        }
    }
    // Two beats each of whose strikes fit its own grid far better than the other's change freely.
    // So does a lone triplet beat, between beats struck only at their start (no grid shows there),
    // with two strikes or more off its start that fit its triplets better than 16ths by
    // kClearlyLoneTriplets, each at a point of its own, into and out of them.
    std::vector<size_t> offStart(beats.size());  // the strikes of each beat off its start
    for (size_t b = 0; b < beats.size(); ++b)
        offStart[b] = static_cast<size_t>(std::count_if(beats[b].places.begin(), beats[b].places.end(), [&](int64_t place) {
            return NearestPoint(place, BeatGrid::kSixteenths, ticksPerQuarter).second != 0;
        }));
    const auto clearly = [&](size_t b, size_t g, size_t h) { return own[b][h] - own[b][g] >= kClearlyTriplets; };
    // Each strike of the beat at a point of its own on the grid (two strikes at one point are not
    // its values).
    const auto ownPoints = [&](size_t b, size_t g) {
        std::vector<int64_t> points;
        for (const int64_t place : beats[b].places) points.push_back(NearestPoint(place, kGrids[g], ticksPerQuarter).first);
        std::sort(points.begin(), points.end());
        return std::adjacent_find(points.begin(), points.end()) == points.end();
    };
    const auto lone = [&](size_t b, size_t g) {
        return offStart[b] >= 2 && own[b][0] - own[b][g] >= kClearlyLoneTriplets && (b == 0 || offStart[b - 1] == 0) &&
               (b + 1 == beats.size() || offStart[b + 1] == 0) && ownPoints(b, g);
    };
    const auto freeChange = [&](size_t b, size_t g, size_t h) {
        return (clearly(b, g, h) && clearly(b - 1, h, g)) || lone(b, g) || lone(b - 1, h);
    };
    for (size_t b = 0; b < beats.size(); ++b)
        for (size_t g = 0; g < kCount; ++g) {
            from[b][g] = g;
            double before = 0;
            if (b > 0) {
                before = INFINITY;
                for (size_t h = 0; h < kCount; ++h) {
                    const double change = h == g || freeChange(b, g, h) ? 0.0 : kGridChangeCost;
                    const double way = cost[b - 1][h] + change;
                    if (way < before) {
                        before = way;
                        from[b][g] = h;
                    }
                }
            }
            cost[b][g] = before + own[b][g];
        }
    std::vector<BeatGrid> grids(beats.size(), BeatGrid::kSixteenths);
    if (beats.empty()) return grids;
    size_t g = 0;
    for (size_t h = 1; h < kCount; ++h)
        if (cost.back()[h] < cost.back()[g]) g = h;
    for (size_t b = beats.size(); b-- > 0;) {
        grids[b] = kGrids[g];
        g = from[b][g];
    }
    return grids;
}

std::vector<std::vector<BeatGrid>> TakeGrids(const std::vector<std::vector<HandBeat>>& hands, int32_t ticksPerQuarter, double onBeatSpread) {
    std::vector<std::vector<BeatGrid>> grids;
    for (const std::vector<HandBeat>& hand : hands) grids.push_back(HandGrids(hand, ticksPerQuarter, onBeatSpread));
    const double spread = SpreadOnGrids(hands, grids, ticksPerQuarter);
    for (size_t h = 0; h < hands.size(); ++h) grids[h] = HandGrids(hands[h], ticksPerQuarter, spread);
    return grids;
}

bool IsPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter) {
    if (ticksPerQuarter <= 0) return false;
    const auto onGrid = [&](int32_t start) { return OnGrid(start, ticksPerQuarter); };
    const auto off = std::count_if(starts.begin(), starts.end(), [&](int32_t s) { return !onGrid(s); });
    return static_cast<size_t>(off) * 2 > starts.size();
}

bool IsScatteredPerformedTiming(const std::vector<int32_t>& starts, int32_t ticksPerQuarter) {
    if (!IsPerformedTiming(starts, ticksPerQuarter)) return false;
    std::vector<int32_t> places;  // of the off-grid starts after the 16th before them, in order
    const int32_t sixteenth = std::max(ticksPerQuarter / 4, 1);
    for (int32_t start : starts)
        if (!OnGrid(start, ticksPerQuarter)) places.push_back(static_cast<int32_t>(start - FloorDiv(start, sixteenth) * sixteenth));
    const size_t runs = std::max<size_t>(1, places.size() / kScatterRun);
    // A beat of few ticks has few places: a 64th's ticks are as many as a person's starts need,
    // counted in the steps every start lies on (a file read at a multiple of its division).
    int64_t step = ticksPerQuarter;
    for (const int32_t start : starts) step = std::gcd(step, int64_t{start});
    const size_t enough = static_cast<size_t>(std::max<int64_t>(ticksPerQuarter / step / 16, kLeastScatterPlaces));
    size_t scattered = 0;
    for (size_t r = 0; r < runs; ++r) {
        const auto from = places.begin() + static_cast<std::ptrdiff_t>(r * places.size() / runs);
        const auto to = places.begin() + static_cast<std::ptrdiff_t>((r + 1) * places.size() / runs);
        const size_t distinct = std::set<int32_t>(from, to).size();
        scattered += distinct * 4 >= static_cast<size_t>(to - from) || distinct >= enough;
    }
    return scattered * 2 >= runs;
}

double TimingSpread(const std::vector<BeatFit>& beats) {
    int64_t distances = 0, strikes = 0;
    for (const BeatFit& beat : beats) {
        distances += beat.onBeatDistances;
        strikes += beat.onBeatStrikes;
    }
    return strikes > 0 ? std::max(1.0, static_cast<double>(distances) / static_cast<double>(strikes)) : 1.0;
}
