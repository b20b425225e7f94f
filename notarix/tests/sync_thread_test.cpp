/*
 * Checks the locks and the thread wrappers by running real threads against them. TryEnterElsewhere
 * probes a lock from a second thread, which shows whether it is held. Gate supplies the functions
 * that the started threads run; it counts the runs and can hold a thread until the test opens it,
 * so IsRunning and a repeated Start are checked while the function has surely not ended.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "midi/sync.h"
#include "midi/thread.h"
#include "platform/core/thread.h"

namespace {

// The probe needs a thread of its own because the owner could simply enter again. It leaves at
// once, so the lock is as before, and the join makes the plain bool ready to read.
bool TryEnterElsewhere(ISync& sync) {
    bool entered = false;
    std::thread other([&] {
        entered = sync.TryEnter();
        if (entered) sync.Leave();
    });
    other.join();
    return entered;
}

TEST(CriticalSection, OwnerEntersAgainWhileOthersCannot) {
    Sync::CriticalSection lock;
    lock.Enter();
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());
    EXPECT_FALSE(TryEnterElsewhere(lock));
    lock.Leave();
    lock.Leave();
    // The successful TryEnter counts as an entry too. Three entries need three leaves, so after
    // two the lock is still held.
    EXPECT_FALSE(TryEnterElsewhere(lock));
    lock.Leave();
    EXPECT_TRUE(TryEnterElsewhere(lock));
}

TEST(ScopedLockTest, HoldsUntilReleasedOrDestroyed) {
    Sync::CriticalSection lock;
    {
        ScopedLock guard(&lock);
        EXPECT_FALSE(TryEnterElsewhere(lock));
        guard.ScopedLockRelease();
        EXPECT_TRUE(TryEnterElsewhere(lock));
    }
    {
        ScopedLock guard(&lock);
        EXPECT_FALSE(TryEnterElsewhere(lock));
    }
    EXPECT_TRUE(TryEnterElsewhere(lock));
    // A guard without a lock must pass through both its constructor and its destructor.
    ScopedLock nothing(nullptr);
}

// A thread function that waits for the test to open the gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // Atomic because the started thread adds to it while the test may read it. The plain stackSize
    // is read only after Join.
    std::atomic<int> runs{0};
    size_t stackSize = 0;

    void Open() {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        changed.notify_all();
    }

    static void Wait(void* raw) {
        auto* gate = static_cast<Gate*>(raw);
        gate->runs++;
        pthread_attr_t attr;
        // This asks for the attributes of the running thread itself, so the size is the one really
        // in effect. The attributes must be destroyed after use.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &gate->stackSize);
            pthread_attr_destroy(&attr);
        }
        std::unique_lock<std::mutex> hold(gate->mutex);
        // The condition is checked before waiting, so a gate opened early is not missed, and a
        // spurious wake-up goes back to waiting.
        gate->changed.wait(hold, [gate] { return gate->open; });
    }

    static void Count(void* raw) { static_cast<Gate*>(raw)->runs++; }

    static void SlowCount(void* raw) {
        // The delay gives a Kill or destructor that did not wait time to be caught with the count
        // still too low.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        static_cast<Gate*>(raw)->runs++;
    }
};

TEST(VantilThread, TwoQuickStartsRunOneThread) {
    Gate gate;
    Vantil::Thread thread(&Gate::Wait, &gate);
    EXPECT_EQ(thread.Start(), 0);
    EXPECT_TRUE(thread.IsRunning());
    // The function still waits at the gate, so this second Start reports success without starting
    // another run.
    EXPECT_EQ(thread.Start(), 0);
    gate.Open();
    EXPECT_EQ(thread.Join(), 0);
    EXPECT_EQ(gate.runs, 1);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_GE(gate.stackSize, Vantil::Thread::kStackSize);
    EXPECT_LT(gate.stackSize, 2 * Vantil::Thread::kStackSize);
}

TEST(VantilThread, EndedThreadLeavesNothingToWaitFor) {
    Gate gate;
    Vantil::Thread thread(&Gate::Count, &gate);
    ASSERT_EQ(thread.Start(), 0);
    EXPECT_EQ(thread.Join(), 0);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.Join(), 0);
    ASSERT_EQ(thread.Start(), 0);  // joins nothing twice, runs again
    EXPECT_EQ(thread.Join(), 0);
    EXPECT_EQ(gate.runs, 2);
}

TEST(VantilThread, KillAndDestructorWaitForTheFunction) {
    Gate gate;
    {
        Vantil::Thread thread(&Gate::SlowCount, &gate);
        ASSERT_EQ(thread.Start(), 0);
        EXPECT_EQ(thread.Kill(), 0);
        EXPECT_EQ(gate.runs, 1);
        EXPECT_FALSE(thread.IsRunning());
        // Started again and not joined here: the destructor at the end of the block has to wait,
        // or the count would not be 2 yet.
        ASSERT_EQ(thread.Start(), 0);
    }
    EXPECT_EQ(gate.runs, 2);
}

TEST(VantilThread, StartWithoutFunctionEndsAtOnce) {
    Vantil::Thread thread;
    ASSERT_EQ(thread.Start(), 0);
    EXPECT_EQ(thread.Join(), 0);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(PlatformThread, RejectsAStackBelowTheMinimum) {
    platform::ThreadHandle handle;
    EXPECT_FALSE(platform::StartThread([](void*) {}, nullptr, 1, &handle));
    EXPECT_FALSE(handle.valid);
    // Joining a handle that never became valid must simply return.
    platform::JoinThread(&handle);
}

}  // namespace
