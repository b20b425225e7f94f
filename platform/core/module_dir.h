// The folder of the loaded module that holds an address.
#ifndef PLATFORM_CORE_MODULE_DIR_H
#define PLATFORM_CORE_MODULE_DIR_H

#include <string>

namespace platform {

// The module's path cut at its last '/'; empty when the address lies in no module.
// Pass an address with internal linkage: a public one may resolve to another copy.
std::string ModuleDirOf(const void* address);

}  // namespace platform

#endif
