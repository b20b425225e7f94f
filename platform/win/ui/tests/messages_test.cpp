/*
 * Exercises window messages across threads: sends, posts, queue order, filters, timers, class
 * registration and the queue limit. Windows made by MakeWindow share AnswerProc, whose numeric
 * replies show whether a kAsk was answered, while handledOn shows which thread ran it. OwnerThread
 * supplies a second thread with its own dispatch loop; other tests use bare threads or read the
 * queue of the test thread itself. Because handledOn and backWindow are globals, a test that uses
 * them has to set them before its send, and backWindow must go back to null afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/ui/messages.h"

namespace {

using namespace win;

constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kAskBack = WM_USER + 2;

// Atomic because AnswerProc may store it on the owner thread while the test reads it on another.
std::atomic<DWORD> handledOn{0};
// While this is null, the answer to kAsk is just twice wParam.
HWND backWindow = nullptr;

LRESULT AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAsk) {
        handledOn = GetCurrentThreadId();
        // Asks the sender's thread while the sender waits for this answer.
        LRESULT back = backWindow != nullptr ? SendMessageA(backWindow, kAskBack, wParam, 0) : 0;
        // With wParam 21 and no back window this gives 42; with wParam 1 and a back window it
        // gives 2 + 1000 = 1002.
        return static_cast<LRESULT>(wParam) * 2 + back;
    }
    if (message == kAskBack) return 1000;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The result is ignored on purpose: registering a name again fails and leaves the first class in
// place, so MakeWindow can call this each time.
void RegisterOnce(const char* name, WNDPROC procedure) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

// The window belongs to the calling thread, so only that thread can dispatch for it or destroy it.
HWND MakeWindow(const char* name = "TestAnswer") {
    RegisterOnce(name, AnswerProc);
    return CreateWindowExA(WS_EX_TOOLWINDOW, name, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// A thread that owns one window and dispatches until WM_QUIT.
struct OwnerThread {
    std::promise<HWND> made;
    std::promise<DWORD> id;
    std::thread thread;
    HWND window = nullptr;
    DWORD threadId = 0;

    // Returns only after the new thread has made its window, so tests can send at once. The
    // members window and threadId are written here, on the constructing thread, from the futures;
    // the new thread touches only the promises.
    OwnerThread() {
        auto madeFuture = made.get_future();
        auto idFuture = id.get_future();
        thread = std::thread([this] {
            HWND own = MakeWindow();
            id.set_value(GetCurrentThreadId());
            made.set_value(own);
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        });
        window = madeFuture.get();
        threadId = idFuture.get();
    }
    // WM_QUIT makes GetMessageA return 0, which ends the loop. The join is required, since
    // destroying a joinable std::thread terminates the process. The window is left to end with its
    // thread.
    ~OwnerThread() {
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        thread.join();
    }
};

TEST(Messages, SendToAnotherThreadRunsOnTheOwnerAndAnswers) {
    OwnerThread owner;
    handledOn = 0;
    EXPECT_EQ(SendMessageA(owner.window, kAsk, 21, 0), 42);
    EXPECT_EQ(handledOn.load(), owner.threadId);
}

TEST(Messages, SendToOwnWindowCallsTheProcedureDirectly) {
    HWND window = MakeWindow();
    handledOn = 0;
    // No loop runs on this thread: a queued send would never be answered.
    EXPECT_EQ(SendMessageA(window, kAsk, 5, 0), 10);
    EXPECT_EQ(handledOn.load(), GetCurrentThreadId());
    DestroyWindow(window);
}

TEST(Messages, MessagesSentToAWaitingSenderAreHandledDuringTheWait) {
    backWindow = MakeWindow();
    OwnerThread owner;
    // The test thread is blocked in this send when the owner sends kAskBack to it, so it must run
    // AnswerProc from inside the wait. Otherwise the two threads would wait on each other for
    // ever.
    EXPECT_EQ(SendMessageA(owner.window, kAsk, 1, 0), 1002);
    DestroyWindow(backWindow);
    // Left set, it would make later kAsk handlers send to a dead window.
    backWindow = nullptr;
}

TEST(Messages, PostFailsOnceTheWindowIsGone) {
    HWND window = MakeWindow();
    // Never dispatched, so it is still queued when the window is destroyed; the last check of this
    // test looks for it.
    ASSERT_TRUE(PostMessageA(window, kAsk, 1, 0));
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, kAsk, 2, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // A live window would have answered 6.
    EXPECT_EQ(SendMessageA(window, kAsk, 3, 0), 0);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the queued message went with its window";
}

TEST(Messages, OnlyTheOwnerThreadDestroysAWindow) {
    OwnerThread owner;
    EXPECT_FALSE(DestroyWindow(owner.window));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The refused call must leave the window as it was.
    EXPECT_TRUE(IsWindow(owner.window));
}

TEST(Messages, WindowsAndQueueEndWithTheirThread) {
    HWND window = nullptr;
    DWORD id = 0;
    // Joining at once means the checks below run after the thread has ended, and makes window and
    // id readable here without a lock.
    std::thread([&] {
        window = MakeWindow();
        id = GetCurrentThreadId();
    }).join();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, kAsk, 0, 0));
    EXPECT_FALSE(PostThreadMessageA(id, kAsk, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

// The owner never reads its queue, so the send can end only through the loss of the window.
// Whether the send starts before or after the owner exits is left open; both orders must give 0,
// not the 8 that AnswerProc would return.
TEST(Messages, SendWaitEndsWhenTheWindowGoesWithoutBeingDispatched) {
    std::promise<HWND> made;
    std::promise<void> release;
    std::thread owner([&] {
        made.set_value(MakeWindow());
        release.get_future().wait();  // never dispatches
    });
    HWND window = made.get_future().get();
    std::future<LRESULT> answer = std::async(std::launch::async, [&] { return SendMessageA(window, kAsk, 4, 0); });
    release.set_value();
    owner.join();
    EXPECT_EQ(answer.get(), 0);
}

TEST(Messages, PostedMessagesComeBeforeQuitInOrder) {
    HWND window = MakeWindow();
    PostMessageA(window, WM_USER + 10, 1, 0);
    // Called between the two posts, yet WM_QUIT is expected last, because it is produced only once
    // no posted message is left. The 3 comes back as its wParam.
    PostQuitMessage(3);
    PostMessageA(nullptr, WM_USER + 11, 2, 0);
    struct Expected {
        BOOL result;
        UINT message;
        WPARAM wParam;
        HWND hwnd;
    };
    const Expected expected[] = {
        {TRUE, WM_USER + 10, 1, window},
        {TRUE, WM_USER + 11, 2, nullptr},
        {FALSE, WM_QUIT, 3, nullptr},
    };
    for (const Expected& e : expected) {
        MSG message{};
        EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), e.result);
        EXPECT_EQ(message.message, e.message);
        EXPECT_EQ(message.wParam, e.wParam);
        EXPECT_EQ(message.hwnd, e.hwnd);
    }
    MSG message;
    // Taking WM_QUIT uses it up, so the queue is now empty.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
}

TEST(Messages, FiltersTakeTheirWindowAndRangeOnly) {
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    PostMessageA(first, WM_USER + 1, 0, 0);
    PostMessageA(second, WM_USER + 2, 0, 0);
    PostMessageA(second, WM_USER + 3, 0, 0);
    MSG message;
    // PM_NOREMOVE leaves the message queued, and the filter passes over the older one for the
    // first window.
    ASSERT_TRUE(PeekMessageA(&message, second, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 2);
    // Equal bounds select one message number, so this takes the newest of the three and leaves the
    // two before it.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(message.hwnd, second);
    DestroyWindow(second);
    // A dead window as filter gives -1, which is why the dispatch loops test for > 0 and not for
    // nonzero. The message still queued for the second window went with it, so the next read finds
    // that of the first.
    EXPECT_EQ(GetMessageA(&message, second, 0, 0), -1);
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_USER + 1);
    DestroyWindow(first);
}

std::atomic<int> timerCalls{0};
void CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++timerCalls; }

TEST(Messages, TimerSetByAnotherThreadTicksThroughTheOwnerQueue) {
    HWND window = MakeWindow();
    // The timer belongs to the window, so its ticks arrive in this thread's queue although the
    // thread that set it has ended.
    std::thread([&] { EXPECT_EQ(SetTimer(window, 1, 10, nullptr), 1u); }).join();
    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.wParam, 1u);
    std::thread([&] { EXPECT_TRUE(KillTimer(window, 1)); }).join();
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(KillTimer(window, 1));

    timerCalls = 0;
    // With a callback given, DispatchMessageA calls CountTimer instead of the window procedure.
    SetTimer(window, 2, 10, CountTimer);
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    DispatchMessageA(&message);
    EXPECT_EQ(timerCalls.load(), 1);
    DestroyWindow(window);
    EXPECT_FALSE(KillTimer(window, 2));
}

TEST(Messages, PostThreadMessageReachesALiveQueue) {
    std::atomic<UINT> seen{0};
    std::promise<void> done;
    DWORD id = 0;
    std::thread reader([&] {
        // The queue must exist before the id is published, because posting to a thread without one
        // fails.
        winplat::EnsureThreadQueue();
        id = GetCurrentThreadId();
        done.set_value();
        MSG message;
        if (GetMessageA(&message, nullptr, 0, 0) > 0 && message.hwnd == nullptr) seen = message.message;
    });
    done.get_future().wait();
    EXPECT_TRUE(PostThreadMessageA(id, WM_USER + 5, 0, 0));
    reader.join();
    EXPECT_EQ(seen.load(), WM_USER + 5);
}

// The error is compared only when unregistered is FALSE. A false keepWindow destroys the window
// before the call.
struct ClassCase {
    const char* name;
    bool keepWindow;
    BOOL unregistered;
    LONG error;
};

TEST(Messages, ClassesRegisterOnceAndUnregisterWithoutWindows) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = AnswerProc;
    windowClass.lpszClassName = "TestClass";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // Class names ignore case, so this counts as the same class.
    windowClass.lpszClassName = "testclass";
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // The order matters: the window blocks the first call, its removal lets the second succeed,
    // and the third finds no class.
    const ClassCase cases[] = {
        {"TESTCLASS", true, FALSE, ERROR_CLASS_HAS_WINDOWS},
        {"TestClass", false, TRUE, 0},
        {"TestClass", false, FALSE, ERROR_CLASS_DOES_NOT_EXIST},
    };
    HWND window = CreateWindowExA(0, "TestClass", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    for (const ClassCase& c : cases) {
        if (!c.keepWindow && IsWindow(window)) DestroyWindow(window);
        EXPECT_EQ(UnregisterClassA(c.name, nullptr), c.unregistered) << c.name;
        if (!c.unregistered) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.name;
        }
    }
    EXPECT_EQ(CreateWindowExA(0, "TestClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(Messages, PostFailsWhenTheQueueIsFull) {
    HWND window = MakeWindow();
    // The bound of 20000 ends the loop even if posting never fails. The expected count of 10000
    // means that post number 10001 is refused.
    int posted = 0;
    while (posted < 20000 && PostMessageA(window, WM_USER, 0, 0)) ++posted;
    EXPECT_EQ(posted, 10000);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    DestroyWindow(window);
    EXPECT_TRUE(PostMessageA(nullptr, WM_USER, 0, 0)) << "the window's messages left with it";
}

}  // namespace
