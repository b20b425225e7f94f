/*
 * Creates COM objects and keeps the libraries they come from loaded between calls.
 * CoCreateInstance tries the built-in classes, then passes the path found by ServerPath to
 * CreateFromServer, which loads each path once and asks the library's class factory for the
 * object. CoFreeUnusedLibraries later drops the libraries that report themselves unused. These
 * calls share one ComState and its lock, while the apartment depth belongs to each thread and has
 * no effect on creation.
 */
#include "platform/com/com.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/modules.h"
#include "platform/win/profile.h"
#include "platform/win/trace.h"
#include "platform/win/utf.h"
#include "platform/winreg/registry.h"

namespace win {
namespace {

struct ComState {
    // Recursive because it is held while factories and servers run, and these may call back into
    // COM on the same thread.
    std::recursive_mutex lock;
    std::vector<std::pair<CLSID, winplat::BuiltinClassFactory>> builtins;
    std::map<std::string, HMODULE> servers;  // by path; one load held by COM each
};

ComState& State() {
    // Allocated and not destroyed, so calls made while the process exits still find it.
    static ComState& state = *new ComState;
    return state;
}

thread_local int apartmentDepth = 0;

// The InprocServer32 path registered for the class, or empty.
std::string ServerPath(REFCLSID clsid) {
    bool wow64 = winplat::CurrentProfile().wow64 == winplat::Wow64::Yes;
    std::string key = std::string(wow64 ? "Wow6432Node\\CLSID\\" : "CLSID\\") + winplat::GuidText(clsid) +
                      "\\InprocServer32";
    HKEY server = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &server) != ERROR_SUCCESS) return {};
    DWORD type = 0, size = 0;
    std::string path;
    if (RegQueryValueExA(server, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        path.assign(size, '\0');
        if (RegQueryValueExA(server, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()), &size) ==
            ERROR_SUCCESS) {
            // The second read sets size again, so the string is cut to what was read. The loop
            // below then drops terminators: "/a.so" stored in 6 bytes becomes 5 characters.
            path.resize(size);
        } else {
            path.clear();
        }
    }
    RegCloseKey(server);
    while (!path.empty() && path.back() == '\0') path.pop_back();
    return path;
}

void TraceCreate(REFCLSID clsid, const std::string& path, HRESULT result) {
    Json::Value event;
    event["call"] = "CoCreateInstance";
    event["clsid"] = winplat::GuidText(clsid);
    event["path"] = path;
    event["result"] = result;
    winplat::TraceEvent("com", event);
}

// The lock is held from the lookup until the object exists. Otherwise CoFreeUnusedLibraries on
// another thread could unload the library before the new object counts as in use.
HRESULT CreateFromServer(REFCLSID clsid, IUnknown* outer, REFIID iid, void** object, const std::string& path) {
    ComState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    HMODULE module = nullptr;
    auto loaded = state.servers.find(path);
    if (loaded != state.servers.end()) {
        module = loaded->second;
    } else {
        module = LoadLibraryA(path.c_str());
        if (module == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        state.servers[path] = module;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(module, "DllGetClassObject"));
    if (getClassObject == nullptr) return CO_E_ERRORINDLL;
    IClassFactory* factory = nullptr;
    HRESULT result = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result)) return result;
    if (factory == nullptr) return E_NOINTERFACE;
    result = factory->CreateInstance(outer, iid, object);
    // The factory was needed only for this one call, so its reference is dropped whether or not
    // creation worked.
    factory->Release();
    return result;
}

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The old depth decides: 0 gives S_OK, anything above gives S_FALSE. The model is ignored.
HRESULT CoInitializeEx(void*, DWORD) { return apartmentDepth++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    // A surplus call is ignored; a negative depth would make a later first CoInitialize return
    // S_FALSE.
    if (apartmentDepth > 0) --apartmentDepth;
}

// A built-in class returns early, so it neither reads the registry nor leaves a trace event. For
// the rest, an empty path means not registered, and success and failure are both traced.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    {
        ComState& state = State();
        std::lock_guard<std::recursive_mutex> hold(state.lock);
        for (const auto& builtin : state.builtins) {
            if (builtin.first == clsid) {
                if (outer != nullptr) return CLASS_E_NOAGGREGATION;
                return builtin.second(iid, object);
            }
        }
    }
    std::string path = ServerPath(clsid);
    HRESULT result = path.empty() ? REGDB_E_CLASSNOTREG : CreateFromServer(clsid, outer, iid, object, path);
    TraceCreate(clsid, path, result);
    return result;
}

void CoFreeUnusedLibraries() {
    ComState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    // A server without DllCanUnloadNow cannot say it is unused, so it stays loaded.
    for (auto it = state.servers.begin(); it != state.servers.end();) {
        auto canUnload = reinterpret_cast<DllCanUnloadNowProc>(GetProcAddress(it->second, "DllCanUnloadNow"));
        if (canUnload != nullptr && canUnload() == S_OK) {
            FreeLibrary(it->second);
            it = state.servers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace win

namespace winplat {

// Registering an id again replaces its function, so the list holds an id at most once.
void RegisterBuiltinClass(const win::CLSID& clsid, BuiltinClassFactory create) {
    win::ComState& state = win::State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    for (auto& builtin : state.builtins) {
        if (builtin.first == clsid) {
            builtin.second = create;
            return;
        }
    }
    state.builtins.emplace_back(clsid, create);
}

}  // namespace winplat
