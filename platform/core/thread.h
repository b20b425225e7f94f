// Threads with a chosen stack size.
#ifndef PLATFORM_CORE_THREAD_H
#define PLATFORM_CORE_THREAD_H

#include <pthread.h>

#include <cstddef>

namespace platform {

using ThreadEntry = void (*)(void* arg);

// A joinable thread; valid until it is joined or detached.
struct ThreadHandle {
    pthread_t id{};
    bool valid = false;
};

// Runs entry(arg) on a new joinable thread with the given stack size (bytes).
// False when the thread cannot be created; the handle is then left invalid.
bool StartThread(ThreadEntry entry, void* arg, size_t stackSize, ThreadHandle* handle);

// Waits for the thread to end and invalidates the handle; nothing for an invalid handle.
void JoinThread(ThreadHandle* handle);

// Lets the thread end on its own and invalidates the handle.
void DetachThread(ThreadHandle* handle);

bool IsCurrentThread(const ThreadHandle& handle);

}  // namespace platform

#endif
