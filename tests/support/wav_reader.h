// Reads PCM WAV files (16, 24 or 32 bits) into per-channel samples scaled to [-1, 1).
#ifndef TESTS_SUPPORT_WAV_READER_H
#define TESTS_SUPPORT_WAV_READER_H

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct WavAudio {
    uint32_t rate = 0;
    uint32_t bits = 0;
    std::vector<std::vector<double>> channels;
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// False for a file that is not a readable PCM WAV file.
bool ReadWav(const std::string& path, WavAudio& audio);
// The same from bytes in memory.
bool ParseWav(const std::string& bytes, WavAudio& audio);
// Interleaved little-endian samples of `bits` into per-channel values.
WavAudio FromInterleaved(const uint8_t* data, size_t bytes, uint32_t channels, uint32_t bits, uint32_t rate);

}  // namespace testsupport

#endif
