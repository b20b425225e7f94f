/*
 * Holds the state shared by the whole process and hands it out through small accessors.
 * InitProcessState stores the host key, creates the driver lock and then rescans the devices,
 * while ForgetProcessState clears the way for that to run again. The single values are atomics,
 * but the settings struct is handed out by reference with no locking here.
 */
#include "dravik/process_state.h"

#include <atomic>

#include "dravik/device_tree.h"
#include "dravik/settings.h"
#include "platform/win/modules.h"
#include "platform/win/profile.h"

namespace dravik {
namespace {

constexpr size_t kModuleNameSize = 264;

GlobalValues globals;
std::atomic<std::recursive_mutex*> driverLock{nullptr};
std::atomic<bool> readSuppressed{false};
std::atomic<bool> pendingDefaults{false};
std::atomic<bool> initialised{false};
std::atomic<bool> ready{false};
std::atomic<uintptr_t> systemHandle{0};
std::atomic<uint32_t> hostKey{0};
std::atomic<bool> mmcssLoaded{false};

}  // namespace

GlobalValues& Globals() { return globals; }
uint32_t GlobalFlags() { return globals.flags; }
uint32_t& StoredSampleRate() { return globals.sampleRate; }

std::recursive_mutex* DriverLock() { return driverLock.load(); }

// The pointer is read once and kept, so a guard built before the set-up does not unlock a mutex
// that appeared during its lifetime.
DriverLockGuard::DriverLockGuard() : lock_(DriverLock()) {
    if (lock_ != nullptr) lock_->lock();
}

DriverLockGuard::~DriverLockGuard() {
    if (lock_ != nullptr) lock_->unlock();
}

bool ReadSuppressed() { return readSuppressed.load(); }
void SetReadSuppressed(bool suppressed) { readSuppressed = suppressed; }
void SetPendingDefaults() { pendingDefaults = true; }
bool TakePendingDefaults() { return pendingDefaults.exchange(false); }

void SetSystemHandle(void* handle) { systemHandle = reinterpret_cast<uintptr_t>(handle); }
bool ConfigOnly() { return systemHandle.load() == kConfigOnlyHandle; }

uint32_t HostKey() { return hostKey.load(); }

uint32_t HostKeyOf(const char* programPath) {
    char cut[kModuleNameSize] = {};
    size_t length = 0;
    // Stops at 263 characters to leave room for the terminator, the same buffer size
    // InitProcessState hashes from. A null path hashes as an empty string.
    while (programPath != nullptr && programPath[length] != 0 && length + 1 < sizeof cut) {
        cut[length] = programPath[length];
        ++length;
    }
    return KeyHash(cut);
}

int WindowsMajor() {
    int major = static_cast<int>(winplat::CurrentProfile().major);
    return (major < 6 && MmcssLoaded()) ? 6 : major;
}

int WindowsMinor() {
    winplat::Profile profile = winplat::CurrentProfile();
    return (profile.major < 6 && MmcssLoaded()) ? 0 : static_cast<int>(profile.minor);
}

bool MmcssLoaded() { return mmcssLoaded.load(); }
void SetMmcssLoaded(bool loaded) { mmcssLoaded = loaded; }

bool InitProcessState() {
    // The exchange lets one caller through. Another caller gets false at once, possibly while the
    // first is still working, so false does not mean the state is ready.
    if (initialised.exchange(true)) return false;
    char path[kModuleNameSize] = {};
    win::GetModuleFileNameA(nullptr, path, sizeof path);
    hostKey = HostKeyOf(path);
    // The lock is published before the ready flag and before the rescan, so both can count on it.
    driverLock = new std::recursive_mutex;
    ready = true;
    RescanDevices();
    return true;
}

bool ProcessStateReady() { return ready.load(); }

void DeleteDriverLock() {
    delete driverLock.exchange(nullptr);
}

void ForgetProcessState() {
    // The initialised flag is cleared last: a set-up starting earlier could have its new lock
    // deleted here. No thread may still hold the lock.
    ready = false;
    DeleteDriverLock();
    initialised = false;
}

}  // namespace dravik
