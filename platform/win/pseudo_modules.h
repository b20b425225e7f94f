// The built-in modules: their exports, and whether the profile lets them load.
#ifndef PLATFORM_WIN_PSEUDO_MODULES_H
#define PLATFORM_WIN_PSEUDO_MODULES_H

#include <string>

#include "platform/win/win_types.h"

namespace winplat {

struct PseudoModule;

// The built-in module of that name ("AVRT", "avrt.dll", ...), or null.
const PseudoModule* FindPseudoModule(const std::string& name);
bool PseudoModuleLoads(const PseudoModule& module);
win::FARPROC PseudoModuleExport(const PseudoModule& module, const std::string& name);
const char* PseudoModuleFileName(const PseudoModule& module);

}  // namespace winplat

namespace win {

// The multimedia class scheduling calls of "AVRT"; recorded and traced ("src": "avrt").
HANDLE AvSetMmThreadCharacteristicsA(const char* task, DWORD* taskIndex);
BOOL AvSetMmThreadPriority(HANDLE task, int32_t priority);
BOOL AvRevertMmThreadCharacteristics(HANDLE task);
BOOL AvQuerySystemResponsiveness(HANDLE task, DWORD* responsiveness);
// "DWMAPI" (Windows 6 and later in the profile).
HRESULT DwmEnableMMCSS(BOOL enable);

struct DLLVERSIONINFO {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
static_assert(sizeof(DLLVERSIONINFO) == 20, "DLLVERSIONINFO keeps its size");
// "shell32": its major version is the profile's "shell32".
HRESULT DllGetVersion(DLLVERSIONINFO* info);

}  // namespace win

#endif
