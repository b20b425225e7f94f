/*
 * Runs the audio thread that calls the host for buffer after buffer, and an optional watchdog
 * thread that keeps a time stamp fresh. CreateStreamEvents must come before the streaming thread
 * starts, since the deviceless loop waits on the shared events. StartStreamingThread and
 * StopLongThread share one thread handle; a stop that times out marks it stuck, and no new thread
 * starts until StreamingThreadStuck sees the old one end.
 */
#include "dravik/streaming_thread.h"

#include <atomic>
#include <mutex>

#include "dravik/driver_state.h"
#include "dravik/mmcss.h"
#include "dravik/pin_streaming.h"
#include "dravik/process_state.h"
#include "dravik/thread_scheduling.h"
#include "dravik/tray_thread.h"
#include "platform/win/debug_output.h"
#include "platform/win/sync_objects.h"
#include "platform/win/system_time.h"

namespace dravik {
namespace {

constexpr win::SIZE_T kStreamingStack = 256 * 1024;
constexpr win::SIZE_T kWatchdogStack = 4 * 1024;
constexpr win::DWORD kHeartbeatMs = 200;
constexpr int32_t kMmcssPriorityNormal = 0;
constexpr win::DWORD kStreamExitCode = 0;
constexpr int32_t kWatchdogPriority = 3;

StreamEvents events;
win::HANDLE streamingThread = nullptr;
// Set by a stop that overran its wait; the handle is then closed by whoever sees the thread end.
std::atomic<bool> streamingStuck{false};
std::mutex stuckLock;
std::atomic<uint32_t> stuckThreads{0};
win::HANDLE watchdogThread = nullptr;
win::HANDLE watchdogEvent = nullptr;
std::atomic<uint32_t> heartbeat{0};

// The low bit of the counter picks the buffer half: 0, 1, 0 and so on. The counter goes up after
// the callback, so the callback still sees its own number.
void BufferSwitch(DriverState& driver) {
    driver.lastSwitchMs = win::timeGetTime();
    driver.outputPending = false;
    if (driver.callbacks.bufferSwitch != nullptr) {
        driver.callbacks.bufferSwitch(static_cast<int32_t>(driver.switchCounter.load() & 1), 1);
    }
    ++driver.switchCounter;
}

void RunDevicelessLoop() {
    DriverState& driver = Driver();
    // With both events set the lowest index wins, so a stop comes before a restart.
    const win::HANDLE waits[2] = {events.stop, events.restart};
    for (;;) {
        // A restart event leads back here to pick up a new buffer size or rate; the wait's timeout
        // is the clock for the switches.
        driver.currentBufferSize = driver.hostBufferSize.load();
        driver.currentRate = driver.requestedRate.load();
        uint32_t period = DevicelessPeriodMs(driver.currentBufferSize, driver.currentRate);
        for (;;) {
            win::DWORD woken = win::WaitForMultipleObjects(2, waits, win::FALSE, period);
            if (woken == win::WAIT_OBJECT_0) return;
            if (woken == win::WAIT_OBJECT_0 + 1) break;
            if (woken != win::WAIT_TIMEOUT) return;
            BufferSwitch(driver);
        }
    }
}

win::DWORD StreamingThreadProc(void*) {
    // Waits of a few milliseconds need the finer timer; timeEndPeriod below must undo it with the
    // same value.
    win::timeBeginPeriod(1);
    const MmcssFunctions& mmcss = Mmcss();
    if (mmcss.enableDwmMmcss != nullptr) mmcss.enableDwmMmcss(win::FALSE);
    win::HANDLE task = nullptr;
    if (mmcss.setCharacteristics != nullptr) {
        win::DWORD taskIndex = 0;
        task = mmcss.setCharacteristics("Pro Audio", &taskIndex);
        if (task != nullptr) mmcss.setPriority(task, kMmcssPriorityNormal);
    }
    win::SetThreadPriority(win::GetCurrentThread(), win::THREAD_PRIORITY_TIME_CRITICAL);
    RaiseToFifoScheduling();  // where the system refuses, the thread runs at its normal policy

    if (PinStreamingPossible()) RunPinStreams();
    else RunDevicelessLoop();

    if (task != nullptr && mmcss.revertCharacteristics != nullptr) mmcss.revertCharacteristics(task);
    win::timeEndPeriod(1);
    Driver().outputPending = false;
    return kStreamExitCode;
}

win::DWORD WatchdogProc(void* event) {
    while (win::WaitForSingleObject(static_cast<win::HANDLE>(event), kHeartbeatMs) == win::WAIT_TIMEOUT) {
        heartbeat = win::timeGetTime();
    }
    return 0;
}

}  // namespace

void CreateStreamEvents() {
    if (events.start != nullptr) return;
    events.start = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    events.spare = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    events.stop = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    events.restart = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
}

const StreamEvents& Events() { return events; }

uint32_t DevicelessPeriodMs(int32_t bufferSize, uint32_t rate) {
    if (bufferSize <= 0 || rate == 0) return 1;
    // 512 frames at 48000 give 10 ms, rounded down from 10.67. 32 frames would give 0, a wait that
    // does not sleep, hence the 1. The product is 64-bit because it can pass 32 bits.
    uint64_t period = static_cast<uint64_t>(bufferSize) * 1000 / rate;
    return period == 0 ? 1 : static_cast<uint32_t>(period);
}

bool StartStreamingThread() {
    // This check comes first because it can also close an ended thread's handle, which lets a new
    // thread start.
    if (StreamingThreadStuck()) return false;
    if (streamingThread != nullptr) return true;
    // A stop signalled to a thread that had already returned would leave the auto-reset event set
    // and end the new thread at once.
    win::ResetEvent(events.stop);
    streamingThread = win::CreateThread(nullptr, kStreamingStack, &StreamingThreadProc, nullptr, 0, nullptr);
    return streamingThread != nullptr;
}

bool StreamingThreadRunning() { return streamingThread != nullptr; }

// Must not be called on the streaming thread, which would wait for itself until the limit.
bool StopLongThread(win::DWORD limitMs) {
    if (StreamingThreadStuck()) return false;
    if (streamingThread == nullptr) return true;
    win::SetEvent(events.stop);
    // Threads are never killed: one that overruns the limit is reported and left to end by itself.
    if (win::WaitForSingleObject(streamingThread, limitMs) != win::WAIT_OBJECT_0) {
        ++stuckThreads;
        win::OutputDebugStringA("Dravik: the streaming thread did not stop in time and is left running\n");
        streamingStuck = true;
        KillTrayTimer();
        return false;
    }
    win::CloseHandle(streamingThread);
    streamingThread = nullptr;
    KillTrayTimer();
    return true;
}

bool StreamingThreadStuck() {
    if (!streamingStuck) return false;
    std::lock_guard<std::mutex> hold(stuckLock);
    // Another caller may have closed the handle while this one waited for the lock; testing again
    // avoids a second close.
    if (!streamingStuck) return false;
    if (win::WaitForSingleObject(streamingThread, 0) != win::WAIT_OBJECT_0) return true;
    win::CloseHandle(streamingThread);
    streamingThread = nullptr;
    streamingStuck = false;
    win::OutputDebugStringA("Dravik: the stuck streaming thread has ended\n");
    return false;
}

uint32_t StuckStreamingThreads() { return stuckThreads.load(); }

void StartMiniThread() {
    if ((GlobalFlags() & kFlagWatchdog) == 0) return;
    if (watchdogThread == nullptr) {
        watchdogEvent = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
        watchdogThread = win::CreateThread(nullptr, kWatchdogStack, &WatchdogProc, watchdogEvent, 0, nullptr);
        if (watchdogThread != nullptr) win::SetThreadPriority(watchdogThread, kWatchdogPriority);
    }
    // Stamped here too, so a reader has a current time before the first 200 ms are over.
    heartbeat = win::timeGetTime();
}

void StopMiniThread() {
    if (watchdogThread == nullptr) return;
    win::SetEvent(watchdogEvent);
    // The loop does nothing but stamp the time, so this wait is short. The event may be closed
    // only after the thread that waits on it has ended.
    win::WaitForSingleObject(watchdogThread, win::INFINITE);
    win::CloseHandle(watchdogThread);
    win::CloseHandle(watchdogEvent);
    watchdogThread = nullptr;
    watchdogEvent = nullptr;
}

uint32_t WatchdogHeartbeat() { return heartbeat.load(); }

}  // namespace dravik
