// MIDI layer: the engine's recursive lock and its scoped guard.
#include "midi/sync.h"

namespace Sync {

void CriticalSection::Enter() { lock_.Lock(); }

void CriticalSection::Leave() { lock_.Unlock(); }

bool CriticalSection::TryEnter() { return lock_.TryLock(); }

}  // namespace Sync

ScopedLock::ScopedLock(ISync* sync) : sync_(sync) {
    if (sync_ != nullptr) sync_->Enter();
}

ScopedLock::~ScopedLock() { ScopedLockRelease(); }

void ScopedLock::ScopedLockRelease() {
    if (sync_ != nullptr) sync_->Leave();
    sync_ = nullptr;
}
