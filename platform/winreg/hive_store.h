// A hive's file in <root>/registry/, shared by processes: each change rewrites the file under an
// exclusive flock; a reader re-reads it when another process replaced it.
#ifndef PLATFORM_WINREG_HIVE_STORE_H
#define PLATFORM_WINREG_HIVE_STORE_H

#include <functional>
#include <string>

#include "platform/winreg/key_tree.h"

namespace winplat {

enum class HiveAccess { Read, Write };

// Runs work on the current state of the hive ("HKLM" or "HKCU") under the current root.
// For Write, a true result from work means the tree changed and is written out.
// Returns false when the hive file could not be written (the change is then undone).
bool WithHive(const std::string& hive, HiveAccess access, const std::function<bool(KeyNode&)>& work);

// fsync of the hive's file and folder.
bool FlushHive(const std::string& hive);

// "<root>/registry/<hive>.hive"
std::string HiveFilePath(const std::string& hive);

}  // namespace winplat

#endif
