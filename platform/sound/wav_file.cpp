/*
 * Writes float stereo audio to a 16-bit PCM WAV file. Open puts down a header with no data, Append
 * adds frames and counts their bytes, and Close rewrites the header with the final sizes. The
 * first write error is kept in error_ and stops further writing.
 */
#include "platform/sound/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace sonteq {

namespace {

int16_t ToPcm(float sample) {
    // NaN and infinities become silence, since clamp would let NaN through to the integer
    // conversion.
    float clipped = std::clamp(std::isfinite(sample) ? sample : 0.0f, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clipped * 32767.0f));
}

}  // namespace

bool WavFile::Open(const std::string& path, int sampleRate) {
    Close();
    error_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = errno;
        return false;
    }
    sampleRate_ = sampleRate;
    dataBytes_ = 0;
    WriteHeader();
    return true;
}

void WavFile::Put(const void* bytes, size_t size) {
    if (error_ != 0) return;  // the file is cut short already
    if (std::fwrite(bytes, 1, size, file_) != size && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void WavFile::Put32(uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Put(bytes, 4);
}

void WavFile::Put16(uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    Put(bytes, 2);
}

void WavFile::WriteHeader() {
    std::fseek(file_, 0, SEEK_SET);
    Put("RIFF", 4);
    // The RIFF size is the 44 header bytes less the first 8, plus the data.
    Put32(36 + dataBytes_);
    Put("WAVEfmt ", 8);
    Put32(16);
    Put16(1);
    Put16(2);
    Put32(static_cast<uint32_t>(sampleRate_));
    // A frame is two 16-bit samples, 4 bytes: 48000 * 4 = 192000 a second.
    Put32(static_cast<uint32_t>(sampleRate_) * 4);
    Put16(4);
    Put16(16);
    Put("data", 4);
    Put32(dataBytes_);
}

void WavFile::Append(const float* left, const float* right, int frames) {
    if (file_ == nullptr) return;
    for (int i = 0; i < frames; ++i) {
        // Stops short of the 32-bit limit so that 36 + dataBytes_ cannot wrap.
        if (dataBytes_ > std::numeric_limits<uint32_t>::max() - 64) return;
        Put16(static_cast<uint16_t>(ToPcm(left[i])));
        Put16(static_cast<uint16_t>(ToPcm(right[i])));
        dataBytes_ += 4;
    }
}

void WavFile::Close() {
    if (file_ == nullptr) return;
    WriteHeader();
    // Buffered bytes reach the disk only here; a full disk often shows first now.
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
}

}  // namespace sonteq
