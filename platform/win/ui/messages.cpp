/*
 * Provides the Win32 window, message queue and timer calls on top of standard C++ threads. One
 * State, guarded by one mutex, holds the windows, classes, timers and a queue per thread; one
 * condition variable wakes every waiting thread, and each then checks again whether the change
 * concerned it. Posted messages wait in the queue of the window's thread until GetMessageA or
 * PeekMessageA fetches them and DispatchMessageA delivers them, while a message sent across
 * threads blocks its sender until the receiver handles it. Window code is called with the mutex
 * released, because it may call back into these functions and the mutex is not recursive.
 */
#include "platform/win/ui/messages.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/window_handler.h"

namespace winplat {
namespace {

using win::DWORD;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::MSG;
using win::UINT;
using win::UINT_PTR;
using win::WPARAM;
using Clock = std::chrono::steady_clock;

constexpr size_t kQueueLimit = 10000;
constexpr size_t kClassNameLimit = 256;
constexpr UINT kTimerMinimumMs = 10;
constexpr UINT kTimerMaximumMs = 0x7FFFFFFF;
// Bounds a single PumpThreadMessages call, so a handler that keeps posting to its own thread
// cannot hold the caller for ever.
constexpr size_t kPumpLimit = 20000;

// Shared ownership lets a call in progress keep the record after the window has left the map;
// alive then tells that the handle no longer works. A window is served either by a handler object
// or by a class procedure.
struct Window {
    uintptr_t handle = 0;
    std::string className;
    win::WNDPROC procedure = nullptr;
    WindowHandler* handler = nullptr;
    DWORD thread = 0;
    bool alive = true;
    bool destroying = false;
    bool visible = false;
    win::LONG_PTR userData = 0;
    std::string text;
};

// A message from another thread, shared by the waiting sender and the receiving queue. done is set
// under the lock once the result is ready or the window is gone, and in the latter case result
// stays 0.
struct Sent {
    std::shared_ptr<Window> window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

// quit is a flag and not a queued message, so it can be held back until the posted messages have
// been fetched.
struct Queue {
    DWORD thread = 0;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<Sent>> sent;
    bool quit = false;
    int32_t quitCode = 0;
};

// Timers do not queue messages: Retrieve makes up a WM_TIMER when due has passed, so a slow thread
// does not pile them up.
struct Timer {
    std::shared_ptr<Window> window;  // null: a thread timer
    DWORD thread = 0;
    UINT_PTR id = 0;
    UINT elapse = 0;
    win::TIMERPROC procedure = nullptr;
    Clock::time_point due;
};

struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::map<uintptr_t, std::shared_ptr<Window>> windows;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::map<std::string, win::WNDCLASSA> classes;  // by lower-case name
    std::vector<Timer> timers;
    uintptr_t nextHandle = 0x10010;
    win::ATOM nextAtom = 0xC000;
    UINT_PTR nextThreadTimer = 0x7F00;
};

State& TheState() {
    static State* state = new State;  // outlives the threads' queue holders at exit
    return *state;
}

void EndThreadQueue(DWORD thread);

// Ends the thread's queue and its windows when the thread ends.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ~QueueHolder() {
        // The holder stays empty in a thread that never used a queue, and then there is nothing to
        // end.
        if (queue) EndThreadQueue(queue->thread);
    }
};
thread_local QueueHolder ownQueue;

// Creates the calling thread's queue on first use and lists it by thread id for other threads to
// find. The state lock must be held. The thread's holder shares ownership, so the reference stays
// good until the thread ends.
Queue& OwnQueue(State& state) {
    if (!ownQueue.queue) {
        ownQueue.queue = std::make_shared<Queue>();
        ownQueue.queue->thread = win::GetCurrentThreadId();
        state.queues[ownQueue.queue->thread] = ownQueue.queue;
    }
    return *ownQueue.queue;
}

uintptr_t HandleValue(HWND window) { return reinterpret_cast<uintptr_t>(window); }
HWND AsHwnd(uintptr_t handle) { return reinterpret_cast<HWND>(handle); }

std::shared_ptr<Window> FindWindow(State& state, HWND window) {
    auto found = state.windows.find(HandleValue(window));
    // A window that is gone counts as not found, even if its record is still held somewhere. The
    // state lock must be held.
    if (found == state.windows.end() || !found->second->alive) return nullptr;
    return found->second;
}

