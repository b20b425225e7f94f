// Reads a 16-bit PCM WAV file and writes it as MP3.
#ifndef PLATFORM_SOUND_MP3_ENCODE_H
#define PLATFORM_SOUND_MP3_ENCODE_H

#include <string>

namespace sonteq {

// False for a file that is not a 16-bit PCM WAV of one or two channels, or a failed write;
// a half-written MP3 is removed.
bool EncodeWavToMp3(const std::string& wavPath, const std::string& mp3Path);

}  // namespace sonteq

#endif
