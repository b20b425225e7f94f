/*
 * Builds the console's system label from the Windows version record and a bitness suffix.
 * GetOsIndex yields a position in the name table, with 0 for a failed query or an unlisted
 * version.
 */
#include "brannick/os_label.h"

#include "platform/win/win.h"

namespace brannick {
namespace {

// GetOsIndex returns literal positions in this table, so the order must stay.
constexpr const char* kOsNames[15] = {"Unknown",       "Win95",           "Win98",         "WinME",
                                      "WinNT4",        "Win2000",         "WinXP",         "WinServer2003",
                                      "WinServer2003R2", "WinServerHome", "WinServer2008", "Vista",
                                      "WinServer2008R2", "Win7",          "Win8"};

}  // namespace

int GetOsIndex() {
    win::OSVERSIONINFOEXW info{};
    // Windows reads this size to tell which record layout the caller passed, so it is set before
    // the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (!win::GetVersionExW(&info)) return 0;
    const bool workstation = info.wProductType == win::VER_NT_WORKSTATION;
    const win::DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    if (major == 4 && minor == 0) return 1;
    if (major == 4 && minor == 10) return 2;
    if (major == 4 && minor == 90) return 3;
    if (major == 5 && minor == 0) return 5;
    if (major == 5 && minor == 1) return 6;
    if (major == 5 && minor == 2) {
        // Version 5.2 covers several systems: R2 is tested first, then Home Server, and a
        // workstation shares index 6 with 5.1.
        if (win::GetSystemMetrics(win::SM_SERVERR2) != 0) return 8;
        if (info.wSuiteMask & win::VER_SUITE_WH_SERVER) return 9;
        return workstation ? 6 : 7;
    }
    if (major == 6 && minor == 0) return workstation ? 11 : 10;
    if (major == 6 && minor == 1) return workstation ? 13 : 12;
    if (major == 6 && minor == 2) return 14;
    return 0;
}

bool IsWow64() {
    using IsWow64Proc = win::BOOL (*)(win::HANDLE, win::BOOL*);
    win::HMODULE kernel = win::GetModuleHandleA("kernel32");
    if (kernel == nullptr) return false;
    // Looked up at run time, since a direct import would keep the program from starting where the
    // function does not exist.
    auto isWow64Process = reinterpret_cast<IsWow64Proc>(win::GetProcAddress(kernel, "IsWow64Process"));
    win::BOOL wow64 = win::FALSE;
    return isWow64Process != nullptr && isWow64Process(win::GetCurrentProcess(), &wow64) && wow64;
}

std::string GetOsBitnessName(bool wow64) {
    return std::string(kOsNames[GetOsIndex()]) + (wow64 ? "_64bit" : "_32bit");
}

}  // namespace brannick
