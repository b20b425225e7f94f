// Process-local events and threads behind Windows handles, and the waits on them.
// A thread handle is signalled when its thread has ended. There is no TerminateThread.
#ifndef PLATFORM_WIN_SYNC_OBJECTS_H
#define PLATFORM_WIN_SYNC_OBJECTS_H

#include <memory>

#include "platform/win/win_types.h"

namespace win {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr int32_t THREAD_PRIORITY_NORMAL = 0;
constexpr int32_t THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int32_t THREAD_PRIORITY_HIGHEST = 2;
constexpr int32_t THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr DWORD STILL_ACTIVE = 259;

HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const char16_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0 + index of the signalled object (the lowest when several are), WAIT_TIMEOUT,
// or WAIT_FAILED for a bad handle or count. An auto-reset event wakes exactly one waiter.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

BOOL CloseHandle(HANDLE object);

// stackSize 0 takes 1 MiB; other sizes are honoured (rounded up to the system's least).
HANDLE CreateThread(void* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
// Priorities are recorded (and traced), not applied to the scheduler.
BOOL SetThreadPriority(HANDLE thread, int32_t priority);
int32_t GetThreadPriority(HANDLE thread);
void Sleep(DWORD milliseconds);

}  // namespace win

namespace winplat {

// A handle for an object another stand-in keeps (a filter, say); CloseHandle drops it and
// waits on it never end. `kind` tells the stand-ins' objects apart.
win::HANDLE InsertObjectHandle(std::shared_ptr<void> object, const void* kind);
// The object, or null when the handle is closed or of another kind.
std::shared_ptr<void> ObjectForHandle(win::HANDLE handle, const void* kind);

}  // namespace winplat

#endif
