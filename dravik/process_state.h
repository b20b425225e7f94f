// Process-wide driver state: the global settings values, the host key, the driver lock and the
// one-time set-up.
#ifndef DRAVIK_PROCESS_STATE_H
#define DRAVIK_PROCESS_STATE_H

#include <cstdint>
#include <mutex>

namespace dravik {

// A system handle of this value marks a caller that only configures the driver.
constexpr uintptr_t kConfigOnlyHandle = 0x7C2E91D5;

// Global flag bits.
constexpr uint32_t kFlagWatchdog = 0x1;
constexpr uint32_t kFlagCrashRecovery = 0x2;
constexpr uint32_t kFlagQuietTray = 0x4;
constexpr uint32_t kFlagInputsDisabled = 0x2000;
constexpr uint32_t kFlagCrashMarker = 0x4000;
constexpr uint32_t kFlagAdvancedView = 0x8000;

constexpr uint32_t kDefaultSampleRate = 44100;
constexpr uint32_t kDefaultWndPos = 0x00060006;

struct GlobalValues {
    uint32_t flags = 0;
    uint32_t sampleRate = kDefaultSampleRate;
    uint32_t wndPos = kDefaultWndPos;
};
GlobalValues& Globals();
uint32_t GlobalFlags();
uint32_t& StoredSampleRate();

// Null until the one-time set-up made it: callers skip locking then.
std::recursive_mutex* DriverLock();

// Holds the driver lock when it exists.
class DriverLockGuard {
public:
    DriverLockGuard();
    ~DriverLockGuard();
    DriverLockGuard(const DriverLockGuard&) = delete;
    DriverLockGuard& operator=(const DriverLockGuard&) = delete;

private:
    std::recursive_mutex* lock_;
};

bool ReadSuppressed();
void SetReadSuppressed(bool suppressed);
void SetPendingDefaults();
// Takes and clears the pending restore-defaults bit.
bool TakePendingDefaults();

// The system handle the host passed to init.
void SetSystemHandle(void* handle);
bool ConfigOnly();

// The key hash of the host program's full path (0 before the set-up).
uint32_t HostKey();
// The hash of a program path cut as the system's module name would be (at most 264 bytes).
uint32_t HostKeyOf(const char* programPath);

// The profile's Windows version, counted as 6.0 on older systems once the multimedia
// scheduling library loaded.
int WindowsMajor();
int WindowsMinor();
bool MmcssLoaded();
void SetMmcssLoaded(bool loaded);

// Once per process: the host key, the driver lock, the first device rescan. True when it ran now.
bool InitProcessState();
bool ProcessStateReady();
// At unload.
void DeleteDriverLock();
// When the tray ends: the lock goes and the next first reference repeats the set-up.
void ForgetProcessState();

}  // namespace dravik

#endif
