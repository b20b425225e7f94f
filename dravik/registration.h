// The library's own registration: the COM class and its entry in the ASIO driver list.
#ifndef DRAVIK_REGISTRATION_H
#define DRAVIK_REGISTRATION_H

#include "platform/win/win_types.h"

namespace dravik {

constexpr char kRegisteredName[] = "Dravik v1";

// Writes the class key (default "Dravik v1"), its InprocServer32 key (the module's full path,
// "ThreadingModel" "Apartment") and "SOFTWARE\ASIO\Dravik v1". Failures are ignored: S_OK.
win::HRESULT RegisterServer(win::HMODULE module);
// Deletes the three keys; S_OK.
win::HRESULT UnregisterServer();

}  // namespace dravik

#endif
