// The drivers the installer knows, the files it carries for them and the registry roots per pass.
#ifndef BRANNICK_DRIVER_TABLES_H
#define BRANNICK_DRIVER_TABLES_H

#include <cstdint>

namespace brannick {

struct DriverEntry {
    const char16_t* name;  // also the registered description
    const char16_t* clsid;
};

constexpr DriverEntry kDrivers[2] = {
    {u"TAVRIX v2", u"{232685C6-6548-49D8-846D-4141A3EF7560}"},
    {u"Dravik v1", u"{F613633D-6F16-4BF5-8830-B43A2D315C4C}"},
};

// Indexed by 2 * driver + bitness (0 the 32-bit file, 1 the 64-bit file).
struct DriverFile {
    const char16_t* resourceType;
    int32_t resourceId;  // -1: not carried
    const char16_t* fileName;
};

constexpr DriverFile kDriverFiles[4] = {
    {u"BIN_TAVRIX_32", 102, u"tavrix.dll"},
    {u"BIN_TAVRIX_64", 103, u"tavrix64.dll"},
    {u"BIN_DRAVIK_32", 104, u"Dravik.dll"},
    {u"BIN_DRAVIK_64", -1, u"Dravik64.dll"},
};

constexpr int kBitnessLabels[2] = {32, 64};

// Indexed by pass: the COM class root and the ASIO list under HKEY_LOCAL_MACHINE, and the
// class root under HKEY_CLASSES_ROOT.
struct RegistryRoots {
    const char16_t* classes;
    const char16_t* asioList;
    const char16_t* classesRoot;
};

constexpr RegistryRoots kRoots[2] = {
    {u"SOFTWARE\\Classes\\CLSID", u"SOFTWARE\\ASIO", u"CLSID"},
    {u"SOFTWARE\\Classes\\Wow6432Node\\CLSID", u"SOFTWARE\\Wow6432Node\\ASIO", u"Wow6432Node\\CLSID"},
};

}  // namespace brannick

#endif
