// Interleaved 32-bit PCM samples as a WAV file.
#ifndef TOOLS_ASIO_PROBE_WAV_WRITER_H
#define TOOLS_ASIO_PROBE_WAV_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace asioprobe {

bool WriteWav32(const std::string& path, int channels, int rate, const std::vector<int32_t>& samples);

}  // namespace asioprobe

#endif
