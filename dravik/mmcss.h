// The multimedia class scheduling calls, looked up at run time and optional.
#ifndef DRAVIK_MMCSS_H
#define DRAVIK_MMCSS_H

#include "platform/win/win_types.h"

namespace dravik {

struct MmcssFunctions {
    win::HANDLE (*setCharacteristics)(const char* task, win::DWORD* taskIndex) = nullptr;
    win::BOOL (*revertCharacteristics)(win::HANDLE task) = nullptr;
    win::BOOL (*setPriority)(win::HANDLE task, int32_t priority) = nullptr;
    win::HRESULT (*enableDwmMmcss)(win::BOOL enable) = nullptr;
};

// Loads "AVRT" (all three calls or nothing) and the optional "DWMAPI" call, once.
void LoadMmcssFunctions();
void UnloadMmcssFunctions();
const MmcssFunctions& Mmcss();

}  // namespace dravik

#endif
