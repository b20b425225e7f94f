// The in-process server: the static class factory, the one interface lookup that serves the
// factory, the driver object and the configuration object, and the library's attach and detach.
#ifndef DRAVIK_COM_SERVER_H
#define DRAVIK_COM_SERVER_H

#include <atomic>

#include "platform/com/com.h"

namespace dravik {

constexpr char kClassIdText[] = "{F613633D-6F16-4BF5-8830-B43A2D315C4C}";
constexpr char kConfigInterfaceText[] = "{98FAFBDC-8417-4604-AD1C-55EE84E61F2B}";

const win::GUID& DriverClassId();
const win::GUID& ConfigInterfaceId();

// Hands out the object the interface table names for iid, its count raised; the first hand-out
// of the driver object also runs the one-time set-up. E_NOINTERFACE and null when not found.
win::HRESULT LookupInterface(win::REFIID iid, void** object);

win::HRESULT GetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object);
// S_OK when nothing is in use, else the OR of the counts.
win::HRESULT CanUnloadNow();

// Lowers a static object's count, never below 0; returns the new count.
win::ULONG LowerCount(std::atomic<win::ULONG>& count);

void AttachModule(win::HMODULE module);
void DetachModule();
win::HMODULE ThisModule();

}  // namespace dravik

#endif
