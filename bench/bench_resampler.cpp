// Frames per second through the 44.1 kHz <-> 48 kHz resampler, stereo.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dravik/resampler.h"

namespace {

using namespace dravik;

// Runs a 1 kHz stereo sine through the resampler in both directions, one frame at a time.
// Rendering adds a host frame to the ring and then takes as many device frames as are reported
// due; capture asks how many device frames are wanted, puts them in and makes one host frame. Each
// benchmark keeps its state and ring across iterations, so the stream runs on without a restart.
std::vector<int32_t> Sine(size_t frames, double rate) {
    std::vector<int32_t> samples(frames * 2);
    for (size_t n = 0; n < frames; ++n) {
        // Both channels get the same sample, and the 1e9 peak stays below the int32_t limit of
        // about 2.147e9.
        samples[2 * n] = samples[2 * n + 1] = static_cast<int32_t>(std::sin(2 * M_PI * 1000.0 * n / rate) * 1e9);
    }
    return samples;
}

void RenderFrames(benchmark::State& run) {
    std::vector<int32_t> host = Sine(44100, 44100);
    ResamplerState state;
    int32_t ring[2 * kRingFrames] = {};
    int32_t out[2];
    for (auto _ : run) {
        for (size_t n = 0; n < 44100; ++n) {
            uint32_t due = RenderResampler::AddHostFrame(state, &host[2 * n], 2, ring);
            for (uint32_t k = 0; k < due; ++k) RenderResampler::TakeDeviceFrame(state, 2, ring, out);
        }
        benchmark::DoNotOptimize(out);
    }
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()) * 44100);
}
BENCHMARK(RenderFrames)->Unit(benchmark::kMillisecond);

void CaptureFrames(benchmark::State& run) {
    std::vector<int32_t> device = Sine(48000, 48000);
    ResamplerState state;
    int32_t ring[2 * kRingFrames] = {};
    int32_t host[2];
    for (auto _ : run) {
        size_t next = 0;
        // Stopping with fewer than two frames left keeps a step that wants up to two inside the
        // buffer: from 47998 it reads frames 47998 and 47999.
        while (next + 2 <= 48000) {
            uint32_t wanted = CaptureResampler::FramesWanted(state);
            for (uint32_t k = 0; k < wanted; ++k, ++next) CaptureResampler::PutDeviceFrame(state, 2, &device[2 * next], ring);
            CaptureResampler::MakeHostFrame(state, 2, ring, host);
        }
        benchmark::DoNotOptimize(host);
    }
    // 48000 device frames make about 44100 host frames, so both directions report host frames per
    // second.
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()) * 44100);
}
BENCHMARK(CaptureFrames)->Unit(benchmark::kMillisecond);

}  // namespace
