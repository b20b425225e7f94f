// Where a take played at one tempo put its beats: the grid fitted to its strikes.
#include "score/take_beats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

// Beats are placed to this share of a quarter.
constexpr int64_t kStepsPerQuarter = 96;
// Strikes further apart than this many quarters (the take silent two bars of 4/4 or more) lie in
// takes of their own, each fitted alone: the fit's work is so bounded by the strikes, not by the
// ticks a take spans.
constexpr int64_t kSilentQuarters = 8;

// How far a place in a beat of this length lies from the nearest point of the beat's 16th and
// 8th-triplet grids (the next beat's start among them).
double FromGrid(double place, double quarter, double length) {
    const double sixteenth = quarter / 4, triplet = quarter / 3;
    double d = std::fabs(place - length);
    d = std::min(d, std::fabs(place - sixteenth * std::round(place / sixteenth)));
    return std::min(d, std::fabs(place - triplet * std::round(place / triplet)));
}

// A strike's cost at a place in a beat: its squared distance from a point of a grid of the beat
// (the beat's start, 8ths, 8th triplets, 16ths) in units of the spread, and twice the natural
// logarithm of that grid's points a beat, the grid of least total: a strike is likelier on the
// beat than on an 8th, likelier there than on a 16th.
double StrikeCost(double place, double quarter, double length, double perSquare) {
    // Twice the natural logarithms of 2, 3 and 4. A place is never before its beat's start.
    constexpr double kTwoLog2 = 1.3862943611198906, kTwoLog3 = 2.1972245773362196, kTwoLog4 = 2.772588722239781;
    const double onBeat = std::min(place, std::fabs(place - length));
    const auto at = [&](double step, double logPoints) {
        const double d = std::min(std::fabs(place - step * std::floor(place / step + 0.5)), onBeat);
        return d * d * perSquare + logPoints;
    };
    return std::min(std::min(onBeat * onBeat * perSquare, at(quarter / 2, kTwoLog2)),
                    std::min(at(quarter / 3, kTwoLog3), at(quarter / 4, kTwoLog4)));
}

// The strikes' squared distances from the nearest grid points of the beats played there, summed,
// and how many were counted.
std::pair<double, size_t> SquaredDistances(const std::vector<int64_t>& strikes, const std::vector<int64_t>& written,
                                           const std::vector<int64_t>& played, int32_t quarter) {
    double sum = 0;
    size_t counted = 0;
    for (const int64_t t : strikes) {
        const auto after = std::upper_bound(played.begin(), played.end(), t);
        if (after == played.begin() || after == played.end()) continue;
        const size_t k = static_cast<size_t>(after - played.begin()) - 1;
        const double length = static_cast<double>(written[k + 1] - written[k]);
        const double place = static_cast<double>(t - played[k]) * length / static_cast<double>(played[k + 1] - played[k]);
        const double d = FromGrid(place, quarter, length);
        sum += d * d;
        ++counted;
    }
    return {sum, counted};
}

// Their root mean square distance, a grid step of the fit at least.
double Spread(const std::vector<int64_t>& strikes, const std::vector<int64_t>& written, const std::vector<int64_t>& played,
              int32_t quarter) {
    const auto [sum, counted] = SquaredDistances(strikes, written, played, quarter);
    const double least = static_cast<double>(std::max<int64_t>(1, quarter / kStepsPerQuarter));
    return counted > 0 ? std::max(least, std::sqrt(sum / static_cast<double>(counted))) : least;
}

// A change of tempo is a choice of its size and of its beat among the take's: the natural
// logarithms of the strikes and of the beats.
double CostOfAChange(size_t strikes, size_t beats) { return std::log(static_cast<double>(strikes)) + std::log(static_cast<double>(beats)); }

