// The clock whose readings travel in cast messages (0.1 ms units), and the arithmetic that
// relates a host's readings to this device's clock.
#ifndef LUMETTO_CAST_CAST_CLOCK_H
#define LUMETTO_CAST_CAST_CLOCK_H

#include <cstdint>
#include <vector>

// Monotonic, started at the first reading; one unit is 0.1 ms.
int64_t castClockNow();

// One clock exchange with the host: local readings around the request, the host's reading in
// its reply and the results.
struct CastClockRecord {
    std::vector<double> localTimes;
    int64_t hostTime = 0;
    int64_t replyTime = 0;
    int64_t halfExchange = 0;
    int64_t offset = 0;  // host clock minus local clock; 0 until computed

    // first: the local reading before the request; now: the local reading after the reply.
    void compute(int64_t first, int64_t host, int64_t now);
};

// The host's play position seekPos (ms), taken at the host's clock deviceTime64, moved on to the
// local clock reading now; never below 0, and any readings, even extreme ones, give a position.
int hostPositionAt(int64_t deviceTime64, int seekPos, int64_t offset, int64_t now);

#endif
