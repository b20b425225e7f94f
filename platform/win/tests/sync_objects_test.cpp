/*
 * Exercises the platform's Windows events, waits and threads through their Win32 names. The tests
 * start threads with small functions that report back through the parameter pointer or the exit
 * code, wait on the thread handle, and only then read the result. Waits with timeout 0 poll the
 * state, and on an auto-reset event a successful poll also clears it, so the order of polls within
 * a test matters.
 */
#include "platform/win/sync_objects.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace win;

// Shared by both threads of one test, so the count they both raise is atomic.
struct Waiter {
    HANDLE event;
    std::atomic<int>* woken;
};

// Counts before it returns, so a thread whose handle is signalled has already added its wake to
// the count.
DWORD WaitOnce(void* parameter) {
    auto* waiter = static_cast<Waiter*>(parameter);
    if (WaitForSingleObject(waiter->event, INFINITE) == WAIT_OBJECT_0) ++*waiter->woken;
    return 0;
}

// Each set wakes one waiter, whether the waiters were already waiting or came after it: the
// event is reset by the waiter it lets through, and the other waits on.
TEST(Events, AnAutoResetEventWakesOneOfTwoWaiters) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    Waiter waiter{event, &woken};
    HANDLE threads[2] = {CreateThread(nullptr, 0, WaitOnce, &waiter, 0, nullptr),
                         CreateThread(nullptr, 0, WaitOnce, &waiter, 0, nullptr)};
    ASSERT_TRUE(SetEvent(event));
    // Waits for a thread to finish rather than for the event, because waiting on the event here
    // would consume the signal meant for a waiter.
    const DWORD first = WaitForMultipleObjects(2, threads, FALSE, INFINITE);
    ASSERT_LT(first, WAIT_OBJECT_0 + 2);
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "reset by the waiter it woke";
    // The expression picks the thread that did not finish: if first is WAIT_OBJECT_0 + 1, the
    // index is 1 - 1 = 0.
    EXPECT_EQ(WaitForSingleObject(threads[1 - (first - WAIT_OBJECT_0)], 0), WAIT_TIMEOUT) << "the other waits on";
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(woken.load(), 2);
    for (HANDLE thread : threads) CloseHandle(thread);
    CloseHandle(event);
}

TEST(Events, WaitForMultipleObjectsGivesTheSignalledIndexOrTimeOut) {
    // Events 0 and 2 are auto-reset, event 1 is manual-reset; the expectations below depend on
    // this mix.
    HANDLE events[3] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 20), WAIT_TIMEOUT);
    SetEvent(events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT) << "auto-reset consumed";
    SetEvent(events[1]);
    SetEvent(events[2]);
    // Events 1 and 2 are both set. A wait for any of them consumes the one it returns, so event 2
    // stays set through this call and the next, and is found once event 1 is reset.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1) << "lowest index first";
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1) << "manual reset stays set";
    ResetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
    for (HANDLE event : events) CloseHandle(event);
}

TEST(Events, BadHandlesAndCountsFail) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(CloseHandle(event));
    // Windows allows at most 64 handles in one wait, so 65 is the first count to be refused.
    std::vector<HANDLE> many(65, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(65, many.data(), FALSE, 0), WAIT_FAILED);
}

// An object kept behind a handle that signals an event when it ends.
struct SignalsAtItsEnd {
    HANDLE event;
    ~SignalsAtItsEnd() { SetEvent(event); }
};

TEST(Events, AKeptObjectMayUseHandlesWhenItsHandleIsClosed) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The address of this variable is the kind, not its value: the same address must be given when
    // inserting and when looking up.
    static const char kind = 0;
    auto object = std::make_shared<SignalsAtItsEnd>();
    object->event = event;
    // Moving the pointer leaves the handle with the last reference, so closing the handle runs the
    // destructor, which calls SetEvent while CloseHandle is still at work.
    HANDLE kept = winplat::InsertObjectHandle(std::move(object), &kind);
    ASSERT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(CloseHandle(kept));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(winplat::ObjectForHandle(kept, &kind), nullptr);
    CloseHandle(event);
}

DWORD ReportStack(void* parameter) {
    pthread_attr_t attributes;
    size_t size = 0;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    *static_cast<size_t*>(parameter) = size;
    return 0x1234;
}

TEST(Threads, StackSizesAreHonouredAndTheExitCodeKept) {
    // The sizes are 524288 and 2097152 bytes, and the thread must see exactly the size requested,
    // not a rounded one.
    for (size_t requested : {size_t{512} << 10, size_t{2} << 20}) {
        size_t seen = 0;
        HANDLE thread = CreateThread(nullptr, requested, ReportStack, &seen, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeThread(thread, &code));
        EXPECT_EQ(code, 0x1234u);
        EXPECT_EQ(seen, requested);
        CloseHandle(thread);
    }
}

DWORD Record(void* parameter) {
    *static_cast<int*>(parameter) = 1;
    return 0;
}

TEST(Threads, ASuspendedThreadRunsOnlyAfterResume) {
    int ran = 0;
    HANDLE thread = CreateThread(nullptr, 0, Record, &ran, CREATE_SUSPENDED, nullptr);
    // The timeout shows the thread is held back; its exit code reads STILL_ACTIVE until it ends.
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    // ResumeThread returns the suspend count from before the call, so 1 means this call let the
    // thread run.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ran, 1);
    CloseHandle(thread);
}

// Hands the priority it reads back to the test as its exit code; THREAD_PRIORITY_TIME_CRITICAL is
// 15.
DWORD RaisePriority(void*) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    return static_cast<DWORD>(GetThreadPriority(GetCurrentThread()));
}

TEST(Threads, PrioritiesAreRecorded) {
    HANDLE thread = CreateThread(nullptr, 0, RaisePriority, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 15u);
    // The thread has ended by now, yet its open handle still answers for the priority and accepts
    // a new one.
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_TRUE(SetThreadPriority(thread, 3));
    EXPECT_EQ(GetThreadPriority(thread), 3);
    CloseHandle(thread);
}

}  // namespace
