/*
 * Starts POSIX threads and tracks in a handle whether one still has to be joined or detached. The
 * entry and its argument reach the new thread in a heap record, because pthread_create passes a
 * single pointer.
 */
#include "platform/core/thread.h"

#include <memory>

namespace platform {
namespace {

struct StartRecord {
    ThreadEntry entry;
    void* arg;
};

// Takes ownership of the record and frees it after the entry returns.
void* Trampoline(void* raw) {
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
    record->entry(record->arg);
    return nullptr;
}

}  // namespace

bool StartThread(ThreadEntry entry, void* arg, size_t stackSize, ThreadHandle* handle) {
    if (entry == nullptr || handle == nullptr) return false;
    handle->valid = false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setstacksize(&attr, stackSize) == 0;
    if (ok) {
        auto record = std::make_unique<StartRecord>(StartRecord{entry, arg});
        ok = pthread_create(&handle->id, &attr, &Trampoline, record.get()) == 0;
        // From here the new thread owns the record and may already have freed it; release only
        // drops the pointer. After a failed create the unique_ptr frees it instead.
        if (ok) record.release();
    }
    pthread_attr_destroy(&attr);
    handle->valid = ok;
    return ok;
}

void JoinThread(ThreadHandle* handle) {
    if (handle == nullptr || !handle->valid) return;
    pthread_join(handle->id, nullptr);
    handle->valid = false;
}

void DetachThread(ThreadHandle* handle) {
    if (handle == nullptr || !handle->valid) return;
    pthread_detach(handle->id);
    handle->valid = false;
}

bool IsCurrentThread(const ThreadHandle& handle) {
    return handle.valid && pthread_equal(handle.id, pthread_self()) != 0;
}

}  // namespace platform
