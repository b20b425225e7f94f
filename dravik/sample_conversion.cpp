/*
 * Packs and unpacks samples byte by byte, least significant byte first. The same-rate pair aligns
 * a sample with the top of the 32-bit word; the resampled path clamps to 24 bits, then shifts to
 * the container's width.
 */
#include "dravik/sample_conversion.h"

namespace dravik {

void RenderSample(int32_t host, uint32_t containerBits, uint8_t* out) {
    auto word = static_cast<uint32_t>(host);
    uint32_t bytes = containerBits / 8;
    for (uint32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(word >> (32 - 8 * (bytes - i)));
}

int32_t CaptureSample(const uint8_t* in, uint32_t containerBits) {
    uint32_t bytes = containerBits / 8;
    uint32_t word = 0;
    for (uint32_t i = 0; i < bytes; ++i) word |= uint32_t{in[i]} << (32 - 8 * (bytes - i));
    return static_cast<int32_t>(word);
}

int32_t Saturate24(int64_t value) {
    if (value < -8388608) return -8388608;
    if (value > 8388607) return 8388607;
    return static_cast<int32_t>(value);
}

void RenderResampled(int32_t value24, uint32_t containerBits, uint8_t* out) {
    auto word = static_cast<uint32_t>(Saturate24(value24));
    // 0x123456 becomes 0x1234 in 16 bits and 0x12345600 in 32; 24 bits need no shift.
    if (containerBits == 16) word >>= 8;
    if (containerBits == 32) word <<= 8;
    for (uint32_t i = 0; i < containerBits / 8; ++i) out[i] = static_cast<uint8_t>(word >> (8 * i));
}

}  // namespace dravik
