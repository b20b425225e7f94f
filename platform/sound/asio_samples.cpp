/*
 * Encodes float samples as the little-endian integers or floats of an ASIO channel.
 * WriteAsioSamples turns each sample into a 32-bit word, through ToInteger unless the type is
 * float, and stores as many low bytes as the type takes.
 */
#include "platform/sound/asio_samples.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace sonteq {

namespace {

// Scales to a signed integer of `bits` bits, clipped to its range.
int32_t ToInteger(float sample, int bits) {
    if (std::isnan(sample)) return 0;
    const double scale = static_cast<double>(int64_t{1} << (bits - 1));
    double value = std::nearbyint(static_cast<double>(sample) * scale);
    // The positive side ends one step short of full scale: at 16 bits 1.0 becomes 32768 and is
    // clipped to 32767, while -1.0 is kept as -32768.
    if (value >= scale) return static_cast<int32_t>(scale - 1);
    if (value < -scale) return static_cast<int32_t>(-scale);
    return static_cast<int32_t>(value);
}

void PutLittleEndian(uint8_t* out, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

size_t AsioSampleBytes(ASIOSampleType type) {
    switch (type) {
        case ASIOSTInt16LSB: return 2;
        case ASIOSTInt24LSB: return 3;
        case ASIOSTInt32LSB:
        case ASIOSTFloat32LSB: return 4;
        default: return 0;
    }
}

void WriteAsioSamples(ASIOSampleType type, const float* in, int frames, void* out) {
    const size_t bytes = AsioSampleBytes(type);
    if (bytes == 0 || frames <= 0 || in == nullptr || out == nullptr) return;
    auto* target = static_cast<uint8_t*>(out);
    for (int i = 0; i < frames; ++i, target += bytes) {
        uint32_t word = 0;
        if (type == ASIOSTFloat32LSB) {
            float sample = std::isnan(in[i]) ? 0.0f : in[i] > 1.0f ? 1.0f : in[i] < -1.0f ? -1.0f : in[i];
            std::memcpy(&word, &sample, sizeof word);
        } else {
            // Narrow types keep the low bytes of the two's complement word: at 24 bits -0.5 is
            // 0xFFC00000, written as 00 00 C0.
            word = static_cast<uint32_t>(ToInteger(in[i], static_cast<int>(bytes) * 8));
        }
        PutLittleEndian(target, word, bytes);
    }
}

}  // namespace sonteq
