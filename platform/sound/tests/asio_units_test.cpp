// The ASIO output's pure parts: sample types, rate conversion and the choice of driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/asio_choice.h"
#include "platform/sound/asio_samples.h"
#include "platform/sound/rate_converter.h"
#include "tests/support/tone_measure.h"

namespace {

using sonteq::AsioSampleBytes;
using sonteq::PickAsioDriver;
using sonteq::WriteAsioSamples;

// Integer samples are scaled by half the type's range: 0.5 * 32768 = 16384 = 0x4000, stored low
// byte first as 00 40. Input beyond full scale takes the nearest end, so -3.0 gives the same bytes
// as -1.0 and infinity the same as 1.0. The float type clips too: 2.0 is written as 1.0, which is
// 0x3F800000.
TEST(AsioSamples, EachTypeWritesLittleEndianClippedSamples) {
    struct Case {
        ASIOSampleType type;
        float sample;
        std::vector<uint8_t> bytes;
    };
    // NaN fails every comparison, so plain range checks would let it through; the table asks for
    // silence instead.
    const float nan = std::nanf("");
    const Case cases[] = {
        {ASIOSTInt16LSB, 0.5f, {0x00, 0x40}},
        {ASIOSTInt16LSB, -1.0f, {0x00, 0x80}},
        {ASIOSTInt16LSB, 1.0f, {0xFF, 0x7F}},
        {ASIOSTInt16LSB, -3.0f, {0x00, 0x80}},
        {ASIOSTInt16LSB, nan, {0x00, 0x00}},
        {ASIOSTInt24LSB, 0.5f, {0x00, 0x00, 0x40}},
        {ASIOSTInt24LSB, -0.5f, {0x00, 0x00, 0xC0}},
        {ASIOSTInt24LSB, 2.0f, {0xFF, 0xFF, 0x7F}},
        {ASIOSTInt32LSB, 0.5f, {0x00, 0x00, 0x00, 0x40}},
        {ASIOSTInt32LSB, -1.0f, {0x00, 0x00, 0x00, 0x80}},
        {ASIOSTInt32LSB, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
        {ASIOSTInt32LSB, INFINITY, {0xFF, 0xFF, 0xFF, 0x7F}},
        {ASIOSTFloat32LSB, 0.5f, {0x00, 0x00, 0x00, 0x3F}},
        {ASIOSTFloat32LSB, 2.0f, {0x00, 0x00, 0x80, 0x3F}},
        {ASIOSTFloat32LSB, nan, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", sample " << c.sample);
        // Stops the test on a mismatch, because the buffer below is sized from the expected bytes
        // and a wider sample would run past its end.
        ASSERT_EQ(AsioSampleBytes(c.type), c.bytes.size());
        // Two frames: the second lands right after the first.
        const float in[2] = {c.sample, c.sample};
        // One spare byte filled with 0xAA sits behind the two frames; it has to survive the call,
        // which shows that nothing is written past the last frame.
        std::vector<uint8_t> out(2 * c.bytes.size() + 1, 0xAA);
        WriteAsioSamples(c.type, in, 2, out.data());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(c.bytes.size())), c.bytes);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + long(c.bytes.size()), out.end() - 1), c.bytes);
        EXPECT_EQ(out.back(), 0xAA);
    }
}

TEST(AsioSamples, AnUnknownTypeWritesNothing) {
    // A size of 0 is how a caller learns that the type can't be written.
    EXPECT_EQ(AsioSampleBytes(ASIOSTFloat32LSB + 1), 0u);
    const float in[1] = {0.5f};
    uint8_t out[4] = {1, 2, 3, 4};
    WriteAsioSamples(ASIOSTFloat32LSB + 1, in, 1, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
}

// A 1 kHz sine made block by block at the input rate stays a clean 1 kHz sine at the output
// rate, and the input consumed follows the ratio of the rates.
TEST(RateConverter, ASineKeepsItsPitchAcrossBlocks) {
    struct Case {
        double inRate, outRate;
        int block;
    };
    const Case cases[] = {{48000, 44100, 441}, {44100, 48000, 256}, {48000, 96000, 512}, {48000, 48000, 441}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " to " << c.outRate << " in blocks of " << c.block);
        sonteq::RateConverter converter;
        // The rates and block size have to be set first, because the input buffers below take
        // their length from MaxInFrames.
        converter.SetUp(c.inRate, c.outRate, c.block);
        std::vector<float> inLeft(size_t(converter.MaxInFrames())), inRight(inLeft.size());
        std::vector<float> outLeft(size_t(c.block)), outRight(outLeft.size());
        std::vector<double> left, right;
        long consumed = 0;
        const double pi = std::acos(-1.0);
        // Half a second of output, rounded up to whole blocks: at 96000 Hz that is 94 blocks of
        // 512, or 48128 frames.
        while (left.size() < size_t(c.outRate / 2)) {
            // Asked anew for each block, since the ratio need not come out whole: 256 frames at
            // 48000 Hz need 235.2 at 44100 Hz, so the count has to vary from block to block.
            const int frames = converter.InputFrames(c.block);
            ASSERT_LE(frames, converter.MaxInFrames());
            for (int i = 0; i < frames; ++i) {
                // The phase follows the total consumed so far, not the block, so the sine has no
                // jump at block borders that would count as residual.
                inLeft[size_t(i)] = float(0.5 * std::sin(2 * pi * 1000 * double(consumed + i) / c.inRate));
                // The right channel mirrors the left, so mixing the two would cancel the tone and
                // fail the amplitude checks.
                inRight[size_t(i)] = -inLeft[size_t(i)];
            }
            consumed += frames;
            // Convert is given only the output count; the input must hold the frames InputFrames
            // just asked for.
            converter.Convert(inLeft.data(), inRight.data(), c.block, outLeft.data(), outRight.data());
            left.insert(left.end(), outLeft.begin(), outLeft.end());
            right.insert(right.end(), outRight.begin(), outRight.end());
        }
        EXPECT_NEAR(double(consumed), double(left.size()) * c.inRate / c.outRate, 2.0);
        EXPECT_NEAR(testsupport::DominantFrequency(left, c.outRate, 900, 1100, 1, 64), 1000, 1);
        EXPECT_NEAR(testsupport::ToneAmplitude(left, c.outRate, 1000, 64), 0.5, 0.01);
        EXPECT_NEAR(testsupport::ToneAmplitude(right, c.outRate, 1000, 64), 0.5, 0.01);
        EXPECT_LT(testsupport::ResidualDecibels(left, c.outRate, 1000, 64), -40);
    }
}

// Without a wanted name the preference beats the list order: "Dravik v1" wins although it is
// listed last. Matching ignores case, and the answer is the name as listed, so "other" yields
// "Other". A wanted name that isn't listed gives an empty string and does not fall back to another
// driver.
TEST(AsioChoice, DravikThenFerrolinThenTheFirstUnlessOneIsNamed) {
    struct Case {
        std::vector<std::string> listed;
        std::string wanted;
        std::string chosen;
    };
    const Case cases[] = {
        {{}, "", ""},
        {{"Other", "Ferrolin", "Dravik v1"}, "", "Dravik v1"},
        {{"Other", "ferrolin"}, "", "ferrolin"},
        {{"Other", "Another"}, "", "Other"},
        {{"Other", "Ferrolin", "Dravik v1"}, "other", "Other"},
        {{"Other", "Ferrolin"}, "Missing", ""},
        {{}, "Ferrolin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted + " among " + std::to_string(c.listed.size()));
        EXPECT_EQ(PickAsioDriver(c.listed, c.wanted), c.chosen);
    }
}

}  // namespace
