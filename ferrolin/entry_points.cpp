// The library's exported entry points.
#include "ferrolin/com_server.h"
#include "ferrolin/registration.h"
#include "platform/win/modules.h"

using namespace win;

extern "C" {

// Thread attach and detach are ignored. TRUE is returned for every reason; on process attach,
// FALSE would make the loader reject the library.
BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) ferrolin::ServerAttach(module);
    else if (reason == DLL_PROCESS_DETACH) ferrolin::ServerDetach();
    return TRUE;
}

// The result code goes back to COM exactly as the server function gives it.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return ferrolin::ServerGetClassObject(clsid, iid, object);
}

HRESULT DllCanUnloadNow() { return ferrolin::ServerCanUnloadNow(); }

HRESULT DllRegisterServer() { return ferrolin::RegisterServer(); }

HRESULT DllUnregisterServer() { return ferrolin::UnregisterServer(); }

}  // extern "C"
