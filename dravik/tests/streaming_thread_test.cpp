/*
 * Checks that the watchdog heartbeat stands still while its flag is clear, moves once the flag is
 * set, and stands still again after the mini thread is stopped.
 */
#include "dravik/streaming_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dravik/process_state.h"

namespace dravik {
namespace {

// Polls until the heartbeat differs from `before` or two minutes pass; on a timeout the value
// returned still equals `before`, so the caller's EXPECT_NE fails instead of the test hanging.
uint32_t HeartbeatAfter(uint32_t before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (WatchdogHeartbeat() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return WatchdogHeartbeat();
}

TEST(WatchdogTest, BeatsOnlyWhenEnabledAndUntilStopped) {
    Globals().flags &= ~kFlagWatchdog;
    uint32_t idle = WatchdogHeartbeat();
    StartMiniThread();
    EXPECT_EQ(WatchdogHeartbeat(), idle);

    Globals().flags |= kFlagWatchdog;
    StartMiniThread();
    uint32_t started = WatchdogHeartbeat();
    EXPECT_NE(HeartbeatAfter(started), started);
    StopMiniThread();
    uint32_t stopped = WatchdogHeartbeat();
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_EQ(WatchdogHeartbeat(), stopped);
    Globals().flags &= ~kFlagWatchdog;
}

}  // namespace
}  // namespace dravik
