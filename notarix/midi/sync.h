// The engine's lock interface, its recursive lock and a scoped guard.
#ifndef NOTARIX_MIDI_SYNC_H
#define NOTARIX_MIDI_SYNC_H

#include "platform/core/recursive_lock.h"

class ISync {
public:
    virtual ~ISync() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    // Never waits: true when entered.
    virtual bool TryEnter() = 0;
};

namespace Sync {

// Recursive: the owning thread may enter again and leaves as often as it entered.
class CriticalSection : public ISync {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() override;
    void Leave() override;
    bool TryEnter() override;

private:
    platform::RecursiveLock lock_;
};

}  // namespace Sync

// Enters the lock for its lifetime; a null lock does nothing.
class ScopedLock {
public:
    explicit ScopedLock(ISync* sync);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    // Leaves early; the guard then does nothing more.
    void ScopedLockRelease();

private:
    ISync* sync_;
};

#endif
