/*
 * Checks the block storage and the capture ring that turns interleaved packets into per-channel
 * blocks. Frames are numbered, so a sample's value tells which frame it came from and its sign
 * tells the channel. The ring tests use blocks of 100 frames, eight to a ring, to bring the fill
 * level and the write position to the edges that matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ferrolin/host_blocks.h"

namespace ferrolin {
namespace {

// Interleaved 2-channel 16-bit frames numbered from `first`: left = n, right = -n.
std::vector<uint8_t> Frames(int first, uint32_t count) {
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < count; ++i) {
        samples.push_back(static_cast<int16_t>(first + static_cast<int>(i)));
        samples.push_back(static_cast<int16_t>(-(first + static_cast<int>(i))));
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    // Two bytes a sample. The bytes are copied out because `samples` ends with the function.
    return std::vector<uint8_t>(bytes, bytes + samples.size() * 2);
}

// Reads a block as 16-bit samples, so it suits only rings made with 2 bytes a sample.
int16_t Sample(const CaptureRing& ring, uint32_t channel, uint32_t block, uint32_t frame) {
    return reinterpret_cast<const int16_t*>(ring.channel(channel).block(block))[frame];
}

// Fills c complete blocks and f frames of the next.
CaptureRing RingAt(uint32_t b, uint32_t c, uint32_t f) {
    // Channels, frames in a block, bytes in a sample.
    CaptureRing ring(2, b, 2);
    for (uint32_t i = 0; i < c; ++i) ring.Push(Frames(0, b).data(), b);
    if (f > 0) ring.Push(Frames(0, f).data(), f);
    return ring;
}

TEST(BlockArray, BlocksAreAlignedZeroedAndSeparate) {
    BlockArray blocks(441, 2, 2);
    ASSERT_TRUE(blocks.valid());
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks.block(i)) % 32);
        for (uint32_t k = 0; k < 441 * 2; ++k) EXPECT_EQ(0, blocks.block(i)[k]);
    }
    // 441 * 2 = 882 bytes is no multiple of 32, so an aligned second block starts at 896 or later;
    // hence at least, not equal.
    EXPECT_GE(blocks.block(1) - blocks.block(0), 441 * 2);
    EXPECT_FALSE(BlockArray(0, 2, 2).valid());
    EXPECT_FALSE(BlockArray(441, 3 << 10, 2).valid());
}

TEST(CaptureRing, AcceptsOnlyWhatFitsWithoutOverwritingUnreadBlocks) {
    // The rows follow one sum: c * b + f + n has to stay below 8 * 100 = 800, and n above 0. So
    // 700 + 99 = 799 is taken, while 700 + 100 and 50 + 750 reach 800 and are not.
    struct Case {
        uint32_t b, c, f, n;
        bool accepted;
    } cases[] = {
        {100, 7, 0, 150, false},  // would run over the oldest unread block
        {100, 7, 0, 99, true},
        {100, 7, 0, 100, false},  // one frame of slack stays free
        {100, 0, 0, 799, true},
        {100, 0, 50, 750, false},
        {100, 8, 0, 1, false},
        {100, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, RingAt(c.b, c.c, c.f).Accepts(c.n)) << c.c << " " << c.f << " " << c.n;
    }
    CaptureRing ring(2, 100, 2);
    // The limit here is the full 800 frames, one more than the slack rule above lets in.
    EXPECT_TRUE(ring.TooLarge(801));
    EXPECT_FALSE(ring.TooLarge(800));
}

TEST(CaptureRing, APacketCrossingTheLastBlockContinuesInTheFirst) {
    CaptureRing ring(2, 100, 2);
    // Seven rounds of one block in and one block out bring the write position to block 7 with
    // nothing left unread.
    for (int k = 0; k < 7; ++k) {
        ring.Push(Frames(0, 100).data(), 100);
        // One channel of a block: 100 frames of 2 bytes.
        uint8_t left[200], right[200];
        uint8_t* targets[] = {left, right};
        ASSERT_TRUE(ring.Pop(targets, 2));
    }
    ring.Push(Frames(0, 60).data(), 60);  // block 7 holds 60 frames
    ASSERT_TRUE(ring.Accepts(90));
    // Block 7 has room for 40 of the 90 frames, 1000 to 1039; the other 50, 1040 to 1089, go to
    // block 0.
    ring.Push(Frames(1000, 90).data(), 90);
    EXPECT_EQ(1000, Sample(ring, 0, 7, 60));
    EXPECT_EQ(1039, Sample(ring, 0, 7, 99));
    EXPECT_EQ(1040, Sample(ring, 0, 0, 0));
    EXPECT_EQ(-1089, Sample(ring, 1, 0, 49));
    // Block 7 is now full and unread, while block 0 holds 50 frames and does not count yet.
    EXPECT_EQ(1u, ring.completeBlocks());
    EXPECT_EQ(0u, ring.writeBlock());
    EXPECT_EQ(50u, ring.writtenInBlock());
    std::vector<int16_t> left(100), right(100);
    uint8_t* targets[] = {reinterpret_cast<uint8_t*>(left.data()), reinterpret_cast<uint8_t*>(right.data())};
    ASSERT_TRUE(ring.Pop(targets, 2));
    // The popped block joins both packets: it opens with the 60 frames from 0 and ends with 1039.
    EXPECT_EQ(0, left[0]);
    EXPECT_EQ(1039, left[99]);
    EXPECT_EQ(-1039, right[99]);
    // Block 0 is only half filled, so there is nothing more to take.
    EXPECT_FALSE(ring.Pop(targets, 2));
}

TEST(CaptureRing, SplitsWiderFramesPerChannel) {
    CaptureRing ring(3, 4, 4);
    std::vector<int32_t> frames;
    // Frame i carries i, 100 + i and 200 + i, so channel c must end up with 100 * c + 3 in its
    // last frame.
    for (int32_t i = 0; i < 4; ++i) frames.insert(frames.end(), {i, 100 + i, 200 + i});
    ring.Push(reinterpret_cast<const uint8_t*>(frames.data()), 4);
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(static_cast<int32_t>(100 * c + 3), reinterpret_cast<const int32_t*>(ring.channel(c).block(0))[3]);
    }
}

}  // namespace
}  // namespace ferrolin
