/*
 * Turns one request and reply into a clock offset, then uses such an offset to carry a host's play
 * position forward to the present. Conversions and subtractions stop at the ends of int64_t
 * instead of overflowing.
 */
#include "cast/cast_clock.h"

#include <QElapsedTimer>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

// A double truncated toward zero and held within int64_t.
int64_t toClock(double v) {
    constexpr double kLow = static_cast<double>(std::numeric_limits<int64_t>::min());
    constexpr double kHigh = 9223372036854774784.0;  // the largest double below 2^63
    // NaN goes first: it fails both comparisons below, and casting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    if (v <= kLow) return std::numeric_limits<int64_t>::min();
    if (v >= kHigh) return static_cast<int64_t>(kHigh);
    return static_cast<int64_t>(v);
}

// a - b held within int64_t.
int64_t minusSaturated(int64_t a, int64_t b) {
    int64_t result = 0;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    // Overflow with a negative b means the true difference is too large, otherwise too small.
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

int64_t castClockNow() {
    static QElapsedTimer timer;
    static std::once_flag started;
    std::call_once(started, [] { timer.start(); });
    return static_cast<int64_t>(timer.nsecsElapsed() / 100000);
}

void CastClockRecord::compute(int64_t first, int64_t host, int64_t now) {
    hostTime = host;
    replyTime = now;
    // The host's reading minus the midpoint of the local ones: first 100, now 140 and host 1000
    // give 1000 - 120 = 880, with a halfExchange of 20.
    offset = toClock((2.0 * static_cast<double>(host) - static_cast<double>(first) - static_cast<double>(now)) * 0.5);
    halfExchange = toClock((static_cast<double>(now) - static_cast<double>(first)) * 0.5);
}

int hostPositionAt(int64_t deviceTime64, int seekPos, int64_t offset, int64_t now) {
    // With offset 880, device time 1000 is local 120; at now 620, 500 units or 50 ms have passed.
    const int64_t local = minusSaturated(deviceTime64, offset);
    const int64_t elapsed = minusSaturated(now, local) / 10;
    // seekPos is an int and elapsed at most 2^63 / 10: the sum stays within int64_t.
    const int64_t sum = static_cast<int64_t>(seekPos) + elapsed;
    if (sum < 0) return 0;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
}
