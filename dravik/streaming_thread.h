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

// Creates the streaming thread (256 KB stack); false when it could not be made.
bool StartStreamingThread();
bool StreamingThreadRunning();
// Signals the stop event and waits for the thread to end.
void StopLongThread();

// The watchdog thread, only with the global watchdog flag; its heartbeat in timeGetTime units.
void StartMiniThread();
void StopMiniThread();
uint32_t WatchdogHeartbeat();

}  // namespace dravik

#endif
