// Sample words between the host's 32-bit little-endian buffers and 16-, 24- or 32-bit device containers.
#ifndef DRAVIK_SAMPLE_CONVERSION_H
#define DRAVIK_SAMPLE_CONVERSION_H

#include <cstdint>

namespace dravik {

// Same rate: the upper bytes of the host word.
void RenderSample(int32_t host, uint32_t containerBits, uint8_t* out);
// Same rate: the device sample moved to the top of the 32-bit word.
int32_t CaptureSample(const uint8_t* in, uint32_t containerBits);

// Resampled values are 24-bit accumulators, saturated first.
int32_t Saturate24(int64_t value);
void RenderResampled(int32_t value24, uint32_t containerBits, uint8_t* out);
inline int32_t CaptureResampled(int32_t value24) { return static_cast<int32_t>(static_cast<uint32_t>(value24) << 8); }

}  // namespace dravik

#endif
