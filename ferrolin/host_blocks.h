// Aligned sample blocks: a channel's host double buffer (2 blocks) and the capture ring
// (8 blocks per channel) that collects endpoint packets until the host takes a whole block.
#ifndef FERROLIN_HOST_BLOCKS_H
#define FERROLIN_HOST_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ferrolin {

class BlockArray {
public:
    // Zeroed blocks of frames × bytesPerSample bytes, each on a 32-byte boundary; !valid() when
    // the sizes are out of range or memory ran out.
    BlockArray(uint32_t frames, uint32_t bytesPerSample, uint32_t blockCount);

    bool valid() const { return allocation_ != nullptr; }
    uint32_t frames() const { return frames_; }
    uint32_t bytesPerSample() const { return bytesPerSample_; }
    uint32_t blockCount() const { return static_cast<uint32_t>(starts_.size()); }
    uint8_t* block(uint32_t index) const { return starts_[index]; }
    uint32_t& fill(uint32_t index) { return fill_[index]; }

private:
    uint32_t frames_ = 0;
    uint32_t bytesPerSample_ = 0;
    std::unique_ptr<uint8_t[]> allocation_;
    std::vector<uint8_t*> starts_;
    std::vector<uint32_t> fill_;
};

class CaptureRing {
public:
    static constexpr uint32_t kBlocks = 8;

    CaptureRing(uint32_t channels, uint32_t framesPerBlock, uint32_t bytesPerSample);

    bool valid() const { return valid_; }
    // Unread data is never overwritten: one frame of slack stays free.
    bool Accepts(uint32_t frames) const;
    // A packet larger than the whole ring can never be accepted.
    bool TooLarge(uint32_t frames) const { return uint64_t{frames} > uint64_t{kBlocks} * framesPerBlock_; }
    // Splits an interleaved packet (channels × bytesPerSample per frame) over the channels.
    void Push(const uint8_t* packet, uint32_t frames);
    // Copies the oldest complete block of every channel into the targets; false when none waits.
    bool Pop(uint8_t* const* targets, size_t targetCount);

    uint32_t completeBlocks() const { return complete_; }
    uint32_t writtenInBlock() const { return written_; }
    uint32_t writeBlock() const { return writeIndex_; }
    uint32_t readBlock() const { return readIndex_; }
    const BlockArray& channel(uint32_t index) const { return channels_[index]; }

private:
    uint32_t written_ = 0;
    uint32_t complete_ = 0;
    uint32_t readIndex_ = 0;
    uint32_t writeIndex_ = 0;
    bool valid_ = false;
    uint32_t framesPerBlock_;
    uint32_t bytesPerSample_;
    std::vector<BlockArray> channels_;
};

}  // namespace ferrolin

#endif
