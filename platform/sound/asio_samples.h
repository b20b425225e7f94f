// Writes float samples into an ASIO channel buffer in the channel's sample type.
#ifndef PLATFORM_SOUND_ASIO_SAMPLES_H
#define PLATFORM_SOUND_ASIO_SAMPLES_H

#include <cstddef>

#include "platform/asio/asio.h"

namespace sonteq {

// Bytes one sample of the type takes; 0 for a type we cannot write.
size_t AsioSampleBytes(ASIOSampleType type);

// Converts `frames` samples (full scale ±1; beyond is clipped, NaN is silence) into `out`,
// which holds frames × AsioSampleBytes(type) bytes. Does nothing for an unknown type.
void WriteAsioSamples(ASIOSampleType type, const float* in, int frames, void* out);

}  // namespace sonteq

#endif
