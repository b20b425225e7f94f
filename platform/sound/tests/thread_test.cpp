/*
 * Checks the engine's callback and its shutdown while several threads are at work. The callbacks
 * run on an engine thread and leave their findings in the globals, which the test thread reads
 * afterwards. Restart loops make shutdown meet pending reports, a callback that terminates the
 * engine, and live notes from other threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace soundtest {
namespace {

// Raised only after SQ_Terminate has returned, so a callback that sees it came too late. Each
// round lowers it before starting the engine again.
std::atomic<bool> g_terminated{false};
std::atomic<int> g_lateCalls{0};
std::atomic<int> g_calls{0};
std::mutex g_threadsMutex;
std::set<std::thread::id> g_threads;

void RecordingCallback(int32_t, int32_t, int32_t) {
    if (g_terminated) ++g_lateCalls;
    ++g_calls;
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    g_threads.insert(std::this_thread::get_id());
}

TEST(SoundEngineThreads, CallbacksComeOnAnotherThreadAndNeverAfterTerminate) {
    SoundRoot root;
    SQT_UseNullBackend();
    for (int round = 0; round < 5; ++round) {
        g_terminated = false;
        ASSERT_EQ(InitWith(root.GeneralDatabase()), 0);
        SQ_SetCallback(RecordingCallback);
        for (int i = 0; i < 200; ++i) SQ_SetChannelVolume(i % 128, i % 16, 0);
        // Waiting in the first round alone secures the 200 calls expected below; later rounds
        // terminate while reports may still be pending.
        if (round == 0) SQT_WaitIdle();
        SQ_Terminate();
        g_terminated = true;
        // Leaves a late callback time to show itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SQ_SetCallback(nullptr);
    EXPECT_GE(g_calls.load(), 200);
    EXPECT_EQ(g_lateCalls.load(), 0);
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    EXPECT_EQ(g_threads.count(std::this_thread::get_id()), 0u);
}

std::atomic<int> g_closingCalls{0};

void ClosingCallback(int32_t, int32_t, int32_t) {
    // The old value is 0 for the first call alone, so one callback terminates the engine. Any
    // further call raises the count above the 1 expected later.
    if (g_closingCalls++ == 0) SQ_Terminate();
}

// A host that closes the engine from inside its callback: the reporter thread finishes on its own
// (ASan reports any use of the freed engine).
TEST(SoundEngineThreads, ACallbackMayCloseTheEngine) {
    SoundRoot root;
    SQT_UseNullBackend();
    for (int round = 0; round < 3; ++round) {
        g_closingCalls = 0;
        ASSERT_EQ(InitWith(root.GeneralDatabase()), 0);
        SQ_SetCallback(ClosingCallback);
        for (int i = 0; i < 50; ++i) SQ_SetChannelVolume(i % 128, i % 16, 0);
        // Two minutes is a limit for slow machines; the loop ends at the first callback.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (g_closingCalls == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(g_closingCalls.load(), 1);
        // The callback has already closed the engine, so this second call must find nothing to do.
        SQ_Terminate();
    }
    SQ_SetCallback(nullptr);
}

TEST(SoundEngineThreads, LiveNotesFromFourThreadsAcrossRestarts) {
    SoundRoot root;
    SQT_UseNullBackend();
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int t = 0; t < 4; ++t) {
        // Takes t by value because the loop changes it while the thread runs; stop is shared by
        // reference and outlives the threads, which are joined below.
        players.emplace_back([t, &stop] {
            uint8_t key = static_cast<uint8_t>(48 + t);
            while (!stop) {
                const uint8_t on[3] = {0x90, key, 90};
                const uint8_t off[3] = {0x80, key, 0};
                SQ_MidiOutShortMsg(on, SQ_KEYBOARD_PORT);
                SQ_MidiOutShortMsg(off, SQ_KEYBOARD_PORT);
                SQ_SetChannelVolume(100, t, 0);
            }
        });
    }
    // The players never pause, so their calls also land between one SQ_Terminate and the next
    // start.
    for (int restart = 0; restart < 50; ++restart) {
        ASSERT_EQ(InitWith(root.GeneralDatabase()), 0);
        if (restart % 10 == 0) {
            ASSERT_EQ(SQ_LoadSoundLib(u"Halvorn_Volume"), 0);
        }
        // Later rounds only reopen, so the device type has to outlast SQ_Terminate.
        ASSERT_EQ(SQ_SetAudioDevice(restart == 0 ? SQ_DEVICE_MME : SQ_DEVICE_REOPEN, 0, 2, 0, -1), 0);
        SQT_Advance(20);
        SQ_CloseAudioDevice();
        SQ_Terminate();
    }
    stop = true;
    for (auto& player : players) player.join();
    SQT_ClearLog();
}

}  // namespace
}  // namespace soundtest
