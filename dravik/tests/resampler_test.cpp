/*
 * Checks the conversion between 44100 and 48000 Hz, a ratio of 147 to 160, first in its tables and
 * then by ear. The table tests verify the filter's shape, its grouping and the device frames due
 * per host period. Through() then feeds a sine frame by frame through one direction, and the last
 * test measures frequency, level and distortion of the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "dravik/resampler.h"
#include "dravik/sample_conversion.h"
#include "tests/support/tone_measure.h"

namespace {

using namespace dravik;

TEST(ResamplerTest, PrototypeAndCoefficientTable) {
    // The centre tap is 2^24, and taps at equal distance on both sides must match.
    EXPECT_EQ(16777216, PrototypeTap(2640));
    EXPECT_EQ(0, PrototypeTap(2640 + 160));  // zeros of the sinc
    EXPECT_EQ(PrototypeTap(2640 - 77), PrototypeTap(2640 + 77));
    const auto& table = CoefficientTable();
    uint32_t at = 0, coefficients = 0, groups = 0;
    // Each group is its count followed by that many coefficients, so the next one starts count + 1
    // entries on. 5280 coefficients in 147 groups make 135 groups of 36 and 12 of 35.
    while (at < table.size()) {
        uint32_t count = static_cast<uint32_t>(table[at]);
        EXPECT_TRUE(count == 35 || count == 36) << groups;
        coefficients += count;
        at += count + 1;
        ++groups;
    }
    EXPECT_EQ(147u, groups);
    EXPECT_EQ(5280u, coefficients);
    // The last group must end exactly at the end of the table.
    EXPECT_EQ(static_cast<uint32_t>(table.size()), at);
}

TEST(ResamplerTest, RateTables) {
    struct Case {
        uint32_t frames;
        std::vector<uint32_t> first;
        uint32_t periods;
        uint32_t largest;
    };
    // 512 host frames are 557.28 device frames. The running total is rounded up: 558, 1115, 1672,
    // 2230 and 2787, whose differences are the entries listed. No error builds up, so the sum is
    // exactly 160 × frames.
    const Case cases[] = {{512, {558, 557, 557, 558, 557}, 14, 558}, {2048, {2230}, 3, 2230}, {64, {70, 70}, 117, 70}};
    for (const Case& c : cases) {
        std::array<uint32_t, kRateTableEntries> table{};
        EXPECT_EQ(c.periods, BuildRateTable(c.frames, table));
        EXPECT_EQ(160 * c.frames, std::accumulate(table.begin(), table.end(), 0u));
        for (size_t k = 0; k < c.first.size(); ++k) EXPECT_EQ(c.first[k], table[k]) << c.frames << " " << k;
        EXPECT_EQ(c.largest, *std::max_element(table.begin(), table.end()));
    }
}

// A half-scale 1 kHz sine through one direction of the resampler.
std::vector<double> Through(bool render, size_t inputFrames, double inputRate) {
    std::vector<double> out;
    ResamplerState state;
    int32_t ring[kRingFrames] = {};
    size_t next = 0;
    auto sample = [&](size_t n) {
        return static_cast<int32_t>(std::lround(std::sin(2 * M_PI * 1000.0 * n / inputRate) * 1073741823.0));
    };
    if (render) {
        for (size_t n = 0; n < inputFrames; ++n) {
            int32_t host = sample(n);
            // One host frame goes in, then as many device frames are taken as it made due: 160 for
            // every 147 on average.
            uint32_t due = RenderResampler::AddHostFrame(state, &host, 1, ring);
            for (uint32_t k = 0; k < due; ++k) {
                int32_t value = 0;
                RenderResampler::TakeDeviceFrame(state, 1, ring, &value);
                // The value has 24-bit scale; CaptureResampled moves it to the top of the word, so
                // both directions divide by 2^31.
                out.push_back(CaptureResampled(value) / 2147483648.0);
            }
        }
    } else {
        while (next < inputFrames) {
            // The order is fixed: ask how many device frames are wanted, put exactly those in the
            // ring, then make one host frame.
            uint32_t wanted = CaptureResampler::FramesWanted(state);
            for (uint32_t k = 0; k < wanted; ++k) {
                int32_t device = sample(next++);
                CaptureResampler::PutDeviceFrame(state, 1, &device, ring);
            }
            int32_t host = 0;
            CaptureResampler::MakeHostFrame(state, 1, ring, &host);
            out.push_back(host / 2147483648.0);
        }
    }
    return out;
}

TEST(ResamplerTest, ASineKeepsItsFrequencyAndLevelBothWays) {
    struct Case {
        bool render;
        double inputRate, outputRate;
    };
    for (const Case& c : {Case{true, 44100, 48000}, Case{false, 48000, 44100}}) {
        SCOPED_TRACE(c.render ? "render" : "capture");
        std::vector<double> out = Through(c.render, static_cast<size_t>(c.inputRate), c.inputRate);
        // One second of input must give about one second of output, within 1 percent.
        EXPECT_NEAR(c.outputRate, static_cast<double>(out.size()), c.outputRate * 0.01);
        // Skips the start, where the ring still holds the zeros it began with.
        size_t settle = 200;
        EXPECT_NEAR(1000.0, testsupport::DominantFrequency(out, c.outputRate, 990, 1010, 0.25, settle), 1.0);
        double level = testsupport::ToneAmplitude(out, c.outputRate, 1000.0, settle);
        EXPECT_NEAR(0.0, testsupport::Decibels(level / 0.5), 0.2);
        // Blocks glued together at the wrong place would show as distortion.
        EXPECT_LT(testsupport::ResidualDecibels(out, c.outputRate, 1000.0, settle), -60.0);
    }
}

}  // namespace
