// A lock the owning thread may take again.
#ifndef PLATFORM_CORE_RECURSIVE_LOCK_H
#define PLATFORM_CORE_RECURSIVE_LOCK_H

#include <mutex>

namespace platform {

class RecursiveLock {
public:
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    // Never waits: true when taken (always, for the owning thread).
    bool TryLock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace platform

#endif
