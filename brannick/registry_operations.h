// The installer's registry reads, writes and removals (under HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT). Failing calls leave their code in the thread's last error.
#ifndef BRANNICK_REGISTRY_OPERATIONS_H
#define BRANNICK_REGISTRY_OPERATIONS_H

#include <string>
#include <utility>
#include <vector>

#include "platform/winreg/registry.h"

namespace brannick {

constexpr size_t kRegistryTextUnits = 1024;  // the read buffer, terminator included

// A value read into a buffer of kRegistryTextUnits units; false when the key or value is missing.
bool ReadRegistryText(win::HKEY root, const std::u16string& subKey, const std::u16string& name, std::u16string* text);
// The default value of <class root of pass>\<clsid>\InprocServer32 in HKLM, or empty.
std::u16string ReadInprocServerPath(int pass, int driver);
// Creates the key and sets REG_SZ values without their terminators; false when the key
// cannot be created.
bool CreateKeyWithTexts(win::HKEY root, const std::u16string& subKey,
                        const std::vector<std::pair<std::u16string, std::u16string>>& texts);
// The key and all below it; the result of deleting the key itself.
win::LONG DeleteRegistryTree(win::HKEY root, const std::u16string& subKey);

}  // namespace brannick

#endif
