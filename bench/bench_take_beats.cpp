// The beats fitted to a take played at one drifting tempo, over takes of growing length: a strike
// every 16th, the tempo 2 % either way and back every eight bars, each strike a little off (a take
// of any length is fitted), and a piano's staves and copies fitted together.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "score/take_beats.h"

namespace {

constexpr int kQuarter = 480;

std::vector<int64_t> Strikes(int64_t beats) {
    std::vector<int64_t> strikes;
    const double turn = 2 * 3.14159265358979 / (32.0 * kQuarter);
    for (int64_t t = 0; t < beats * kQuarter; t += kQuarter / 4) {
        const double drifted = static_cast<double>(t) + 0.02 * std::sin(turn * static_cast<double>(t)) / turn;
        strikes.push_back(static_cast<int64_t>(std::lround(drifted)) + (t * 7919 / kQuarter) % 21 - 10);
    }
    return strikes;
}

std::vector<int64_t> Quarters(int64_t beats) {
    std::vector<int64_t> starts;
    for (int64_t b = 0; b < beats; ++b) starts.push_back(b * kQuarter);
    return starts;
}

void BM_FitTakeBeats(benchmark::State& state) {
    const std::vector<int64_t> strikes = Strikes(state.range(0));
    const std::vector<int64_t> beats = Quarters(state.range(0));
    // Each run a take of its own: a take fitted before is only looked up.
    std::vector<int64_t> shifted = strikes;
    int64_t shift = 0;
    for (auto _ : state) {
        for (size_t n = 0; n < strikes.size(); ++n) shifted[n] = strikes[n] + shift % 97;
        ++shift;
        benchmark::DoNotOptimize(FitTakeBeats(shifted, beats, kQuarter).Played().data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FitTakeBeats)->RangeMultiplier(2)->Range(256, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A piano's two staves (both hands' strikes) and three copies of its right hand's (every other
// strike), as a song is built: a take fitted before is only looked up, so this costs two fits.
void BM_PianoStavesAndCopies(benchmark::State& state) {
    const std::vector<int64_t> strikes = Strikes(state.range(0));
    const std::vector<int64_t> beats = Quarters(state.range(0));
    std::vector<int64_t> both = strikes, right;
    int64_t shift = 0;
    for (auto _ : state) {
        for (size_t n = 0; n < strikes.size(); ++n) both[n] = strikes[n] + shift % 97;
        ++shift;
        right.clear();
        for (size_t n = 0; n < both.size(); n += 2) right.push_back(both[n]);
        for (int staff = 0; staff < 2; ++staff) benchmark::DoNotOptimize(FitTakeBeats(both, beats, kQuarter).Played().data());
        for (int copy = 0; copy < 3; ++copy) benchmark::DoNotOptimize(FitTakeBeats(right, beats, kQuarter).Played().data());
    }
}
BENCHMARK(BM_PianoStavesAndCopies)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
