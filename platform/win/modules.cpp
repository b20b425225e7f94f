/*
 * Implements the Windows module calls over dlopen, with a table that counts loads and runs each
 * library's DllMain. A handle is one of three things: the address of a pseudo module's
 * description, the address of a marker that stands for the program, or a dlopen handle listed in
 * the table. The first load of a library attaches it, and the last FreeLibrary or the end of the
 * process detaches it. One recursive lock guards the table and stays held while DllMain runs.
 */
#include "platform/win/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win/debug_output.h"
#include "platform/win/last_error.h"
#include "platform/win/pseudo_modules.h"
#include "platform/win/trace.h"
#include "platform/win/utf.h"

namespace win {
namespace {

// The table's record of one dlopen handle; it exists from the first load until the last free.
struct LoadedModule {
    void* library = nullptr;  // the dlopen handle, also the module handle
    std::string path;
    int loads = 0;            // LoadLibrary calls not yet freed
    DllMainProc entry = nullptr;
    // Set at the first load and cleared by Detach, so DLL_PROCESS_DETACH is sent at most once.
    bool attached = false;
};

struct ModuleTable {
    std::recursive_mutex lock;  // DllMain may load libraries itself
    std::map<void*, LoadedModule> byHandle;
    bool exitHandlerSet = false;
};

ModuleTable& Modules() {
    static ModuleTable& table = *new ModuleTable;  // the exit handler still needs it
    return table;
}

// Only its address is used, as a handle distinct from library handles; the value is not read.
int programMarker;  // the program's module handle points here

HMODULE ProgramHandle() { return reinterpret_cast<HMODULE>(&programMarker); }

const winplat::PseudoModule* AsPseudo(HMODULE module) {
    // Pseudo handles point at their static description; compare against every one by name lookup.
    for (const char* name : {"kernel32", "avrt", "dwmapi", "shell32"}) {
        const winplat::PseudoModule* pseudo = winplat::FindPseudoModule(name);
        if (reinterpret_cast<const void*>(pseudo) == reinterpret_cast<const void*>(module)) return pseudo;
    }
    return nullptr;
}

void TraceModule(const char* call, const std::string& path) {
    Json::Value event;
    event["call"] = call;
    event["path"] = path;
    winplat::TraceEvent("module", event);
}

void Detach(LoadedModule& module, bool processEnding) {
    if (!module.attached) return;
    // Cleared before DllMain is called, so a nested call cannot detach the library a second time.
    module.attached = false;
    TraceModule("detach", module.path);
    if (module.entry != nullptr) {
        // As on Windows, the last argument is non-null when the process is ending and null for
        // FreeLibrary.
        module.entry(reinterpret_cast<HINSTANCE>(module.library), DLL_PROCESS_DETACH,
                     processEnding ? reinterpret_cast<void*>(1) : nullptr);
    }
}

// Windows detaches every library still loaded when the process ends.
void DetachAllAtExit() {
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> hold(table.lock);
    // Libraries are told to detach but are neither closed nor removed from the table.
    for (auto& entry : table.byHandle) Detach(entry.second, true);
}

// Asks the loader for the path it really used, which matters for a bare name found by its search.
// The fallback serves when the loader gives no name.
std::string LibraryPath(void* library, const std::string& fallback) {
    struct link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && *map->l_name) {
        return map->l_name;
    }
    return fallback;
}

// Follows the Windows convention: the length without terminator on success, the buffer size when
// cut. With size 5, "/a/b.so" is stored as "/a/b" and 5 is returned.
DWORD CopyPath(const std::string& path, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// Null stands for the program itself. An empty result means the module is unknown, which both
// callers report as ERROR_MOD_NOT_FOUND.
std::string PathOf(HMODULE module) {
    if (module == nullptr || module == ProgramHandle()) {
        char path[4096];
        ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        // readlink adds no terminator, so the string is built from the returned length.
        return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    }
    if (const winplat::PseudoModule* pseudo = AsPseudo(module)) return winplat::PseudoModuleFileName(*pseudo);
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> hold(table.lock);
    auto found = table.byHandle.find(module);
    return found == table.byHandle.end() ? std::string() : found->second.path;
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only a name without a slash can mean a pseudo module; a name with one goes to dlopen even if
    // its last part matches.
    if (std::strchr(name, '/') == nullptr) {
        if (const winplat::PseudoModule* pseudo = winplat::FindPseudoModule(name)) {
            if (!winplat::PseudoModuleLoads(*pseudo)) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return nullptr;
            }
            return reinterpret_cast<HMODULE>(const_cast<winplat::PseudoModule*>(pseudo));
        }
    }
    std::string path = name;
    if (std::strchr(name, '/') != nullptr) {
        // If the path cannot be resolved, the given name goes on to dlopen, which then reports the
        // failure. The resolved text comes from malloc and must be freed.
        char* resolved = ::realpath(name, nullptr);
        if (resolved != nullptr) {
            path = resolved;
            std::free(resolved);
        }
    }
    ModuleTable& table = Modules();
    // Taken before dlopen, so another thread loading the same library waits until its first
    // DllMain call has finished.
    std::lock_guard<std::recursive_mutex> hold(table.lock);
    // RTLD_NOW makes unresolved functions fail here and not at their first call.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        winplat::ReportDebugLine("LoadLibrary " + path + ": " + (why != nullptr ? why : "failed"));
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // dlopen returns the same handle for a library already open, so a repeat load finds its
    // existing entry. Map references stay valid when DllMain adds further libraries.
    LoadedModule& module = table.byHandle[library];
    ++module.loads;
    // Later loads only raise the count; DllMain is not called again.
    if (module.loads > 1) return reinterpret_cast<HMODULE>(library);
    module.library = library;
    module.path = LibraryPath(library, path);
    // A library without DllMain leaves this null and counts as attached successfully.
    module.entry = reinterpret_cast<DllMainProc>(::dlsym(library, "DllMain"));
    module.attached = true;
    // The exit handler is registered once, at the first library load.
    if (!table.exitHandlerSet) {
        table.exitHandlerSet = true;
        std::atexit(DetachAllAtExit);
    }
    TraceModule("attach", module.path);
    if (module.entry != nullptr &&
        module.entry(reinterpret_cast<HINSTANCE>(library), DLL_PROCESS_ATTACH, nullptr) == FALSE) {
        // DllMain refused the load, so the entry goes without a detach call. The reference to it
        // is invalid from here on.
        table.byHandle.erase(library);
        ::dlclose(library);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(library);
}

HMODULE LoadLibraryW(const char16_t* name) {
    if (name == nullptr) return LoadLibraryA(nullptr);
    return LoadLibraryA(winplat::Utf8FromUtf16(name).c_str());
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Pseudo modules and the program are not counted, so freeing them succeeds and does nothing.
    if (AsPseudo(module) != nullptr || module == ProgramHandle()) return TRUE;
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> hold(table.lock);
    auto found = table.byHandle.find(module);
    if (found == table.byHandle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Copied out because the entry may be erased before the handle is closed.
    void* library = found->second.library;
    // Each load made one dlopen call, so each free makes one dlclose. After two loads, the first
    // free only lowers the count to 1 and closes once; the second also detaches. Detach must come
    // before dlclose, while the library's code is still mapped.
    if (--found->second.loads == 0) {
        Detach(found->second, false);
        table.byHandle.erase(found);
    }
    ::dlclose(library);
    return TRUE;
}

// The program's own handle has no lookup here, so it ends in ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FARPROC found = nullptr;
    if (const winplat::PseudoModule* pseudo = AsPseudo(module)) {
        found = winplat::PseudoModuleExport(*pseudo, name);
    } else if (module != ProgramHandle()) {
        ModuleTable& table = Modules();
        std::lock_guard<std::recursive_mutex> hold(table.lock);
        // Only handles in the table are passed to dlsym; others give ERROR_INVALID_HANDLE.
        if (table.byHandle.count(module) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        found = reinterpret_cast<FARPROC>(::dlsym(module, name));
    }
    if (found == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return found;
}

// Finds a module already present without raising its load count, so the result must not be paired
// with FreeLibrary.
HMODULE GetModuleHandleA(const char* name) {
    if (name == nullptr) return ProgramHandle();
    if (const winplat::PseudoModule* pseudo = winplat::FindPseudoModule(name)) {
        // A pseudo module that does not load falls through to the search of real libraries.
        if (winplat::PseudoModuleLoads(*pseudo)) return reinterpret_cast<HMODULE>(const_cast<winplat::PseudoModule*>(pseudo));
    }
    std::string wanted = name;
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> hold(table.lock);
    for (const auto& entry : table.byHandle) {
        const std::string& path = entry.second.path;
        std::string base = path.substr(path.find_last_of('/') + 1);
        // A file name matches in either case, a full path only exactly.
        if (strcasecmp(base.c_str(), wanted.c_str()) == 0 || path == wanted) return reinterpret_cast<HMODULE>(entry.first);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
    std::string path = PathOf(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyPath(path, buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, char16_t* buffer, DWORD size) {
    std::string path = PathOf(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Converted first, because size and result count UTF-16 units and not bytes of the path.
    std::u16string wide = winplat::Utf16FromUtf8(path);
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (wide.size() >= size) {
        std::memcpy(buffer, wide.data(), (size - 1) * sizeof(char16_t));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return static_cast<DWORD>(wide.size());
}

}  // namespace win

namespace winplat {

// Returns the loader's link map for the program or a library in the table, and null for other
// handles, pseudo modules among them.
const void* ModuleLinkMap(win::HMODULE module) {
    if (module == nullptr || module == win::ProgramHandle()) {
        void* program = ::dlopen(nullptr, RTLD_NOW);
        struct link_map* map = nullptr;
        if (program == nullptr) return nullptr;
        if (dlinfo(program, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
        ::dlclose(program);
        // Still valid after dlclose, since the program itself stays loaded.
        return map;
    }
    void* library = nullptr;
    {
        win::ModuleTable& table = win::Modules();
        std::lock_guard<std::recursive_mutex> hold(table.lock);
        if (table.byHandle.count(module) == 0) return nullptr;
        library = module;
    }
    struct link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

}  // namespace winplat
