/*
 * Implements Windows-style events, threads and waits on top of pthreads, with one table that maps
 * handle numbers to shared objects. Setting an event, or starting, resuming or ending a thread,
 * changes an object under the table's lock and then wakes all waiters, which recheck their own
 * conditions. Objects are held by shared pointer, so closing a handle removes only the table
 * entry, and a wait or thread in progress keeps its object. Objects kept elsewhere can share the
 * same handle space through an opaque pointer with a kind tag.
 */
#include "platform/win/sync_objects.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/trace.h"

namespace win {
namespace {

struct Object {
    enum class Kind { Event, Thread, Other } kind = Kind::Event;
    bool manualReset = false;
    bool signalled = false;  // events: set; threads: ended
    // threads
    DWORD exitCode = STILL_ACTIVE;
    // Zero until the new thread has stored its kernel id, which CreateThread waits for.
    DWORD threadId = 0;
    int32_t priority = THREAD_PRIORITY_NORMAL;
    bool suspended = false;
    LPTHREAD_START_ROUTINE start = nullptr;
    void* parameter = nullptr;
    // others
    std::shared_ptr<void> other;
    // Compared by address only, so each kind of object needs a tag address of its own.
    const void* otherKind = nullptr;
};

// One lock and one condition for every object keeps the multiple-object waits simple and exact.
struct Objects {
    std::mutex lock;
    std::condition_variable changed;
    std::map<uintptr_t, std::shared_ptr<Object>> byHandle;
    uintptr_t nextHandle = 0x1000;
};

Objects& Table() {
    static Objects& table = *new Objects;  // threads may outlive static destruction
    return table;
}

constexpr uintptr_t kCurrentThread = ~uintptr_t{1};  // the pseudo handle, as on Windows (-2)

// Set by ThreadMain while the start routine runs. It is null on threads that CreateThread did not
// make, such as the main thread, whose priority goes into unmanagedPriority instead.
thread_local std::shared_ptr<Object> currentThread;
thread_local int32_t unmanagedPriority = THREAD_PRIORITY_NORMAL;

// The caller must hold table.lock. Numbers grow by 4 (0x1000, 0x1004, 0x1008) and closing does not
// give them back, so a stale handle is not found instead of reaching a newer object.
HANDLE Insert(Objects& table, std::shared_ptr<Object> object) {
    uintptr_t handle = table.nextHandle;
    table.nextHandle += 4;
    table.byHandle[handle] = std::move(object);
    return reinterpret_cast<HANDLE>(handle);
}

// The caller must hold table.lock. The returned pointer keeps the object alive even if its handle
// is closed afterwards.
std::shared_ptr<Object> Find(Objects& table, HANDLE handle) {
    auto found = table.byHandle.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.byHandle.end() ? nullptr : found->second;
}

HANDLE NewEvent(BOOL manualReset, BOOL initialState) {
    auto event = std::make_shared<Object>();
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    Objects& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    return Insert(table, std::move(event));
}

BOOL SetSignal(HANDLE handle, bool signalled) {
    Objects& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    std::shared_ptr<Object> object = Find(table, handle);
    if (!object || object->kind != Object::Kind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->signalled = signalled;
    // Clearing a signal cannot satisfy a wait, so only setting one wakes anybody. All waiters are
    // woken because they share one condition, and a single wake-up could go to a thread waiting
    // for another object.
    if (signalled) table.changed.notify_all();
    return TRUE;
}

// Takes the signal of an auto-reset event that a wait is satisfied by.
void Consume(Object& object) {
    // Manual-reset events and ended threads stay signalled, so they can satisfy any number of
    // waits.
    if (object.kind == Object::Kind::Event && !object.manualReset) object.signalled = false;
}

void* ThreadMain(void* raw) {
    // Takes over the heap-allocated pointer from CreateThread, so the object outlives a handle
    // that is closed while the thread runs.
    std::shared_ptr<Object> self(*static_cast<std::shared_ptr<Object>*>(raw));
    delete static_cast<std::shared_ptr<Object>*>(raw);
    Objects& table = Table();
    {
        std::unique_lock<std::mutex> hold(table.lock);
        self->threadId = static_cast<DWORD>(::syscall(SYS_gettid));
        table.changed.notify_all();
        // A thread created suspended parks here, before its start routine, until ResumeThread
        // clears the flag. Otherwise the predicate holds at once.
        table.changed.wait(hold, [&] { return !self->suspended; });
    }
    currentThread = self;
    // Called without the lock, so the routine can itself use handles and waits.
    DWORD code = self->start(self->parameter);
    currentThread.reset();
    // Exit code and signal change under one lock, so a waiter that sees the thread ended also
    // reads its final code.
    std::lock_guard<std::mutex> hold(table.lock);
    self->exitCode = code;
    self->signalled = true;
    table.changed.notify_all();
    return nullptr;
}

// Applies the default and the minimum, then rounds up to a whole page, as
// pthread_attr_setstacksize may refuse other sizes. With 4096-byte pages a request of 300000
// becomes (300000 + 4095) / 4096 * 4096 = 303104.
size_t StackSizeFor(SIZE_T requested) {
    size_t size = requested == 0 ? size_t{1} << 20 : requested;
    size_t least = PTHREAD_STACK_MIN;
#if defined(__SANITIZE_ADDRESS__)
    least = size_t{256} << 10;  // sanitizer frames are several times larger
#endif
    size = size < least ? least : size;
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// Resolves the pseudo handle to the calling thread's own object, which is null on a thread
// CreateThread did not make. A handle of an event or other object also gives null. The caller must
// hold table.lock.
std::shared_ptr<Object> ThreadOf(Objects& table, HANDLE handle) {
    if (reinterpret_cast<uintptr_t>(handle) == kCurrentThread) return currentThread;
    std::shared_ptr<Object> object = Find(table, handle);
    return object && object->kind == Object::Kind::Thread ? object : nullptr;
}

}  // namespace

// Security and name are ignored, so two calls with the same name make two separate events.
HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*) { return NewEvent(manualReset, initialState); }

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, const char16_t*) {
    return NewEvent(manualReset, initialState);
}

BOOL SetEvent(HANDLE event) { return SetSignal(event, true); }

BOOL ResetEvent(HANDLE event) { return SetSignal(event, false); }

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || objects == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    Objects& table = Table();
    std::unique_lock<std::mutex> hold(table.lock);
    // Shared pointers are collected first, so the objects stay valid while the wait releases the
    // lock, even if another thread closes the handles. One unknown handle fails the call before
    // any signal is taken.
    std::vector<std::shared_ptr<Object>> waited;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<Object> object = Find(table, objects[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        waited.push_back(std::move(object));
    }
    // Fixed once before the loop, so wake-ups meant for other objects do not lengthen the timeout.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool timedOut = false;
    for (;;) {
        // All objects must be signalled at the same moment. Nothing is consumed before that, so a
        // partly signalled set leaves its auto-reset events to other waits.
        if (waitAll) {
            bool all = true;
            for (const auto& object : waited) all = all && object->signalled;
            if (all) {
                for (const auto& object : waited) Consume(*object);
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (waited[i]->signalled) {
                    // Only the reported event is consumed: with objects 1 and 2 both set, the call
                    // returns WAIT_OBJECT_0 + 1 and object 2 stays set.
                    Consume(*waited[i]);
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        // Tested after the signals, so the objects get one last look after the deadline, and a
        // timeout of 0 still succeeds on an object that is already signalled.
        if (timedOut) return WAIT_TIMEOUT;
        if (milliseconds == INFINITE) table.changed.wait(hold);
        else timedOut = table.changed.wait_until(hold, deadline) == std::cv_status::timeout;
    }
}

BOOL CloseHandle(HANDLE object) {
    Objects& table = Table();
    // Dropped after the lock: a kept object's end may use handles itself (a device thread setting
    // an event while it is joined).
    std::shared_ptr<Object> closed;
    // Must be declared after closed: locals are destroyed in reverse order, so the lock is
    // released before the object is.
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.byHandle.find(reinterpret_cast<uintptr_t>(object));
    if (found == table.byHandle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    closed = std::move(found->second);
    table.byHandle.erase(found);
    return TRUE;
}

HANDLE CreateThread(void*, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<Object>();
    thread->kind = Object::Kind::Thread;
    thread->start = start;
    thread->parameter = parameter;
    thread->suspended = (flags & CREATE_SUSPENDED) != 0;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackSizeFor(stackSize));
    // Detached because nothing joins the pthread; its end is reported through the object's
    // signalled flag.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    Objects& table = Table();
    std::unique_lock<std::mutex> hold(table.lock);
    auto* carried = new std::shared_ptr<Object>(thread);
    pthread_t id;
    int failed = pthread_create(&id, &attributes, ThreadMain, carried);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        // No thread started, so nobody else will free the pointer.
        delete carried;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Only the new thread can read its own kernel id, so creation waits until it is stored. This
    // works for suspended threads too, as ThreadMain stores the id before parking. The wait also
    // releases the lock that ThreadMain needs.
    table.changed.wait(hold, [&] { return thread->threadId != 0; });
    if (threadId != nullptr) *threadId = thread->threadId;
    Json::Value event;
    event["call"] = "CreateThread";
    event["stackSize"] = static_cast<Json::UInt64>(stackSize);
    event["threadId"] = thread->threadId;
    HANDLE handle = Insert(table, thread);
    // Released before tracing, so that writing the event does not hold up other threads' handle
    // calls.
    hold.unlock();
    winplat::TraceEvent("thread", event);
    return handle;
}

DWORD ResumeThread(HANDLE handle) {
    Objects& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    std::shared_ptr<Object> thread = ThreadOf(table, handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    // Suspension is a flag, not a count: the first resume of a suspended thread returns 1, a
    // second one returns 0.
    DWORD previous = thread->suspended ? 1 : 0;
    thread->suspended = false;
    table.changed.notify_all();
    return previous;
}

// Gives STILL_ACTIVE (259) until the thread ends. A routine that returns 259 looks the same here,
// so a wait on the handle is the way to tell them apart.
BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
    Objects& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    std::shared_ptr<Object> thread = ThreadOf(table, handle);
    if (!thread || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = thread->exitCode;
    return TRUE;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(kCurrentThread); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

BOOL SetThreadPriority(HANDLE handle, int32_t priority) {
    Objects& table = Table();
    std::unique_lock<std::mutex> hold(table.lock);
    DWORD id = GetCurrentThreadId();
    // A thread that CreateThread did not make has no object to hold its priority, so a
    // thread-local value does.
    if (reinterpret_cast<uintptr_t>(handle) == kCurrentThread && !currentThread) {
        unmanagedPriority = priority;
    } else {
        std::shared_ptr<Object> thread = ThreadOf(table, handle);
        if (!thread) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        thread->priority = priority;
        // The trace names the thread that was changed, which need not be the caller.
        id = thread->threadId;
    }
    hold.unlock();
    Json::Value event;
    event["call"] = "SetThreadPriority";
    event["threadId"] = id;
    event["priority"] = priority;
    winplat::TraceEvent("thread", event);
    return TRUE;
}

int32_t GetThreadPriority(HANDLE handle) {
    Objects& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    if (reinterpret_cast<uintptr_t>(handle) == kCurrentThread && !currentThread) return unmanagedPriority;
    std::shared_ptr<Object> thread = ThreadOf(table, handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        // The failure value cannot be 0, which would read as THREAD_PRIORITY_NORMAL.
        return 0x7FFFFFFF;
    }
    return thread->priority;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace win

namespace winplat {

// The signalled flag keeps its default of false and SetSignal refuses this kind, so a wait on such
// a handle can end only by its timeout.
win::HANDLE InsertObjectHandle(std::shared_ptr<void> object, const void* kind) {
    auto holder = std::make_shared<win::Object>();
    holder->kind = win::Object::Kind::Other;
    holder->other = std::move(object);
    holder->otherKind = kind;
    win::Objects& table = win::Table();
    std::lock_guard<std::mutex> hold(table.lock);
    return win::Insert(table, std::move(holder));
}

// The tag must match before the pointer is handed out, because the caller casts it back from void.
// The result shares ownership and stays valid after CloseHandle.
std::shared_ptr<void> ObjectForHandle(win::HANDLE handle, const void* kind) {
    win::Objects& table = win::Table();
    std::lock_guard<std::mutex> hold(table.lock);
    std::shared_ptr<win::Object> holder = win::Find(table, handle);
    if (!holder || holder->kind != win::Object::Kind::Other || holder->otherKind != kind) return nullptr;
    return holder->other;
}

}  // namespace winplat
