// The output chain's cost per 512-frame period at 48 kHz: master equaliser (ten bands),
// master reverb and the recorder's copy, on a stereo test signal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/sound/output_chain.h"

namespace {

constexpr double kRate = 48000;
constexpr int kPeriod = 512;

void BM_OutputChainPeriod(benchmark::State& state) {
    sonteq::OutputChain chain(kRate);
    chain.FindEffect(sonteq::kMasterEq)->SetCurrentProgram(13);      // "Rock": ten bands
    chain.FindEffect(sonteq::kMasterEq)->SetBypass(state.range(0) == 0);
    chain.FindEffect(sonteq::kMasterReverb)->SetCurrentProgram(9);   // "Great Hall"
    chain.FindEffect(sonteq::kMasterReverb)->SetBypass(state.range(0) == 0);
    std::vector<float> source(kPeriod), left(kPeriod), right(kPeriod);
    for (int i = 0; i < kPeriod; ++i) source[size_t(i)] = 0.3f * float(std::sin(2 * M_PI * 440 * i / kRate));
    for (auto _ : state) {
        left = source;
        right = source;
        chain.Process(left.data(), right.data(), kPeriod, 0.8f);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetLabel(state.range(0) == 0 ? "effects off" : "equaliser and reverb on");
}
BENCHMARK(BM_OutputChainPeriod)->Arg(0)->Arg(1);

}  // namespace
