// What the simulated Windows reports about itself, from the profile (platform/win/profile.h).
#ifndef PLATFORM_WIN_OS_VERSION_H
#define PLATFORM_WIN_OS_VERSION_H

#include <cstddef>

#include "platform/win/win_types.h"

namespace win {

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];
};

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW keeps its size");
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "OSVERSIONINFOEXW keeps its size");
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA keeps its size");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA keeps its size");
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280, "suite mask after the service pack");

constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr WORD VER_SUITE_WH_SERVER = 0x8000;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr int32_t SM_SERVERR2 = 89;
constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;
constexpr UINT SPI_GETANIMATION = 0x0048;
constexpr UINT SPI_SETANIMATION = 0x0049;

struct ANIMATIONINFO {
    UINT cbSize;
    int32_t iMinAnimate;
};
static_assert(sizeof(ANIMATIONINFO) == 8, "ANIMATIONINFO keeps its size");

// The record size field picks the short or extended form; FALSE for any other size.
BOOL GetVersionExW(OSVERSIONINFOW* info);
BOOL GetVersionExW(OSVERSIONINFOEXW* info);
BOOL GetVersionExA(OSVERSIONINFOA* info);
BOOL GetVersionExA(OSVERSIONINFOEXA* info);

int32_t GetSystemMetrics(int32_t index);
HANDLE GetCurrentProcess();
// Present only when the profile's "wow64" is not null (look it up in "kernel32" first).
BOOL IsWow64Process(HANDLE process, BOOL* isWow64);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
WORD GetUserDefaultUILanguage();
// Answers SPI_GETCLIENTAREAANIMATION (into a BOOL) from the profile's "animation", and
// SPI_GETANIMATION / SPI_SETANIMATION (an ANIMATIONINFO) from it until the process sets it.
BOOL SystemParametersInfoA(UINT action, UINT parameter, void* data, UINT update);
BOOL SystemParametersInfoW(UINT action, UINT parameter, void* data, UINT update);
BOOL IsUserAnAdmin();

}  // namespace win

#endif
