/*
 * Allocates aligned per-channel sample blocks and runs a ring that turns interleaved packets of
 * varying length into whole blocks. Accepts must approve a packet before Push splits it over the
 * channels, and Pop later hands out the oldest complete block. All channels share one write
 * position, read index and count of complete blocks, so they advance in step.
 */
#include "ferrolin/host_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ferrolin {
namespace {

constexpr uint32_t kMaxFrames = 1u << 20;
constexpr uintptr_t kAlign = 32;

}  // namespace

BlockArray::BlockArray(uint32_t frames, uint32_t bytesPerSample, uint32_t blockCount)
    : frames_(frames), bytesPerSample_(bytesPerSample) {
    // Returning here leaves no allocation and no block starts, so valid() is false and block()
    // must not be called.
    if (frames == 0 || frames > kMaxFrames || bytesPerSample == 0 || bytesPerSample > 4 || blockCount == 0 ||
        blockCount > 64) {
        return;
    }
    // Each block gets 32 spare bytes to pay for the alignment shift below.
    size_t share = size_t{bytesPerSample} * frames + kAlign;
    allocation_.reset(new (std::nothrow) uint8_t[share * blockCount]());
    if (!allocation_) return;
    for (uint32_t i = 0; i < blockCount; ++i) {
        auto start = reinterpret_cast<uintptr_t>(allocation_.get() + share * i);
        // Moves forward by 1 to 32 bytes: an address ending in 0x10 moves 16 to 0x20, one ending
        // in 0x20 moves 32 to 0x40. Even the largest shift keeps the block inside its share.
        starts_.push_back(reinterpret_cast<uint8_t*>((start & ~(kAlign - 1)) + kAlign));
    }
    fill_.assign(blockCount, 0);
}

CaptureRing::CaptureRing(uint32_t channels, uint32_t framesPerBlock, uint32_t bytesPerSample)
    : framesPerBlock_(framesPerBlock), bytesPerSample_(bytesPerSample) {
    if (channels == 0 || channels > 64) return;
    for (uint32_t c = 0; c < channels; ++c) {
        channels_.emplace_back(framesPerBlock, bytesPerSample, kBlocks);
        // One failed channel leaves the whole ring invalid.
        if (!channels_.back().valid()) return;
    }
    valid_ = true;
}

bool CaptureRing::Accepts(uint32_t frames) const {
    // With 480-frame blocks, 2 complete and 100 frames written, room is 6 * 480 - 100 = 2780, so
    // 2779 frames pass and 2780 do not.
    int64_t room = int64_t{kBlocks - complete_} * framesPerBlock_ - written_;
    return frames > 0 && frames < room;
}

void CaptureRing::Push(const uint8_t* packet, uint32_t frames) {
    const size_t channels = channels_.size();
    const size_t frameBytes = channels * bytesPerSample_;
    uint32_t block = writeIndex_;
    uint32_t offset = written_;
    uint32_t done = 0;
    while (done < frames) {
        // A run ends at the packet's or the block's end. With 480-frame blocks and 400 written,
        // 600 frames split into runs of 80, 480 and 40.
        uint32_t run = std::min(frames - done, framesPerBlock_ - offset);
        const uint8_t* from = packet + size_t{done} * frameBytes;
        // Stereo 16-bit shortcut with the same result as the general loop: bytes 0-1 of a frame go
        // left, 2-3 right.
        if (channels == 2 && bytesPerSample_ == 2) {
            auto* left = reinterpret_cast<int16_t*>(channels_[0].block(block)) + offset;
            auto* right = reinterpret_cast<int16_t*>(channels_[1].block(block)) + offset;
            for (uint32_t i = 0; i < run; ++i) {
                std::memcpy(left + i, from + 4 * size_t{i}, 2);
                std::memcpy(right + i, from + 4 * size_t{i} + 2, 2);
            }
        } else {
            for (size_t c = 0; c < channels; ++c) {
                uint8_t* to = channels_[c].block(block) + size_t{offset} * bytesPerSample_;
                for (uint32_t i = 0; i < run; ++i) {
                    std::memcpy(to + size_t{i} * bytesPerSample_, from + i * frameBytes + c * bytesPerSample_,
                                bytesPerSample_);
                }
            }
        }
        for (auto& array : channels_) array.fill(block) = offset + run;
        done += run;
        offset += run;
        if (offset == framesPerBlock_) {
            offset = 0;
            block = (block + 1) % kBlocks;
        }
    }
    // Must come before written_ changes. In the example above, 1000 / 480 completes 2 blocks and
    // leaves 40 frames written.
    uint32_t completed = (written_ + frames) / framesPerBlock_;
    written_ = (written_ + frames) % framesPerBlock_;
    writeIndex_ = (writeIndex_ + completed) % kBlocks;
    complete_ += completed;
}

bool CaptureRing::Pop(uint8_t* const* targets, size_t targetCount) {
    if (complete_ == 0) return false;
    // Channels beyond targetCount are not copied, yet their block is consumed too.
    for (size_t c = 0; c < channels_.size() && c < targetCount; ++c) {
        std::memcpy(targets[c], channels_[c].block(readIndex_), size_t{framesPerBlock_} * bytesPerSample_);
        channels_[c].fill(readIndex_) = 0;
    }
    readIndex_ = (readIndex_ + 1) % kBlocks;
    --complete_;
    return true;
}

}  // namespace ferrolin