// Class names are compared without regard to case, so both registration and lookup go through
// here. At most kClassNameLimit bytes are read.
std::string LowerCase(const char* text) {
    std::string lower(text, strnlen(text, kClassNameLimit));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

DWORD NowMs() {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Removes what belonged to a window that is gone and wakes its waiting senders.
void ForgetWindow(State& state, const std::shared_ptr<Window>& window) {
    // Code that still holds the record, such as a sender waiting in SendMessageA, learns from this
    // flag that the window is gone.
    window->alive = false;
    state.windows.erase(window->handle);
    state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                      [&](const Timer& timer) { return timer.window == window; }),
                       state.timers.end());
    auto queue = state.queues.find(window->thread);
    if (queue != state.queues.end()) {
        auto& posted = queue->second->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(),
                                    [&](const MSG& m) { return HandleValue(m.hwnd) == window->handle; }),
                     posted.end());
        // The entries are marked but left in the queue; HandleSent drops them later. Their senders
        // return with the result 0.
        for (auto& sent : queue->second->sent) {
            if (sent->window == window) sent->done = true;
        }
    }
    state.changed.notify_all();
}

void EndThreadQueue(DWORD thread) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    // Collected first because ForgetWindow erases from the map being walked. The windows get no
    // WM_DESTROY here, as their thread is already ending.
    std::vector<std::shared_ptr<Window>> owned;
    for (auto& entry : state.windows) {
        if (entry.second->thread == thread) owned.push_back(entry.second);
    }
    for (auto& window : owned) ForgetWindow(state, window);
    auto queue = state.queues.find(thread);
    if (queue != state.queues.end()) {
        // Nobody will serve this queue any more, so senders still waiting on it are released.
        for (auto& sent : queue->second->sent) sent->done = true;
        state.queues.erase(queue);
    }
    state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                      [&](const Timer& timer) { return !timer.window && timer.thread == thread; }),
                       state.timers.end());
    state.changed.notify_all();
}

// Must be called without the state lock. The handler object comes before the class procedure; a
// window with neither, such as one whose handler was detached, gets the default handling.
LRESULT CallWindow(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = AsHwnd(window->handle);
    if (window->handler != nullptr) return window->handler->HandleMessage(handle, message, wParam, lParam);
    if (window->procedure != nullptr) return window->procedure(handle, message, wParam, lParam);
    return win::DefWindowProcA(handle, message, wParam, lParam);
}

// Dispatches the messages other threads sent to this thread; the lock is released around each.
void HandleSent(State& state, std::unique_lock<std::mutex>& hold, Queue& queue) {
    while (!queue.sent.empty()) {
        std::shared_ptr<Sent> sent = queue.sent.front();
        // Taken off the queue before the call, because the handler may itself pump or send and so
        // come back here, which would dispatch the same message twice.
        queue.sent.pop_front();
        if (sent->done) continue;
        std::shared_ptr<Window> window = sent->window;
        LRESULT result = 0;
        // Even if the window is gone, the message is marked done below, so that its sender wakes
        // up with 0.
        if (window->alive) {
            hold.unlock();
            result = CallWindow(window, sent->message, sent->wParam, sent->lParam);
            hold.lock();
        }
        sent->result = result;
        sent->done = true;
        state.changed.notify_all();
    }
}

bool Matches(HWND hwnd, UINT message, uintptr_t filter, UINT minMessage, UINT maxMessage) {
    // A window filter also excludes thread messages, whose handle is null. A range of 0 to 0 means
    // no range at all.
    if (filter != 0 && HandleValue(hwnd) != filter) return false;
    if (minMessage == 0 && maxMessage == 0) return true;
    return message >= minMessage && message <= maxMessage;
}

Clock::duration TimerPeriod(UINT elapseMs) {
    // The period is kept between the two limits, so an elapse of 0 gives a timer every 10 ms
    // instead of one that is always due.
    return std::chrono::milliseconds(std::clamp(elapseMs, kTimerMinimumMs, kTimerMaximumMs));
}

