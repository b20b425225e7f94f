// The installed ASIO drivers: HKLM\SOFTWARE\ASIO\<name> with "CLSID" and "Description", and the
// class's InprocServer32 path (the Wow6432Node views when the profile's "wow64" is true).
#ifndef PLATFORM_ASIO_ASIO_DRIVERS_H
#define PLATFORM_ASIO_ASIO_DRIVERS_H

#include <string>
#include <vector>

#include "platform/asio/asio.h"

namespace winplat {

struct AsioDriverEntry {
    std::string name;         // the key name
    std::string clsidText;    // as registered
    win::CLSID clsid{};       // zero when clsidText does not parse
    bool clsidValid = false;
    std::string description;
    std::string path;         // empty when the class is not registered
};

std::vector<AsioDriverEntry> ListAsioDrivers();

enum class AsioOpenResult { Opened, Missing, NotLoadable };

// Creates the named driver (name compared without case); the caller releases it.
AsioOpenResult OpenAsioDriver(const std::string& name, IASIO** driver, win::HRESULT* result);

}  // namespace winplat

#endif
