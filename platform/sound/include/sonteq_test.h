/* Test controls of the sound engine: a null audio back end driven by the caller, and a log. */
#ifndef PLATFORM_SOUND_SONTEQ_TEST_H
#define PLATFORM_SOUND_SONTEQ_TEST_H

#include "sonteq.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Devices opened from now on are the null back end: no sound card, rendering only on SQT_Advance
   (type 4 still needs an installed ASIO driver, which is not opened). Also turns the log on. */
SQ_API void SQT_UseNullBackend(void);
/* Devices opened from now on are real ones again (the log stays as it is). */
SQ_API void SQT_UseDeviceBackends(void);
/* Renders ms of audio on the null back end, moving the player with it; the block's RMS. */
SQ_API float SQT_Advance(int ms);
/* Returns when every message posted so far has been delivered. */
SQ_API void SQT_WaitIdle(void);
SQ_API void SQT_ClearLog(void);
/* UTF-8 JSON {"calls": [[name, args...]...], "messages": [[code, wParam, lParam]...],
   "events": [[ms, port, status, d1, d2]...]}; valid until the next SQT_ call. */
SQ_API const char* SQT_Log(void);
/* Null back end: what SQT_Advance renders from now on also goes to this 16-bit WAV file;
   null or empty closes it. 0, or -1 when the file cannot be written. */
SQ_API int SQT_SetWavFile(const char* path);
/* The output's peak limiter: its lowest gain since the last call, 1 when it held nothing down. */
SQ_API float SQT_TakeLimiterGain(void);

#ifdef __cplusplus
}
#endif

#endif