// The next message for this thread without blocking; sent messages are dispatched on the way.
std::optional<MSG> Retrieve(State& state, std::unique_lock<std::mutex>& hold, Queue& queue, uintptr_t filter,
                            UINT minMessage, UINT maxMessage, bool remove) {
    // Sent messages go first, and the lock is released while they run, so the queue, windows and
    // timers are looked at only afterwards.
    HandleSent(state, hold, queue);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!Matches(it->hwnd, it->message, filter, minMessage, maxMessage)) continue;
        // Copied before the erase, which invalidates the iterator.
        MSG message = *it;
        if (remove) queue.posted.erase(it);
        return message;
    }
    // WM_QUIT comes only when no posted message matches, so work posted before it is still
    // delivered. It ignores the message range but is withheld from a call that filters by window.
    if (queue.quit && filter == 0) {
        MSG message{nullptr, win::WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, NowMs(), {0, 0}};
        if (remove) queue.quit = false;
        return message;
    }
    Clock::time_point now = Clock::now();
    for (Timer& timer : state.timers) {
        if (timer.thread != queue.thread || timer.due > now) continue;
        HWND hwnd = timer.window ? AsHwnd(timer.window->handle) : nullptr;
        if (!Matches(hwnd, win::WM_TIMER, filter, minMessage, maxMessage)) continue;
        MSG message{hwnd, win::WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.procedure), NowMs(), {0, 0}};
        // The next period counts from now and not from the missed time: a 50 ms timer first looked
        // at after 170 ms gives one message, not three. Without remove the timer stays due and is
        // found again.
        if (remove) timer.due = now + TimerPeriod(timer.elapse);
        return message;
    }
    return std::nullopt;
}

std::optional<Clock::time_point> NextTimer(State& state, DWORD thread) {
    std::optional<Clock::time_point> next;
    for (const Timer& timer : state.timers) {
        if (timer.thread == thread && (!next || timer.due < *next)) next = timer.due;
    }
    return next;
}

void WaitForChange(State& state, std::unique_lock<std::mutex>& hold, DWORD thread) {
    // Sleeps until the state changes or this thread's nearest timer is due. Waking does not
    // promise a message, so callers loop and look again.
    std::optional<Clock::time_point> next = NextTimer(state, thread);
    if (next) {
        state.changed.wait_until(hold, *next);
    } else {
        state.changed.wait(hold);
    }
}

bool HasWork(State& state, Queue& queue) {
    // Any posted message counts, as the pump that asks uses no filter.
    if (!queue.sent.empty() || !queue.posted.empty() || queue.quit) return true;
    std::optional<Clock::time_point> next = NextTimer(state, queue.thread);
    return next && *next <= Clock::now();
}

}  // namespace

// Makes a window served by a handler object, without looking up a class. The calling thread
// becomes its owner and has to pump its messages. The window starts hidden, and the handler
// receives no creation messages.
win::HWND CreateHandledWindow(WindowHandler* handler, const char* title, win::HWND) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Queue& queue = OwnQueue(state);
    auto window = std::make_shared<Window>();
    window->handle = state.nextHandle;
    state.nextHandle += 2;
    window->className = "#32770";
    window->handler = handler;
    window->thread = queue.thread;
    window->text = title != nullptr ? title : "";
    state.windows[window->handle] = window;
    return AsHwnd(window->handle);
}

void DetachWindowHandler(win::HWND handle) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    // From here on messages to the window get the default handling, so the handler object can go
    // away before the window does.
    auto found = state.windows.find(HandleValue(handle));
    if (found != state.windows.end()) found->second->handler = nullptr;
}

void EnsureThreadQueue() {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    // PostThreadMessageA fails for a thread without a queue, so a thread calls this before others
    // may post to it.
    OwnQueue(state);
}

bool PumpThreadMessages(bool wait) {
    State& state = TheState();
    // Blocks only until there is something to do; the messages themselves are fetched below, after
    // the lock is released, since dispatching needs it free.
    if (wait) {
        std::unique_lock<std::mutex> hold(state.lock);
        Queue& queue = OwnQueue(state);
        while (!HasWork(state, queue)) WaitForChange(state, hold, queue.thread);
    }
    MSG message;
    for (size_t i = 0; i < kPumpLimit && win::PeekMessageA(&message, nullptr, 0, 0, win::PM_REMOVE); ++i) {
        if (message.message == win::WM_QUIT) {
            // Fetching WM_QUIT cleared the flag. It is set again so that an outer message loop on
            // this thread sees the quit as well, with the same exit code.
            win::PostQuitMessage(static_cast<int32_t>(message.wParam));
            return false;
        }
        win::DispatchMessageA(&message);
    }
    return true;
}

}  // namespace winplat

