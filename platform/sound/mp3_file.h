// An MP3 file written as samples arrive, through LAME: constant bit rate, with the
// information frame completed on close so that players know the exact length.
#ifndef PLATFORM_SOUND_MP3_FILE_H
#define PLATFORM_SOUND_MP3_FILE_H

#include <cstdio>
#include <string>
#include <vector>

struct lame_global_struct;

namespace sonteq {

class Mp3File {
public:
    static constexpr int kKbps = 192;

    Mp3File() = default;
    ~Mp3File() { Close(); }
    Mp3File(const Mp3File&) = delete;
    Mp3File& operator=(const Mp3File&) = delete;

    bool Open(const std::string& path, int sampleRate, int channels);
    // Interleaved samples, -1..1; frames of `channels` samples each.
    bool Append(const float* samples, int frames);
    // Flushes the encoder and finishes the file; false when a write failed.
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    bool Write(const unsigned char* bytes, int count);

    FILE* file_ = nullptr;
    lame_global_struct* lame_ = nullptr;
    int channels_ = 2;
    bool failed_ = false;
    std::vector<unsigned char> buffer_;
};

}  // namespace sonteq

#endif
