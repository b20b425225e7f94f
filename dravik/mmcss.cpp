/*
 * Resolves the multimedia scheduling calls at run time and keeps them in one table. Loading and
 * unloading exclude each other through a mutex, but Mmcss hands out the table without it. Readers
 * must therefore not overlap with either, and must not call a stored pointer after unloading.
 */
#include "dravik/mmcss.h"

#include <mutex>

#include "dravik/process_state.h"
#include "platform/win/modules.h"

namespace dravik {
namespace {

std::mutex loading;
MmcssFunctions functions;
win::HMODULE avrt = nullptr;
win::HMODULE dwmapi = nullptr;

template <typename Function>
Function Lookup(win::HMODULE module, const char* name) {
    return reinterpret_cast<Function>(win::GetProcAddress(module, name));
}

}  // namespace

void LoadMmcssFunctions() {
    std::lock_guard<std::mutex> hold(loading);
    if (avrt != nullptr) return;
    win::HMODULE library = win::LoadLibraryA("AVRT");
    if (library == nullptr) return;
    // Filled locally first, so an incomplete library leaves the shared table untouched and a later
    // call may try again.
    MmcssFunctions found;
    found.setCharacteristics = Lookup<decltype(found.setCharacteristics)>(library, "AvSetMmThreadCharacteristicsA");
    found.revertCharacteristics = Lookup<decltype(found.revertCharacteristics)>(library, "AvRevertMmThreadCharacteristics");
    found.setPriority = Lookup<decltype(found.setPriority)>(library, "AvSetMmThreadPriority");
    if (found.setCharacteristics == nullptr || found.revertCharacteristics == nullptr || found.setPriority == nullptr) {
        win::FreeLibrary(library);
        return;
    }
    avrt = library;
    dwmapi = win::LoadLibraryA("DWMAPI");
    // Optional: without it enableDwmMmcss stays null and the rest is still published.
    if (dwmapi != nullptr) found.enableDwmMmcss = Lookup<decltype(found.enableDwmMmcss)>(dwmapi, "DwmEnableMMCSS");
    functions = found;
    SetMmcssLoaded(true);
}

void UnloadMmcssFunctions() {
    std::lock_guard<std::mutex> hold(loading);
    if (dwmapi != nullptr) win::FreeLibrary(dwmapi);
    if (avrt != nullptr) win::FreeLibrary(avrt);
    dwmapi = avrt = nullptr;
    functions = MmcssFunctions{};
    SetMmcssLoaded(false);
}

const MmcssFunctions& Mmcss() { return functions; }

}  // namespace dravik
