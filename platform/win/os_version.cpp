/*
 * Answers the Windows calls that ask about version, locale, animation, administrator rights and
 * WOW64, taking the answers from a fresh copy of the current profile, so an edited profile shows
 * in the next call. The A and W version calls share one template, which tells the short record
 * from the extended one by its size field. The animation setting is the one piece of state kept
 * here: once the process sets it, it hides the profile's value from SPI_GETANIMATION.
 */
#include "platform/win/os_version.h"

#include <atomic>
#include <cstring>

#include "platform/win/last_error.h"
#include "platform/win/profile.h"

namespace win {
namespace {

// Gives one fixed build per version, for example 7601 for 6.1. A pair outside the table, such as
// 10.0, gets 0, and the version calls still succeed with it.
DWORD BuildNumber(DWORD major, DWORD minor) {
    struct Release {
        DWORD major, minor, build;
    };
    static constexpr Release kReleases[] = {{5, 0, 2195}, {5, 1, 2600}, {5, 2, 3790},
                                            {6, 0, 6002}, {6, 1, 7601}, {6, 2, 9200}};
    for (const Release& release : kReleases) {
        if (release.major == major && release.minor == minor) return release.build;
    }
    return 0;
}

template <typename Info>
void FillBase(Info* info, const winplat::Profile& profile) {
    info->dwMajorVersion = profile.major;
    info->dwMinorVersion = profile.minor;
    info->dwBuildNumber = BuildNumber(profile.major, profile.minor);
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // sizeof counts bytes, so this clears 128 bytes in the A records and 256 in the W ones.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
}

template <typename Info>
void FillExtended(Info* info, const winplat::Profile& profile) {
    info->wServicePackMajor = 0;
    info->wServicePackMinor = 0;
    info->wSuiteMask = static_cast<WORD>(profile.suiteMask);
    info->wProductType = static_cast<BYTE>(profile.productType);
    info->wReserved = 0;
}

template <typename Short, typename Extended>
BOOL FillVersion(Short* info) {
    if (info == nullptr) return FALSE;
    winplat::Profile profile = winplat::CurrentProfile();
    // The caller must set the size first, and it must be true: 284 in a W record makes this write
    // the extended fields too, past the 276 bytes of the short form.
    if (info->dwOSVersionInfoSize == sizeof(Extended)) {
        auto* extended = reinterpret_cast<Extended*>(info);
        FillBase(extended, profile);
        FillExtended(extended, profile);
        return TRUE;
    }
    if (info->dwOSVersionInfoSize == sizeof(Short)) {
        FillBase(info, profile);
        return TRUE;
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

// The minimise/restore animation as this process last set it; -1: the profile's.
std::atomic<int> animationSetting{-1};

bool AnimationOn() {
    int set = animationSetting.load();
    return set < 0 ? winplat::CurrentProfile().animation : set != 0;
}

BOOL AnswerParameter(UINT action, UINT parameter, void* data) {
    if (action == SPI_GETANIMATION || action == SPI_SETANIMATION) {
        auto* info = static_cast<ANIMATIONINFO*>(data);
        // Both the parameter and cbSize must be 8, the record's size, before iMinAnimate is read
        // or written.
        if (info == nullptr || parameter != sizeof(ANIMATIONINFO) || info->cbSize != sizeof(ANIMATIONINFO)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (action == SPI_GETANIMATION) info->iMinAnimate = AnimationOn() ? 1 : 0;
        else animationSetting = info->iMinAnimate != 0 ? 1 : 0;
        return TRUE;
    }
    // This query goes straight to the profile, so an earlier SPI_SETANIMATION does not change its
    // answer.
    if (action != SPI_GETCLIENTAREAANIMATION || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<BOOL*>(data) = winplat::CurrentProfile().animation ? TRUE : FALSE;
    return TRUE;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) { return FillVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(info); }

// The cast changes only the static type; the size field still decides which fields are filled.
BOOL GetVersionExW(OSVERSIONINFOEXW* info) { return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info)); }

BOOL GetVersionExA(OSVERSIONINFOA* info) { return FillVersion<OSVERSIONINFOA, OSVERSIONINFOEXA>(info); }

BOOL GetVersionExA(OSVERSIONINFOEXA* info) { return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info)); }

int32_t GetSystemMetrics(int32_t index) { return index == SM_SERVERR2 ? winplat::CurrentProfile().serverR2 : 0; }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(~uintptr_t{0}); }

BOOL IsWow64Process(HANDLE, BOOL* isWow64) {
    winplat::Wow64 wow64 = winplat::CurrentProfile().wow64;
    // Absent is tested first, so ERROR_PROC_NOT_FOUND wins even when the pointer is null as well.
    if (wow64 == winplat::Wow64::Absent || isWow64 == nullptr) {
        SetLastError(wow64 == winplat::Wow64::Absent ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *isWow64 = wow64 == winplat::Wow64::Yes ? TRUE : FALSE;
    return TRUE;
}

LCID GetUserDefaultLCID() { return winplat::CurrentProfile().lcid; }

LCID GetSystemDefaultLCID() { return winplat::CurrentProfile().lcid; }

// The language is the low 16 bits of a locale id: 0x10409 gives 0x0409, which is 1033.
WORD GetUserDefaultUILanguage() { return static_cast<WORD>(winplat::CurrentProfile().lcid & 0xFFFF); }

BOOL SystemParametersInfoA(UINT action, UINT parameter, void* data, UINT) {
    return AnswerParameter(action, parameter, data);
}

BOOL SystemParametersInfoW(UINT action, UINT parameter, void* data, UINT) {
    return AnswerParameter(action, parameter, data);
}

BOOL IsUserAnAdmin() { return winplat::CurrentProfile().admin ? TRUE : FALSE; }

}  // namespace win
