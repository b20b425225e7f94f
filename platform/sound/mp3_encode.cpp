/*
 * Walks the chunks of a WAV file to its sample data, then streams the samples through an Mp3File
 * in blocks, so memory use does not grow with the length of the recording. ReadHeader fills a
 * WavFormat and leaves the stream at the first sample, where EncodeWavToMp3 goes on reading.
 * Samples are widened to floats on the way, and an output that could not be finished is deleted.
 */
#include "platform/sound/mp3_encode.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/sound/mp3_file.h"

namespace sonteq {

namespace {

constexpr size_t kChunkFrames = 8192;

// Widens each byte before shifting, so a top byte of 0x80 or more does not run into the sign bit
// of an int. The byte order is that of the file, whatever the host's.
uint32_t Read32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t Read16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
    uint64_t dataBytes = 0;
};

// Walks the chunks up to "data"; the stream is left at the first sample.
bool ReadHeader(std::ifstream& in, uint64_t fileSize, WavFormat* format) {
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::string(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
        std::string(reinterpret_cast<char*>(riff) + 8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    // Offset of the next unread byte from the start of the file. Seeks are computed from it, so it
    // must grow by exactly what each chunk takes up.
    uint64_t position = 12;
    while (position + 8 <= fileSize) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8)) return false;
        position += 8;
        const std::string id(reinterpret_cast<char*>(head), 4);
        const uint64_t size = Read32(head + 4);
        if (id == "fmt ") {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return false;
            // Format tag 1 is plain PCM and offset 14 holds the bits per sample. An extensible
            // header carries another tag and is refused even if its samples are 16-bit PCM.
            if (Read16(fmt) != 1 || Read16(fmt + 14) != 16) return false;
            format->channels = Read16(fmt + 2);
            format->sampleRate = static_cast<int>(Read32(fmt + 4));
            haveFormat = true;
            // Skips whatever follows the 16 bytes read. Chunks are padded to an even length, so a
            // size of 17 takes up 18 bytes.
            in.seekg(static_cast<std::streamoff>(position + size + (size & 1)));
        } else if (id == "data") {
            if (!haveFormat) return false;
            // A header that was never completed says 0 or too much: take what the file holds.
            const uint64_t available = fileSize - position;
            format->dataBytes = size == 0 || size > available ? available : size;
            // The caller divides by the frame size, so zero channels must be refused here.
            return format->channels >= 1 && format->channels <= 2 && format->sampleRate >= 8000 &&
                   format->sampleRate <= 192000;
        } else {
            in.seekg(static_cast<std::streamoff>(position + size + (size & 1)));
        }
        position += size + (size & 1);
    }
    return false;
}

}  // namespace

bool EncodeWavToMp3(const std::string& wavPath, const std::string& mp3Path) {
    std::error_code ec;
    const uint64_t fileSize = std::filesystem::file_size(wavPath, ec);
    if (ec) return false;
    std::ifstream in(wavPath, std::ios::binary);
    WavFormat format;
    if (!in || !ReadHeader(in, fileSize, &format)) return false;
    Mp3File mp3;
    if (!mp3.Open(mp3Path, format.sampleRate, format.channels)) return false;
    const size_t frameBytes = static_cast<size_t>(format.channels) * 2;
    std::vector<unsigned char> raw(kChunkFrames * frameBytes);
    std::vector<float> samples(kChunkFrames * static_cast<size_t>(format.channels));
    // A trailing partial frame is dropped: 1001 bytes of stereo give 250 frames.
    uint64_t left = format.dataBytes / frameBytes;
    bool ok = true;
    while (ok && left > 0) {
        const size_t frames = static_cast<size_t>(std::min<uint64_t>(left, kChunkFrames));
        if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(frames * frameBytes))) break;
        // Dividing by 32768 maps -32768 to exactly -1 and keeps 32767 just below 1.
        for (size_t i = 0; i < frames * static_cast<size_t>(format.channels); ++i)
            samples[i] = static_cast<int16_t>(Read16(raw.data() + i * 2)) / 32768.0f;
        ok = mp3.Append(samples.data(), static_cast<int>(frames));
        left -= frames;
    }
    // Close stands first so that it runs even after a failed Append; the file is then closed
    // before it is removed.
    ok = mp3.Close() && ok;
    if (!ok) std::filesystem::remove(mp3Path, ec);
    return ok;
}

}  // namespace sonteq
