// The driver's registry values under HKCU\Software\ASIO\Ferrolin and its per-endpoint keys.
// A value that is missing or malformed gets its default written back.
#ifndef FERROLIN_SETTINGS_KEY_H
#define FERROLIN_SETTINGS_KEY_H

#include <cstdint>
#include <string>

#include "platform/winreg/registry.h"

namespace ferrolin {

constexpr char kDriverName[] = "Ferrolin";
constexpr size_t kMaxIdBytes = 256;  // a stored endpoint identifier, terminator included
constexpr size_t kMaxNameChars = 127;  // endpoint names and identifiers are cut to this
constexpr char16_t kNoSelection[] = u"No Selection";  // "Input" (or a dialog's output) without an endpoint

// Owns an open key; empty when it could not be opened or created.
class RegistryKey {
public:
    RegistryKey(win::HKEY root, const std::string& path, bool create);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    win::HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    win::HKEY key_ = nullptr;
};

// HKCU\Software\ASIO\Ferrolin, opened or created.
RegistryKey OpenSettingsKey();
// Its sub-key "Inputs" (capture) or "Outputs" (render) \ identifier ("0-??~0" when there is none).
RegistryKey OpenEndpointKey(int flow, const std::u16string& id);

// Used when it exists and is at most 4 bytes long; otherwise the default is written and used.
uint32_t ReadDword(win::HKEY key, const char* name, uint32_t fallback);
void WriteDword(win::HKEY key, const char* name, uint32_t value);
// REG_BINARY UTF-16 text of at most 256 bytes, read up to its terminator; otherwise the default
// is written and used.
std::u16string ReadIdText(win::HKEY key, const char* name, const std::u16string& fallback);
// (length + 1) × 2 bytes, the text cut at 127 characters so that it reads back.
void WriteIdText(win::HKEY key, const char* name, const std::u16string& text);

}  // namespace ferrolin

#endif
