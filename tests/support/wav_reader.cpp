/*
 * Turns WAV bytes into samples per channel. ReadWav loads the whole file, ParseWav walks the
 * chunks up to the sample data, and FromInterleaved splits and scales the frames. The format chunk
 * has to come before the data chunk, since its values are used as soon as the data is found.
 */
#include "tests/support/wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

uint32_t Le(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

WavAudio FromInterleaved(const uint8_t* data, size_t bytes, uint32_t channels, uint32_t bits, uint32_t rate) {
    WavAudio audio;
    audio.rate = rate;
    audio.bits = bits;
    if (channels == 0 || (bits != 16 && bits != 24 && bits != 32)) return audio;
    audio.channels.resize(channels);
    size_t width = bits / 8;
    size_t frames = bytes / (width * channels);
    for (size_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* at = data + (f * channels + c) * width;
            uint32_t word = 0;
            // The sample fills the top of the word (shifts 16 and 24 for 16 bits), so its sign
            // lands in bit 31 and one divisor serves all widths.
            for (size_t i = 0; i < width; ++i) word |= uint32_t{at[i]} << (32 - 8 * (width - i));
            audio.channels[c].push_back(static_cast<int32_t>(word) / 2147483648.0);
        }
    }
    return audio;
}

bool ParseWav(const std::string& bytes, WavAudio& audio) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
    uint32_t channels = 0, rate = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = Le(bytes, at + 4, 4);
        size_t body = at + 8;
        // A chunk that claims more than the file holds is read up to the file's end.
        size_t available = std::min<size_t>(size, bytes.size() - body);
        if (bytes.compare(at, 4, "fmt ") == 0 && available >= 16) {
            channels = Le(bytes, body + 2, 2);
            rate = Le(bytes, body + 4, 4);
            bits = Le(bytes, body + 14, 2);
        } else if (bytes.compare(at, 4, "data") == 0) {
            audio = FromInterleaved(reinterpret_cast<const uint8_t*>(bytes.data() + body), available, channels, bits, rate);
            return !audio.channels.empty();
        }
        // Chunks start at even offsets and the pad byte is not counted in the size: size 5 moves
        // on by 8 + 6.
        at = body + size + (size & 1);
    }
    return false;
}

bool ReadWav(const std::string& path, WavAudio& audio) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseWav(bytes, audio);
}

}  // namespace testsupport