namespace win {

using winplat::TheState;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    std::string name = winplat::LowerCase(windowClass->lpszClassName);
    // "#32770" is the class name CreateHandledWindow gives its windows, so it cannot be registered
    // by others.
    if (state.classes.count(name) != 0 || name == "#32770") {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    state.classes[name] = *windowClass;
    return state.nextAtom++;
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    std::string name = winplat::LowerCase(className);
    auto found = state.classes.find(name);
    if (found == state.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class stays registered while windows of it exist. Both names are in lower case here, so a
    // plain comparison is enough.
    for (auto& entry : state.windows) {
        if (entry.second->className == name) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    state.classes.erase(found);
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* parameter) {
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& state = TheState();
    std::shared_ptr<winplat::Window> window;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        std::string name = winplat::LowerCase(className);
        auto found = state.classes.find(name);
        if (found == state.classes.end()) {
            SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        winplat::Queue& queue = winplat::OwnQueue(state);
        window = std::make_shared<winplat::Window>();
        window->handle = state.nextHandle;
        state.nextHandle += 2;
        window->className = name;
        // The procedure is copied into the window, so later messages need no class lookup.
        window->procedure = found->second.lpfnWndProc;
        window->thread = queue.thread;
        window->text = windowName != nullptr ? std::string(windowName, strnlen(windowName, 4096)) : "";
        window->visible = (style & WS_VISIBLE) != 0;
        // Listed before the creation messages go out, so the procedure can already use its handle
        // in WM_NCCREATE.
        state.windows[window->handle] = window;
    }
    // Lives on the stack: the pointer passed in lParam is good only during the two creation
    // messages.
    CREATESTRUCTA create{parameter, instance, menu,     parent,    height,   width,
                         y,         x,        static_cast<LONG>(style), windowName, className, exStyle};
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    HWND handle = winplat::AsHwnd(window->handle);
    // WM_CREATE is sent only if WM_NCCREATE did not return 0. Either refusal destroys the window
    // again, so its procedure also sees WM_DESTROY and WM_NCDESTROY.
    if (winplat::CallWindow(window, WM_NCCREATE, 0, createParam) == 0 ||
        winplat::CallWindow(window, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    auto& state = TheState();
    std::shared_ptr<winplat::Window> window;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        window = winplat::FindWindow(state, handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the owning thread may destroy a window, which keeps WM_DESTROY on the thread that
        // runs its procedure.
        if (window->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A procedure that calls DestroyWindow again from WM_DESTROY gets TRUE and no second round
        // of messages.
        if (window->destroying) return TRUE;
        window->destroying = true;
    }
    // The handle still works during WM_DESTROY, so the procedure can read the window's text or
    // kill its timers.
    winplat::CallWindow(window, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> hold(state.lock);
        winplat::ForgetWindow(state, window);
    }
    // The window has left the map by now, so calls with its handle fail; the shared pointer keeps
    // the record alive for this last message.
    winplat::CallWindow(window, WM_NCDESTROY, 0, 0);
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return winplat::FindWindow(state, handle) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND handle, DWORD* processId) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    auto window = winplat::FindWindow(state, handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // All windows here belong to this process, so its own id is the answer.
    if (processId != nullptr) *processId = static_cast<DWORD>(::getpid());
    return window->thread;
}

LONG_PTR SetWindowLongPtrA(HWND handle, int32_t index, LONG_PTR value) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    auto window = winplat::FindWindow(state, handle);
    if (!window || index != GWLP_USERDATA) {
        // 0 can also be a stored value, so callers tell failure apart by the last error.
        SetLastError(window ? 1413 : ERROR_INVALID_WINDOW_HANDLE);  // 1413: ERROR_INVALID_INDEX
        return 0;
    }
    LONG_PTR previous = window->userData;
    window->userData = value;
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND handle, int32_t index) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    auto window = winplat::FindWindow(state, handle);
    if (!window || index != GWLP_USERDATA) {
        SetLastError(window ? 1413 : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return window->userData;
}

BOOL SetWindowTextA(HWND handle, const char* text) {
    // Copied with a limit of 4096 bytes. The copy also outlives the WM_SETTEXT below, which may be
    // handled on another thread while this one waits.
    std::string value = text != nullptr ? std::string(text, strnlen(text, 4096)) : "";
    auto& state = TheState();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        auto window = winplat::FindWindow(state, handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        window->text = value;
    }
    // The text is already stored, so WM_SETTEXT only informs the window. It is sent after the lock
    // is released, because SendMessageA takes it again.
    SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    return TRUE;
}

int32_t GetWindowTextA(HWND handle, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    auto window = winplat::FindWindow(state, handle);
    if (!window) {
        buffer[0] = 0;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // One byte is kept for the terminating zero: "Settings" in a buffer of 5 becomes "Sett" and
    // the result is 4.
    size_t length = std::min(window->text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, window->text.data(), length);
    buffer[length] = 0;
    return static_cast<int32_t>(length);
}

BOOL ShowWindow(HWND handle, int32_t command) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    auto window = winplat::FindWindow(state, handle);
    if (!window) return FALSE;
    // The result is the earlier visibility, not success. Any command other than 0 shows the
    // window.
    bool was = window->visible;
    window->visible = command != 0;
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND handle) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    auto window = winplat::FindWindow(state, handle);
    return window && window->visible ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND handle) {
    std::shared_ptr<winplat::Window> window;
    {
        auto& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        window = winplat::FindWindow(state, handle);
    }
    if (!window) return FALSE;
    winplat::RecordForeground(handle);
    // Runs directly on the calling thread, not on the window's own, and without the lock, so the
    // handler may call back into these functions.
    if (window->handler != nullptr) window->handler->Raised();
    return TRUE;
}

// The value just below the first handle given out; since handles only count up, no created window
// gets it.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(uintptr_t{0x10010 - 2}); }

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(handle);
    // WM_NCCREATE has to answer nonzero, or CreateWindowExA would give up on windows whose
    // procedure passes it on to this default.
    if (message == WM_NCCREATE) return TRUE;
    return 0;
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    winplat::Queue* queue = nullptr;
    if (handle == nullptr) {
        // Without a window the message goes to the calling thread's own queue, which is created if
        // needed.
        queue = &winplat::OwnQueue(state);
    } else {
        auto window = winplat::FindWindow(state, handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        auto found = state.queues.find(window->thread);
        if (found == state.queues.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue = found->second.get();
    }
    // A full queue refuses the message instead of growing without end while its thread does not
    // fetch.
    if (queue->posted.size() >= winplat::kQueueLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    queue->posted.push_back(MSG{handle, message, wParam, lParam, winplat::NowMs(), {0, 0}});
    state.changed.notify_all();
    return TRUE;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& state = TheState();
    std::unique_lock<std::mutex> hold(state.lock);
    auto window = winplat::FindWindow(state, handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    winplat::Queue& own = winplat::OwnQueue(state);
    if (window->thread == own.thread) {
        // On the window's own thread this is a plain call that bypasses the queue, so it overtakes
        // messages already posted.
        hold.unlock();
        return winplat::CallWindow(window, message, wParam, lParam);
    }
    auto target = state.queues.find(window->thread);
    if (target == state.queues.end()) return 0;
    auto sent = std::make_shared<winplat::Sent>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    target->second->sent.push_back(sent);
    state.changed.notify_all();
    // The receiver answers only when it fetches messages or waits in a send of its own. The loop
    // also ends when the window goes away.
    while (!sent->done && window->alive) {
        // Serves messages sent to this thread while it waits. Without this, two threads sending to
        // each other would block for ever.
        if (!own.sent.empty()) {
            winplat::HandleSent(state, hold, own);
            continue;
        }
        state.changed.wait(hold);
    }
    return sent->done ? sent->result : 0;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    // The target needs a queue already, either from EnsureThreadQueue or from an earlier call that
    // made one; it is not created from here.
    auto found = state.queues.find(threadId);
    if (found == state.queues.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    if (found->second->posted.size() >= winplat::kQueueLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    found->second->posted.push_back(MSG{nullptr, message, wParam, lParam, winplat::NowMs(), {0, 0}});
    state.changed.notify_all();
    return TRUE;
}

void PostQuitMessage(int32_t exitCode) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    winplat::Queue& queue = winplat::OwnQueue(state);
    // Concerns only the calling thread. A second call before the quit is fetched just replaces the
    // exit code.
    queue.quit = true;
    queue.quitCode = exitCode;
    state.changed.notify_all();
}

BOOL GetMessageA(MSG* message, HWND filter, UINT minMessage, UINT maxMessage) {
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto& state = TheState();
    std::unique_lock<std::mutex> hold(state.lock);
    winplat::Queue& queue = winplat::OwnQueue(state);
    uintptr_t filterValue = winplat::HandleValue(filter);
    for (;;) {
        // Checked on every round, as the window may be destroyed during the wait, and no message
        // for it could then arrive.
        if (filter != nullptr && !winplat::FindWindow(state, filter)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        std::optional<MSG> next = winplat::Retrieve(state, hold, queue, filterValue, minMessage, maxMessage, true);
        if (next) {
            *message = *next;
            // FALSE ends the usual message loop. The -1 for errors is nonzero, so a loop that
            // tests only for nonzero goes on after an error.
            return next->message == WM_QUIT ? FALSE : TRUE;
        }
        winplat::WaitForChange(state, hold, queue.thread);
    }
}

BOOL PeekMessageA(MSG* message, HWND filter, UINT minMessage, UINT maxMessage, UINT removeFlags) {
    if (message == nullptr) return FALSE;
    auto& state = TheState();
    std::unique_lock<std::mutex> hold(state.lock);
    winplat::Queue& queue = winplat::OwnQueue(state);
    // Unlike GetMessageA, a filter window that is gone simply gives no message and sets no error.
    // Even a peek that removes nothing dispatches waiting sent messages.
    if (filter != nullptr && !winplat::FindWindow(state, filter)) return FALSE;
    std::optional<MSG> next = winplat::Retrieve(state, hold, queue, winplat::HandleValue(filter), minMessage,
                                                maxMessage, (removeFlags & PM_REMOVE) != 0);
    if (!next) return FALSE;
    *message = *next;
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) return 0;
    // Retrieve puts the timer's procedure into lParam. Such a timer calls that procedure directly,
    // and the window procedure does not see the message.
    if (message->message == WM_TIMER && message->lParam != 0) {
        if (message->hwnd == nullptr || IsWindow(message->hwnd)) {
            reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, message->time);
        }
        return 0;
    }
    if (message->hwnd == nullptr) return 0;
    std::shared_ptr<winplat::Window> window;
    {
        auto& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        window = winplat::FindWindow(state, message->hwnd);
        // The window may have gone since the message was fetched, and its procedure may run only
        // on its own thread.
        if (!window || window->thread != GetCurrentThreadId()) return 0;
    }
    return winplat::CallWindow(window, message->message, message->wParam, message->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    std::shared_ptr<winplat::Window> window;
    DWORD thread = 0;
    if (handle != nullptr) {
        window = winplat::FindWindow(state, handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A window timer fires on the window's thread, whichever thread sets it.
        thread = window->thread;
    } else {
        thread = winplat::OwnQueue(state).thread;
        // Without a window the id passed in is ignored and a fresh one is returned, which
        // KillTimer needs later.
        id = state.nextThreadTimer++;
    }
    auto due = winplat::Clock::now() + winplat::TimerPeriod(elapseMs);
    for (winplat::Timer& timer : state.timers) {
        // Setting the same id again on a window restarts the existing timer with the new period
        // and procedure instead of adding a second one.
        if (window && timer.window == window && timer.id == id) {
            timer.elapse = elapseMs;
            timer.procedure = procedure;
            timer.due = due;
            state.changed.notify_all();
            return id == 0 ? 1 : id;
        }
    }
    state.timers.push_back(winplat::Timer{window, thread, id, elapseMs, procedure, due});
    // The owning thread may be asleep until a later due time or with no limit, so it has to work
    // out its wait again.
    state.changed.notify_all();
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND handle, UINT_PTR id) {
    auto& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    auto window = handle != nullptr ? winplat::FindWindow(state, handle) : nullptr;
    if (handle != nullptr && !window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD self = GetCurrentThreadId();
    auto found = std::find_if(state.timers.begin(), state.timers.end(), [&](const winplat::Timer& timer) {
        // A window timer is matched by window and id, a thread timer only by the thread that set
        // it, so one thread cannot stop another's thread timer.
        return timer.id == id && (window ? timer.window == window : (!timer.window && timer.thread == self));
    });
    if (found == state.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // As timers queue nothing, no further WM_TIMER comes from this one, except a message that was
    // already fetched.
    state.timers.erase(found);
    return TRUE;
}

}  // namespace win
