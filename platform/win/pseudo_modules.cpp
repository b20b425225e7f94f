/*
 * Implements the built-in modules as constant tables that pair export names with functions, along
 * with the avrt, dwmapi and shell32 functions they offer. A name is first resolved to a table
 * entry, then PseudoModuleLoads asks the profile whether it may load, and PseudoModuleExport looks
 * up a function in it. Finding a module does not check the profile, so callers have to ask
 * separately. The avrt and dwmapi calls do no scheduling work; they validate arguments and mostly
 * just write trace events.
 */
#include "platform/win/pseudo_modules.h"

#include <atomic>
#include <cstring>

#include "platform/win/last_error.h"
#include "platform/win/os_version.h"
#include "platform/win/profile.h"
#include "platform/win/sync_objects.h"
#include "platform/win/trace.h"

namespace winplat {

struct Export {
    const char* name;
    win::FARPROC function;
};

// One built-in module. The name is in lower case without ".dll", the form that FindPseudoModule
// compares against; loads decides from the profile whether the module exists on the simulated
// system.
struct PseudoModule {
    const char* name;
    const char* fileName;
    bool (*loads)(const Profile&);
    const Export* exports;
    size_t exportCount;
};

namespace {

// Erases the signature so that different functions fit one table; a caller must cast the pointer
// back to the exact type before calling it.
template <typename Function>
win::FARPROC AsProc(Function function) {
    return reinterpret_cast<win::FARPROC>(function);
}

bool Always(const Profile&) { return true; }
bool WithAvrt(const Profile& profile) { return profile.avrt; }
bool WindowsSixOrLater(const Profile& profile) { return profile.major >= 6; }

const Export kKernel32[] = {
    {"IsWow64Process", AsProc(&win::IsWow64Process)},
    {"GetCurrentProcess", AsProc(&win::GetCurrentProcess)},
    {"GetSystemDefaultLCID", AsProc(&win::GetSystemDefaultLCID)},
    {"GetUserDefaultLCID", AsProc(&win::GetUserDefaultLCID)},
};
const Export kAvrt[] = {
    {"AvSetMmThreadCharacteristicsA", AsProc(&win::AvSetMmThreadCharacteristicsA)},
    {"AvSetMmThreadPriority", AsProc(&win::AvSetMmThreadPriority)},
    {"AvRevertMmThreadCharacteristics", AsProc(&win::AvRevertMmThreadCharacteristics)},
    {"AvQuerySystemResponsiveness", AsProc(&win::AvQuerySystemResponsiveness)},
};
const Export kDwmapi[] = {{"DwmEnableMMCSS", AsProc(&win::DwmEnableMMCSS)}};
const Export kShell32[] = {
    {"DllGetVersion", AsProc(&win::DllGetVersion)},
    {"IsUserAnAdmin", AsProc(&win::IsUserAnAdmin)},
};

// kernel32 has to stay first, because PseudoModuleExport recognises it by the address of element
// 0.
const PseudoModule kModules[] = {
    {"kernel32", "kernel32.dll", Always, kKernel32, sizeof kKernel32 / sizeof kKernel32[0]},
    {"avrt", "avrt.dll", WithAvrt, kAvrt, sizeof kAvrt / sizeof kAvrt[0]},
    {"dwmapi", "dwmapi.dll", WindowsSixOrLater, kDwmapi, sizeof kDwmapi / sizeof kDwmapi[0]},
    {"shell32", "shell32.dll", Always, kShell32, sizeof kShell32 / sizeof kShell32[0]},
};

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Adds the fields common to the avrt events. The event is taken by value, so the caller's copy
// stays unchanged.
void TraceAvrt(const char* call, Json::Value event) {
    event["call"] = call;
    event["threadId"] = win::GetCurrentThreadId();
    TraceEvent("avrt", std::move(event));
}

// Source of task handles: the first is 0xA7000, the next 0xA7004. The atomic step keeps handles
// given to different threads distinct.
std::atomic<uintptr_t> nextTask{0xA7000};

}  // namespace

const PseudoModule* FindPseudoModule(const std::string& name) {
    std::string wanted = Lower(name);
    // "AVRT.DLL" becomes "avrt" and matches. A bare ".dll" is not shortened, and a directory in
    // front of the name prevents a match.
    if (wanted.size() > 4 && wanted.compare(wanted.size() - 4, 4, ".dll") == 0) wanted.resize(wanted.size() - 4);
    for (const PseudoModule& module : kModules) {
        if (wanted == module.name) return &module;
    }
    return nullptr;
}

bool PseudoModuleLoads(const PseudoModule& module) { return module.loads(CurrentProfile()); }

win::FARPROC PseudoModuleExport(const PseudoModule& module, const std::string& name) {
    // On a system without WOW64 the lookup itself must fail, since programs test for the function
    // this way before calling it. The profile is read at each lookup.
    if (&module == &kModules[0] && name == "IsWow64Process" && CurrentProfile().wow64 == Wow64::Absent) {
        return nullptr;
    }
    for (size_t i = 0; i < module.exportCount; ++i) {
        // Unlike module names, export names are compared with case.
        if (name == module.exports[i].name) return module.exports[i].function;
    }
    return nullptr;
}

const char* PseudoModuleFileName(const PseudoModule& module) { return module.fileName; }

}  // namespace winplat

namespace win {

HANDLE AvSetMmThreadCharacteristicsA(const char* task, DWORD* taskIndex) {
    if (task == nullptr || taskIndex == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = reinterpret_cast<HANDLE>(winplat::nextTask.fetch_add(4));
    // Zero asks for a new task group and comes back as 1; another value is kept, so a thread can
    // join an existing group.
    if (*taskIndex == 0) *taskIndex = 1;
    Json::Value event;
    event["task"] = task;
    event["taskIndex"] = *taskIndex;
    winplat::TraceAvrt("AvSetMmThreadCharacteristicsA", event);
    return handle;
}

BOOL AvSetMmThreadPriority(HANDLE task, int32_t priority) {
    if (task == nullptr) return FALSE;
    Json::Value event;
    event["priority"] = priority;
    winplat::TraceAvrt("AvSetMmThreadPriority", event);
    return TRUE;
}

BOOL AvRevertMmThreadCharacteristics(HANDLE task) {
    if (task == nullptr) return FALSE;
    // An explicit empty object, as this call has no fields of its own to add.
    winplat::TraceAvrt("AvRevertMmThreadCharacteristics", Json::Value(Json::objectValue));
    return TRUE;
}

BOOL AvQuerySystemResponsiveness(HANDLE task, DWORD* responsiveness) {
    if (task == nullptr || responsiveness == nullptr) return FALSE;
    *responsiveness = 20;
    return TRUE;
}

HRESULT DwmEnableMMCSS(BOOL enable) {
    Json::Value event;
    event["call"] = "DwmEnableMMCSS";
    event["enable"] = enable != FALSE;
    winplat::TraceEvent("dwmapi", event);
    return S_OK;
}

HRESULT DllGetVersion(DLLVERSIONINFO* info) {
    // A larger cbSize is accepted, and only the fields of the 20-byte record are written.
    if (info == nullptr || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
    info->dwMajorVersion = winplat::CurrentProfile().shell32;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 0;
    info->dwPlatformID = 2;
    return S_OK;
}

}  // namespace win
