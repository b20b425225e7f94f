/* Turns a recording into an MP3 file: stereo (or mono, as the WAV is), 192 kbit/s. */
#ifndef PLATFORM_SOUND_SONTEQ_ENCODE_H
#define PLATFORM_SOUND_SONTEQ_ENCODE_H

#include "sonteq.h"

#ifdef __cplusplus
extern "C" {
#endif

/* wavPath: a 16-bit PCM WAV file. 0, or -1 when it cannot be read or the MP3 cannot be written
   (no MP3 file is left behind then). */
SQ_API int SQ_EncodeMp3(const char16_t* wavPath, const char16_t* mp3Path);

#ifdef __cplusplus
}
#endif

#endif
