// The exported entry points of libdravik.so.
#include "dravik/com_server.h"
#include "dravik/registration.h"
#include "platform/win/modules.h"

using namespace win;

extern "C" {

// Forwards the loader's and COM's calls to the module and registration code. Process attach hands
// over the module handle and detach undoes that; thread notifications are ignored, and the result
// is TRUE for each reason.
BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) dravik::AttachModule(module);
    else if (reason == DLL_PROCESS_DETACH) dravik::DetachModule();
    return TRUE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return dravik::GetClassObject(clsid, iid, object);
}

HRESULT DllCanUnloadNow() { return dravik::CanUnloadNow(); }

HRESULT DllRegisterServer() { return dravik::RegisterServer(dravik::ThisModule()); }

HRESULT DllUnregisterServer() { return dravik::UnregisterServer(); }

}  // extern "C"
