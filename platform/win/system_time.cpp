/*
 * Derives the millisecond and high-resolution clocks from steady_clock, so wall-clock changes do
 * not move them, and lets an offset shift the millisecond readings only.
 */
#include "platform/win/system_time.h"

#include <atomic>
#include <chrono>

#include "platform/win/trace.h"

namespace {

std::atomic<uint64_t> tickOffset{0};

uint64_t MonotonicMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TracePeriod(const char* call, win::UINT milliseconds) {
    Json::Value event;
    event["call"] = call;
    event["milliseconds"] = milliseconds;
    winplat::TraceEvent("time", event);
}

}  // namespace

namespace win {

// Added in 64 bits and cut to the low 32, so 4294967295 is followed by 0.
DWORD timeGetTime() { return static_cast<DWORD>(MonotonicMilliseconds() + tickOffset.load()); }

DWORD GetTickCount() { return timeGetTime(); }

UINT timeBeginPeriod(UINT milliseconds) {
    TracePeriod("timeBeginPeriod", milliseconds);
    return TIMERR_NOERROR;
}

UINT timeEndPeriod(UINT milliseconds) {
    TracePeriod("timeEndPeriod", milliseconds);
    return TIMERR_NOERROR;
}

// Counts units of 100 ns, which must agree with the frequency of 10000000 reported below; 2.5 ms
// adds 25000.
BOOL QueryPerformanceCounter(int64_t* count) {
    if (count == nullptr) return FALSE;
    using namespace std::chrono;
    *count = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    if (frequency == nullptr) return FALSE;
    *frequency = 10000000;
    return TRUE;
}

}  // namespace win

namespace winplat {

// Relies on unsigned wrap-around: with now = 10 and the clock at 1000 the offset is 2^64 - 990,
// and adding 1000 gives 10 again.
void SetTimeGetTimeBase(uint32_t now) { tickOffset.store(uint64_t{now} - MonotonicMilliseconds()); }

}  // namespace winplat
