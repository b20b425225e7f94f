// Sizes of the memory behind the pins.
#ifndef DRAVIK_PACKET_BUFFERS_H
#define DRAVIK_PACKET_BUFFERS_H

#include <cstdint>

namespace dravik {

constexpr uint32_t kPacketsPerPin = 8;
constexpr uint32_t kPacketFramesMax = 2230;  // the largest rate-table entry at 2048 frames
constexpr uint32_t kHistoryFrames = 64;
constexpr uint32_t kPageBytes = 4096;

inline uint32_t RoundUpToPages(uint64_t bytes) {
    return static_cast<uint32_t>((bytes + kPageBytes - 1) / kPageBytes * kPageBytes);
}

// One packet buffer: 2230 frames in whole pages.
inline uint32_t PacketBufferBytes(uint32_t blockAlign) { return RoundUpToPages(uint64_t{blockAlign} * kPacketFramesMax); }

// The cyclic buffer a real-time pin asks for: 2 × A × (B + B/8 rounded up + 2 × R/100).
inline uint32_t RealtimeBufferRequest(uint32_t blockAlign, uint32_t bufferFrames, uint32_t rate) {
    return 2 * blockAlign * (bufferFrames + (bufferFrames + 7) / 8 + 2 * (rate / 100));
}

// Frames of the first capture packet: e ms (5 before Windows 7, else 4) plus one when that is whole.
inline uint32_t FirstCapturePacketFrames(uint32_t rate, bool windows7OrLater) {
    uint32_t ms = windows7OrLater ? 4 : 5;
    return ms * rate / 1000 + (ms * rate % 1000 == 0 ? 1 : 0);
}

}  // namespace dravik

#endif