// The beats played that cost least with the strikes' spread (see FitTakeBeats).
std::vector<int64_t> Fit(const std::vector<int64_t>& strikes, const std::vector<int64_t>& beats, int32_t quarter, double spread) {
    const int64_t step = std::max<int64_t>(1, quarter / kStepsPerQuarter);
    const int reach = static_cast<int>(quarter / 2 / step);  // offsets -reach..reach steps
    const int drift = std::max(1, static_cast<int>(kMostDrift * quarter / static_cast<double>(step)));
    const double change = kTempoChangePerBeat * quarter;
    const int turn = std::max(1, static_cast<int>(std::ceil(3 * change / static_cast<double>(step))));
    const int offsets = 2 * reach + 1, tempi = 2 * drift + 1;
    const size_t states = static_cast<size_t>(offsets) * static_cast<size_t>(tempi);
    const auto at = [&](int offset, int tempo) { return static_cast<size_t>(offset) * static_cast<size_t>(tempi) + static_cast<size_t>(tempo); };
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const double perChange = CostOfAChange(strikes.size(), beats.size());
    const double perSquare = 1.0 / (spread * spread);

    // A state: the beat's offset from its start and the offset gained over the beat before it.
    // What a beat's offset and a change of gain cost, by offset and by change.
    std::vector<double> away(static_cast<size_t>(offsets)), turning(static_cast<size_t>(2 * turn + 1));
    for (int j = 0; j < offsets; ++j) {
        const double d = static_cast<double>((j - reach) * step) / (kOffBeat * quarter);
        away[static_cast<size_t>(j)] = d * d;
    }
    for (int c = -turn; c <= turn; ++c) {
        const double changed = static_cast<double>(c * step) / change;
        turning[static_cast<size_t>(c + turn)] = changed * changed + (c != 0 ? perChange : 0.0);
    }
    // The take starts on the file's first beat; a tempo other than the file's there is a change.
    std::vector<double> before(states, kNone), now(states), segment(states);
    for (int u = 0; u < tempi; ++u) before[at(reach, u)] = u == drift ? 0.0 : perChange;
    std::vector<signed char> from(beats.size() * states, 0);
    for (size_t k = 0; k + 1 < beats.size(); ++k) {
        const int64_t length = beats[k + 1] - beats[k];
        // The strikes' cost over the beat from each offset with each gain (none where no strike
        // lies within the beat's reach).
        const int64_t lowest = beats[k] - reach * step;
        const bool struck = std::lower_bound(strikes.begin(), strikes.end(), lowest) !=
                            std::lower_bound(strikes.begin(), strikes.end(), beats[k + 1] + 2 * reach * step);
        for (int i = 0; i < offsets; ++i) {
            const int64_t start = beats[k] + (i - reach) * step;
            const auto first = struck ? std::lower_bound(strikes.begin(), strikes.end(), start) : strikes.end();
            double* row = segment.data() + at(i, 0);
            for (int u = 0; u < tempi; ++u) {
                const int j = i + u - drift;
                const int64_t span = length + (j - i) * step;
                if (j < 0 || j >= offsets || span <= 0) {
                    row[u] = kNone;
                    continue;
                }
                double cost = 0;
                for (auto t = first; t != strikes.end() && *t < start + span; ++t) {
                    cost += StrikeCost(static_cast<double>(*t - start) * static_cast<double>(length) / static_cast<double>(span),
                                       quarter, static_cast<double>(length), perSquare);
                }
                row[u] = cost;
            }
        }
        std::fill(now.begin(), now.end(), kNone);
        signed char* way = from.data() + (k + 1) * states;
        const double* previous = before.data();
        const double* seg = segment.data();
        double* next = now.data();
        // From each way taken: the gains weighed keep the next offset j = i + v - drift within
        // reach (a beat too short for its gain costs infinitely much).
        for (int i = 0; i < offsets; ++i) {
            const int least = std::max(0, drift - i), most = std::min(tempi - 1, offsets - 1 - i + drift);
            for (int u = 0; u < tempi; ++u) {
                const double base = previous[at(i, u)];
                if (base == kNone) continue;
                const int last = std::min(most, u + turn);
                for (int v = std::max(least, u - turn); v <= last; ++v) {
                    const int j = i + v - drift;
                    const double cost = base + seg[at(i, v)] + turning[static_cast<size_t>(v - u + turn)] + away[static_cast<size_t>(j)];
                    if (cost < next[at(j, v)]) {
                        next[at(j, v)] = cost;
                        way[at(j, v)] = static_cast<signed char>(v - u);
                    }
                }
            }
        }
        std::swap(before, now);
    }
    size_t best = 0;
    for (size_t s = 1; s < states; ++s)
        if (before[s] < before[best]) best = s;
    std::vector<int64_t> played(beats.size());
    int i = static_cast<int>(best / static_cast<size_t>(tempi)), u = static_cast<int>(best % static_cast<size_t>(tempi));
    for (size_t k = beats.size(); k-- > 0;) {
        played[k] = beats[k] + (i - reach) * step;
        if (k == 0) break;
        const int previous = u - from[k * states + at(i, u)];
        i -= u - drift;
        u = previous;
    }
    return played;
}

}  // namespace

TakeBeats::TakeBeats(std::vector<int64_t> written, std::vector<int64_t> played)
    : written_(std::move(written)), played_(std::move(played)) {}

int64_t TakeBeats::OnGrid(int64_t tick) const {
    if (played_.empty()) return tick;
    const auto after = std::upper_bound(played_.begin(), played_.end(), tick);
    if (after == played_.begin()) return tick - (played_.front() - written_.front());
    if (after == played_.end()) return tick - (played_.back() - written_.back());
    const size_t k = static_cast<size_t>(after - played_.begin()) - 1;
    const int64_t span = played_[k + 1] - played_[k];
    return written_[k] + (2 * (tick - played_[k]) * (written_[k + 1] - written_[k]) + span) / (2 * span);
}

