// The streaming thread (with no device: a timed loop of buffer switches) and the watchdog thread.
#ifndef DRAVIK_STREAMING_THREAD_H
#define DRAVIK_STREAMING_THREAD_H

#include <cstdint>

#include "platform/win/win_types.h"

namespace dravik {

struct StreamEvents {
    win::HANDLE start = nullptr;
    win::HANDLE spare = nullptr;
    win::HANDLE stop = nullptr;
    win::HANDLE restart = nullptr;
};

// Auto-reset, initially clear; made once by the first init.
void CreateStreamEvents();
const StreamEvents& Events();

// Milliseconds between buffer switches with no device: B * 1000 / R, at least 1.
uint32_t DevicelessPeriodMs(int32_t bufferSize, uint32_t rate);

// The longest wait for the streaming thread to end at a stop.
constexpr win::DWORD kStopWaitMs = 10000;

// Creates the streaming thread (256 KB stack); false when it could not be made or a stuck one
// still runs.
bool StartStreamingThread();
bool StreamingThreadRunning();
// Signals the stop event and waits up to `limitMs` for the thread to end. A thread still running
// then is reported as stuck and kept (never killed): false.
bool StopLongThread(win::DWORD limitMs = kStopWaitMs);
// True while a thread that overran its stop still runs; one that has since ended is forgotten.
// Nothing the thread uses may be freed or reopened while this holds.
bool StreamingThreadStuck();
// Streaming threads reported stuck since the process started.
uint32_t StuckStreamingThreads();

// The watchdog thread, only with the global watchdog flag; its heartbeat in timeGetTime units.
void StartMiniThread();
void StopMiniThread();
uint32_t WatchdogHeartbeat();

}  // namespace dravik

#endif
