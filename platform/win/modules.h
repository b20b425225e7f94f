// Loading libraries by name or path. A shared library is opened with dlopen (RTLD_LOCAL) and its
// exported DllMain gets the attach once per load and the detach when it is freed or at process
// exit. "kernel32", "AVRT", "DWMAPI" and "shell32" are built in and follow the profile.
#ifndef PLATFORM_WIN_MODULES_H
#define PLATFORM_WIN_MODULES_H

#include "platform/win/win_types.h"

namespace win {

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr LONG ERROR_DLL_INIT_FAILED = 1114;

// The entry a library exports as "DllMain".
using DllMainProc = BOOL (*)(HINSTANCE module, DWORD reason, void* reserved);

HMODULE LoadLibraryA(const char* name);
HMODULE LoadLibraryW(const char16_t* name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
// Null: the program itself.
HMODULE GetModuleHandleA(const char* name);
// The module's full path (the program's for null); cut to fit like Windows does.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, char16_t* buffer, DWORD size);

}  // namespace win

namespace winplat {

// The dynamic linker's record (struct link_map) of the program (null module) or of a loaded
// library; null for built-in modules and unknown handles.
const void* ModuleLinkMap(win::HMODULE module);

}  // namespace winplat

#endif
