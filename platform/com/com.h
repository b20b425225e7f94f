// COM in-process servers: classes are found under HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32
// (the Wow6432Node view when the profile's "wow64" is true), loaded with LoadLibrary and kept
// until CoFreeUnusedLibraries finds them unused. Built-in classes are looked up first.
#ifndef PLATFORM_COM_COM_H
#define PLATFORM_COM_COM_H

#include "platform/win/guid.h"
#include "platform/win/win_types.h"

namespace win {

// Interfaces are classes of pure virtual functions only: their tables hold exactly these slots.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

// The entry points an in-process server exports.
using DllGetClassObjectProc = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowProc = HRESULT (*)();
using DllRegisterServerProc = HRESULT (*)();

// S_OK the first time on a thread, S_FALSE after.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();

// REGDB_E_CLASSNOTREG when no class is registered, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)
// when its library does not load, CO_E_ERRORINDLL when it lacks DllGetClassObject.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
void CoFreeUnusedLibraries();

}  // namespace win

namespace winplat {

using BuiltinClassFactory = win::HRESULT (*)(win::REFIID iid, void** object);

// Makes CoCreateInstance of clsid create through `create` before any registry lookup.
void RegisterBuiltinClass(const win::CLSID& clsid, BuiltinClassFactory create);

}  // namespace winplat

#endif
