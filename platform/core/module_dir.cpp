/*
 * Asks the dynamic linker which module holds an address and cuts the file name off its path; a
 * path without a slash gives an empty string.
 */
#include "platform/core/module_dir.h"

#include <dlfcn.h>

namespace platform {

std::string ModuleDirOf(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
}

}  // namespace platform
