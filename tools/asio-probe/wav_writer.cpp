/*
 * Writes 32-bit integer samples as a WAV file. WriteWav32 builds the whole header in memory
 * through Put16 and Put32, which emit the low byte first whatever the machine's own byte order,
 * then streams the samples through Put32 as well.
 */
#include "tools/asio-probe/wav_writer.h"

#include <cstdio>

namespace asioprobe {
namespace {

void Put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

}  // namespace

bool WriteWav32(const std::string& path, int channels, int rate, const std::vector<int32_t>& samples) {
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
    std::string header = "RIFF";
    // The 44-byte header less its first 8 bytes gives the 36; six samples make 24 data bytes and a
    // size of 60 here.
    Put32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    Put32(header, 16);
    Put16(header, 1);  // integer PCM
    Put16(header, static_cast<uint16_t>(channels));
    Put32(header, static_cast<uint32_t>(rate));
    Put32(header, static_cast<uint32_t>(rate * channels * 4));
    Put16(header, static_cast<uint16_t>(channels * 4));
    Put16(header, 32);
    header += "data";
    Put32(header, dataBytes);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    for (int32_t sample : samples) {
        std::string bytes;
        Put32(bytes, static_cast<uint32_t>(sample));
        ok = ok && std::fwrite(bytes.data(), 1, 4, out) == 4;
    }
    // The close comes first in the expression, so the file is closed even after a failed write,
    // and a failing final flush counts as an error.
    return std::fclose(out) == 0 && ok;
}

}  // namespace asioprobe
