// Millisecond and high-resolution clocks.
#ifndef PLATFORM_WIN_SYSTEM_TIME_H
#define PLATFORM_WIN_SYSTEM_TIME_H

#include "platform/win/win_types.h"

namespace win {

constexpr UINT TIMERR_NOERROR = 0;

// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD timeGetTime();
DWORD GetTickCount();
// Recorded (and traced); the Linux timers need no resolution request.
UINT timeBeginPeriod(UINT milliseconds);
UINT timeEndPeriod(UINT milliseconds);
BOOL QueryPerformanceCounter(int64_t* count);
BOOL QueryPerformanceFrequency(int64_t* frequency);

}  // namespace win

namespace winplat {

// Makes timeGetTime read `now` at this moment and run on from there (tests of the wrap).
void SetTimeGetTimeBase(uint32_t now);

}  // namespace winplat

#endif
