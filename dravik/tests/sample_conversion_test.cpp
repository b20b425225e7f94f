/*
 * Checks how samples move between the host's 32-bit words and packed little-endian device samples
 * of 16, 24 or 32 bits, directly and by way of the resampler's 24-bit values. The last test fixes
 * the buffer and packet sizes used for streaming.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dravik/packet_buffers.h"
#include "dravik/sample_conversion.h"

namespace {

using namespace dravik;

// Narrower formats drop the low bytes: 0x12345678 becomes 0x1234 in 16 bits, stored low byte
// first.
TEST(SampleConversionTest, RenderKeepsTheUpperBytesOfTheHostWord) {
    struct Case {
        uint32_t bits;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : {Case{16, {0x34, 0x12}}, Case{24, {0x56, 0x34, 0x12}}, Case{32, {0x78, 0x56, 0x34, 0x12}}}) {
        std::vector<uint8_t> out(c.bits / 8);
        RenderSample(0x12345678, c.bits, out.data());
        EXPECT_EQ(c.bytes, out) << c.bits;
    }
}

// The missing low bytes are filled with zeros, so 0xFFFF, which is -1 in 16 bits, becomes
// 0xFFFF0000 or -65536.
TEST(SampleConversionTest, CaptureMovesTheDeviceSampleToTheTopOfTheWord) {
    struct Case {
        uint32_t bits;
        std::vector<uint8_t> bytes;
        int32_t host;
    };
    const Case cases[] = {
        {16, {0x00, 0x40}, 0x40000000},
        {24, {0x56, 0x34, 0x12}, 0x12345600},
        {24, {0x00, 0x00, 0x80}, INT32_MIN},  // the top byte carries the sign
        {32, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {16, {0xFF, 0xFF}, -65536},
    };
    for (const Case& c : cases) EXPECT_EQ(c.host, CaptureSample(c.bytes.data(), c.bits)) << c.bits;
}

// The 24-bit range ends at 8388607 and -8388608, so 9000000 is stored as 0x7FFFFF, and -9000000
// keeps only the upper two bytes of 0x800000. A 32-bit sample gets a zero low byte.
TEST(SampleConversionTest, ResampledValuesAreSaturatedTo24Bits) {
    struct Case {
        int64_t value;
        uint32_t bits;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0x123456, 24, {0x56, 0x34, 0x12}},
        {0x123456, 16, {0x34, 0x12}},
        {0x123456, 32, {0x00, 0x56, 0x34, 0x12}},
        {9000000, 24, {0xFF, 0xFF, 0x7F}},
        {-9000000, 16, {0x00, 0x80}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.bits / 8);
        RenderResampled(Saturate24(c.value), c.bits, out.data());
        EXPECT_EQ(c.bytes, out) << c.value << " " << c.bits;
    }
    EXPECT_EQ(0x12345600, CaptureResampled(0x123456));
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), CaptureResampled(Saturate24(-20000000)));
}

// 12288 and 28672 are 3 and 7 times 4096: the size is not proportional to the argument.
TEST(PacketBufferTest, Sizes) {
    EXPECT_EQ(12288u, PacketBufferBytes(4));
    EXPECT_EQ(28672u, PacketBufferBytes(12));
    EXPECT_EQ(12288u, RealtimeBufferRequest(4, 512, 48000));
    EXPECT_EQ(193u, FirstCapturePacketFrames(48000, true));
    EXPECT_EQ(241u, FirstCapturePacketFrames(48000, false));
    EXPECT_EQ(176u, FirstCapturePacketFrames(44100, true));
}

}  // namespace
