#include "cast/cast_clock.h"

#include <QElapsedTimer>

#include <mutex>

int64_t castClockNow() {
    static QElapsedTimer timer;
    static std::once_flag started;
    std::call_once(started, [] { timer.start(); });
    return static_cast<int64_t>(timer.nsecsElapsed() / 100000);
}

void CastClockRecord::compute(int64_t first, int64_t host, int64_t now) {
    hostTime = host;
    replyTime = now;
    offset = static_cast<int64_t>((2.0 * static_cast<double>(host) - static_cast<double>(first) -
                                   static_cast<double>(now)) * 0.5);
    halfExchange = static_cast<int64_t>((static_cast<double>(now) - static_cast<double>(first)) * 0.5);
}

int hostPositionAt(int64_t deviceTime64, int seekPos, int64_t offset, int64_t now) {
    const int64_t local = deviceTime64 - offset;
    const int64_t elapsed = (now - local) / 10;
    const int64_t sum = static_cast<int64_t>(seekPos) + elapsed;
    if (sum < 0) return 0;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
}