namespace {

// The beats from the last before from to the first after to: the track's beats, quarters added
// before and after them and where they leave a gap.
std::vector<int64_t> BeatsAround(const std::vector<int64_t>& beatStarts, int64_t from, int64_t to, int64_t quarter) {
    auto next = std::upper_bound(beatStarts.begin(), beatStarts.end(), from);
    std::vector<int64_t> beats{next == beatStarts.begin() ? (beatStarts.empty() ? from : beatStarts.front()) : *(next - 1)};
    while (beats.back() > from) beats.back() -= quarter;
    for (; next != beatStarts.end() && beats.back() < to; ++next) {
        while (*next - beats.back() > quarter) beats.push_back(beats.back() + quarter);
        beats.push_back(*next);
    }
    while (beats.back() < to) beats.push_back(beats.back() + quarter);
    return beats;
}

// A run of strikes fitted alone, and its beats: [first, last) of each.
struct Run {
    size_t firstStrike, lastStrike, firstBeat, lastBeat;
};

// The beats played (see FitTakeBeats).
TakeBeats FitTake(const std::vector<int64_t>& strikes, std::vector<int64_t> beatStarts, int32_t ticksPerQuarter) {
    if (strikes.empty() || ticksPerQuarter < 4) return {};
    std::sort(beatStarts.begin(), beatStarts.end());
    beatStarts.erase(std::unique(beatStarts.begin(), beatStarts.end()), beatStarts.end());
    // Each run of strikes with its beats from a quarter before its first strike to a quarter past
    // its last.
    const int64_t quarter = ticksPerQuarter;
    std::vector<int64_t> beats;
    std::vector<Run> runs;
    for (size_t first = 0; first < strikes.size();) {
        size_t last = first + 1;
        while (last < strikes.size() && strikes[last] - strikes[last - 1] <= kSilentQuarters * quarter) ++last;
        const std::vector<int64_t> around = BeatsAround(beatStarts, strikes[first] - quarter, strikes[last - 1] + quarter, quarter);
        runs.push_back({first, last, beats.size(), beats.size() + around.size()});
        beats.insert(beats.end(), around.begin(), around.end());
        first = last;
    }
    // Fitted in the spread about the file's beats, then again in the spread about the beats found
    // while it narrows.
    const auto fit = [&](double spread) {
        std::vector<int64_t> played;
        for (const Run& run : runs) {
            const std::vector<int64_t> own(strikes.begin() + static_cast<std::ptrdiff_t>(run.firstStrike),
                                           strikes.begin() + static_cast<std::ptrdiff_t>(run.lastStrike));
            const std::vector<int64_t> written(beats.begin() + static_cast<std::ptrdiff_t>(run.firstBeat),
                                               beats.begin() + static_cast<std::ptrdiff_t>(run.lastBeat));
            const std::vector<int64_t> found = Fit(own, written, ticksPerQuarter, spread);
            played.insert(played.end(), found.begin(), found.end());
        }
        return played;
    };
    std::vector<int64_t> played = beats;
    for (double spread = Spread(strikes, beats, beats, ticksPerQuarter), narrower = spread;; spread = narrower) {
        std::vector<int64_t> next = fit(spread);
        narrower = Spread(strikes, beats, next, ticksPerQuarter);
        if (played != beats && narrower >= spread) break;
        played = std::move(next);
        if (narrower >= spread) break;
    }
    // A beat found within kScatterExplains spreads of its written place stays there: the take's own
    // scatter may have put it there.
    const double within = kScatterExplains * Spread(strikes, beats, played, ticksPerQuarter);
    for (size_t k = 0; k < played.size(); ++k)
        if (std::fabs(static_cast<double>(played[k] - beats[k])) < within) played[k] = beats[k];
    return TakeBeats(std::move(beats), std::move(played));
}

// The beats found for the takes fitted last on this thread: a piano's two staves hear the same
// strikes, and so do the copies of a staff, so each take is fitted once.
class RecentFits {
public:
    const TakeBeats* Find(const std::vector<int64_t>& strikes, const std::vector<int64_t>& beatStarts, int32_t quarter) const {
        for (const Fitted& fit : fits_)
            if (fit.quarter == quarter && fit.strikes == strikes && fit.beatStarts == beatStarts) return &fit.beats;
        return nullptr;
    }
    const TakeBeats& Keep(std::vector<int64_t> strikes, std::vector<int64_t> beatStarts, int32_t quarter, TakeBeats beats) {
        if (fits_.size() >= kKept) fits_.erase(fits_.begin());
        fits_.push_back({std::move(strikes), std::move(beatStarts), quarter, std::move(beats)});
        return fits_.back().beats;
    }

private:
    static constexpr size_t kKept = 4;
    struct Fitted {
        std::vector<int64_t> strikes, beatStarts;
        int32_t quarter;
        TakeBeats beats;
    };
    std::vector<Fitted> fits_;
};

}  // namespace

TakeBeats FitTakeBeats(const std::vector<int64_t>& strikes, std::vector<int64_t> beatStarts, int32_t ticksPerQuarter) {
    thread_local RecentFits recent;
    if (const TakeBeats* known = recent.Find(strikes, beatStarts, ticksPerQuarter)) return *known;
    TakeBeats beats = FitTake(strikes, beatStarts, ticksPerQuarter);
    return recent.Keep(strikes, std::move(beatStarts), ticksPerQuarter, std::move(beats));
}
