// regsvr [-u] FILE: runs the library's DllRegisterServer (or, with -u, DllUnregisterServer).
// Exit 0 when it returns S_OK, else 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/com.h"
#include "platform/win/last_error.h"
#include "platform/win/modules.h"

// Loads one library, looks up a single entry point by name, calls it once and unloads the library
// again. Two arguments count as valid only if the first is -u, and the last may not start with a
// dash, so a lone -u gives the usage text. A failed load or lookup ends with 1 before anything is
// called.
int main(int argc, char** argv) {
    bool unregister = argc == 3 && std::strcmp(argv[1], "-u") == 0;
    if (argc != 2 + (unregister ? 1 : 0) || argv[argc - 1][0] == '-') {
        std::fprintf(stderr, "usage: regsvr [-u] FILE\n");
        return 1;
    }
    std::string file = argv[argc - 1];
    if (file.find('/') == std::string::npos) file = "./" + file;  // a path, not a library search
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    win::HMODULE module = win::LoadLibraryA(file.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "regsvr: cannot load %s (%u)\n", file.c_str(), win::GetLastError());
        return 1;
    }
    auto entry = reinterpret_cast<win::DllRegisterServerProc>(win::GetProcAddress(module, entryName));
    if (entry == nullptr) {
        std::fprintf(stderr, "regsvr: %s has no %s\n", file.c_str(), entryName);
        win::FreeLibrary(module);
        return 1;
    }
    // The entry point's code lives in the module, so it has to return before FreeLibrary; the
    // result is a copy and outlives the unload.
    win::HRESULT result = entry();
    win::FreeLibrary(module);
    std::printf("%s: 0x%08x\n", entryName, static_cast<unsigned>(result));
    return result == win::S_OK ? 0 : 1;
}
