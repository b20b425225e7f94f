#include "platform/sound/wav_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonteq {

namespace {

void Put32(FILE* file, uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

void Put16(FILE* file, uint16_t value) {
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

int16_t ToPcm(float sample) {
    float clipped = std::clamp(std::isfinite(sample) ? sample : 0.0f, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clipped * 32767.0f));
}

}  // namespace

bool WavFile::Open(const std::string& path, int sampleRate) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    sampleRate_ = sampleRate;
    dataBytes_ = 0;
    WriteHeader();
    return true;
}

void WavFile::WriteHeader() {
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file_);
    Put32(file_, 36 + dataBytes_);
    std::fwrite("WAVEfmt ", 1, 8, file_);
    Put32(file_, 16);
    Put16(file_, 1);
    Put16(file_, 2);
    Put32(file_, static_cast<uint32_t>(sampleRate_));
    Put32(file_, static_cast<uint32_t>(sampleRate_) * 4);
    Put16(file_, 4);
    Put16(file_, 16);
    std::fwrite("data", 1, 4, file_);
    Put32(file_, dataBytes_);
}

void WavFile::Append(const float* left, const float* right, int frames) {
    if (file_ == nullptr) return;
    for (int i = 0; i < frames; ++i) {
        if (dataBytes_ > std::numeric_limits<uint32_t>::max() - 64) return;
        Put16(file_, static_cast<uint16_t>(ToPcm(left[i])));
        Put16(file_, static_cast<uint16_t>(ToPcm(right[i])));
        dataBytes_ += 4;
    }
}

void WavFile::Close() {
    if (file_ == nullptr) return;
    WriteHeader();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace sonteq
