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
    // The system error (errno) of the first write that failed since Open, 0 when none did.
    int Error() const { return error_; }

private:
    void WriteHeader();
    void Put(const void* bytes, size_t size);
    void Put32(uint32_t value);
    void Put16(uint16_t value);

    FILE* file_ = nullptr;
    int sampleRate_ = 0;
    uint32_t dataBytes_ = 0;
    int error_ = 0;
};

}  // namespace sonteq

#endif
