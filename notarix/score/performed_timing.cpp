// Whether a track's notes were performed by a person rather than written on a grid.
#include "score/performed_timing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numeric>
#include <set>

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool OnGrid(int32_t start, int32_t ticksPerQuarter) {
    return int64_t{start} * 8 % ticksPerQuarter == 0 || NearestSixteenthTriplet(start, ticksPerQuarter) == start;
}

// The strikes off the beat of the beats starting within a reach of a beat, for each beat in turn.
class BeatRun {
public:
    BeatRun(const std::vector<BeatFit>& beats, int64_t reach) : beats_(beats), reach_(reach) {}

    // The run around this beat, the beats taken in order.
    const GridDistances& Around(const BeatFit& beat) {
        for (; to_ < beats_.size() && beats_[to_].start - beat.start <= reach_; ++to_) Add(beats_[to_].offBeat, 1);
        for (; beat.start - beats_[from_].start > reach_; ++from_) Add(beats_[from_].offBeat, -1);
        return sum_;
    }

private:
    void Add(const GridDistances& d, int64_t sign) {
        sum_.sixteenths += sign * d.sixteenths;
        sum_.eighths += sign * d.eighths;
        sum_.eighthTriplets += sign * d.eighthTriplets;
        sum_.strikes += sign * d.strikes;
    }

    const std::vector<BeatFit>& beats_;
    int64_t reach_;
    size_t from_ = 0, to_ = 0;
    GridDistances sum_;
};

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
    const int64_t eighth = 2 * sixteenth;
    for (const int64_t place : places) {
        const int64_t sixteenths = std::llabs(place - FloorDiv(place + sixteenth / 2, sixteenth) * sixteenth);
        const int64_t sixteenthTriplets = std::llabs(place - NearestSixteenthTriplet(place, ticksPerQuarter));
        const int64_t eighthTriplets = std::llabs(place - NearestEighthTriplet(place, ticksPerQuarter));
        fit.sixteenths += sixteenths;
        fit.sixteenthTriplets += sixteenthTriplets;
        fit.eighthTriplets += eighthTriplets;
        if (std::llabs(place) * 2 <= sixteenth) {
            fit.onBeatDistances += std::llabs(place);
            ++fit.onBeatStrikes;
            continue;
        }
        fit.offBeat.sixteenths += sixteenths;
        fit.offBeat.eighths += std::llabs(place - FloorDiv(place + eighth / 2, eighth) * eighth);
        fit.offBeat.eighthTriplets += eighthTriplets;
        ++fit.offBeat.strikes;
    }
    return fit;
}

double TripletFeel(const GridDistances& strikes) {
    if (strikes.strikes <= 0) return 0;
    // Strikes spread about the points of a grid of P points a beat by their mean distance d are
    // each about 1 / (P d) likely: the grids are compared by their distances times P.
    const auto spread = [&](int64_t distances, int pointsPerBeat) {
        return static_cast<double>(distances + strikes.strikes) * pointsPerBeat;
    };
    const double straight = std::min(spread(strikes.sixteenths, 4), spread(strikes.eighths, 2));
    const double triplets = spread(strikes.eighthTriplets, 3);
    return static_cast<double>(strikes.strikes) * std::log(straight / triplets);
}

std::vector<bool> TripletBeats(const std::vector<BeatFit>& beats, int32_t ticksPerQuarter, double spread) {
    const int64_t sixteenth = std::max(ticksPerQuarter / 4, 1);
    const auto tripletsBy = [](const BeatFit& b, int64_t lead) { return b.sixteenths - b.sixteenthTriplets > lead; };
    // Out of a run's triplet feel: 16ths, or 8ths off the 8th triplets, that fit no triplets as well.
    const auto sixteenthsBy = [](const BeatFit& b, int64_t lead) {
        return b.sixteenths <= b.sixteenthTriplets && b.eighthTriplets - b.sixteenths > lead;
    };
    const int64_t quarter = std::max(ticksPerQuarter, 1);
    const int64_t straightLead = std::max<int64_t>(sixteenth / 2, std::llround(kLooseStraightSpreads * spread));
    BeatRun run(beats, kTripletRunBeats * quarter);
    BeatRun wide(beats, kTripletWideRunBeats * quarter);
    std::vector<bool> triplets;
    for (const BeatFit& beat : beats) {
        const double local = TripletFeel(run.Around(beat));
        const double heard = TripletFeel(wide.Around(beat));
        const bool feel = local > kTripletFeelMargin || (local >= -kTripletFeelMargin && heard > kTripletWideFeelMargin);
        triplets.push_back(tripletsBy(beat, sixteenth / 2) || (feel && !sixteenthsBy(beat, straightLead)));
    }
    return triplets;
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

bool InEighthTriplets(const BeatFit& beat, int32_t ticksPerQuarter, double spread) {
    const double nearer = static_cast<double>(beat.eighthTriplets - beat.sixteenthTriplets);
    return nearer <= std::max(static_cast<double>(std::max(ticksPerQuarter / 4, 1) / 3), kLooseTripletSpreads * spread);
}
