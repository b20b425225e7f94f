// A 16-bit stereo PCM WAV file written as samples arrive; the sizes are fixed on close.
#ifndef PLATFORM_SOUND_WAV_FILE_H
#define PLATFORM_SOUND_WAV_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace sonteq {

class WavFile {
public:
    WavFile() = default;
    ~WavFile() { Close(); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool Open(const std::string& path, int sampleRate);
    void Append(const float* left, const float* right, int frames);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    void WriteHeader();

    FILE* file_ = nullptr;
    int sampleRate_ = 0;
    uint32_t dataBytes_ = 0;
};

}  // namespace sonteq

#endif
