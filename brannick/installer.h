// Installing and removing a driver: its file beside the program and its registry keys.
// Both return the result text for the console (UTF-8).
#ifndef BRANNICK_INSTALLER_H
#define BRANNICK_INSTALLER_H

#include <cstdint>
#include <string>

namespace brannick {

struct InstallerContext {
    std::u16string programFolder;  // drivers go into <programFolder>/<driver name>
    bool wow64 = false;            // two passes: the plain roots, then the Wow6432Node ones
};

std::string InstallDriver(const InstallerContext& context, uint32_t driver, bool force);
std::string UninstallDriver(const InstallerContext& context, uint32_t driver);

}  // namespace brannick

#endif
