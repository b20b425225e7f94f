/*
 * Gives the calling thread a fixed FIFO priority fitted to the system's range: 15 stays 15 where
 * the range is 1 to 99.
 */
#include "dravik/thread_scheduling.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace dravik {

bool RaiseToFifoScheduling() {
    constexpr int kFifoPriority = 15;  // the time-critical level, low among real-time threads
    int low = sched_get_priority_min(SCHED_FIFO), high = sched_get_priority_max(SCHED_FIFO);
    // A failed query answers -1, which one of these two tests catches.
    if (low < 0 || high < low) return false;
    sched_param param{};
    param.sched_priority = std::clamp(kFifoPriority, low, high);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace dravik
