// Per-user settings: 32-bit values under HKEY_CURRENT_USER, one key per host program and below it
// one per device, interface and pin; and the small text routines the driver uses.
#ifndef DRAVIK_SETTINGS_H
#define DRAVIK_SETTINGS_H

#include <cstddef>
#include <cstdint>

namespace dravik {

struct NodeHeader;
struct DeviceNode;
struct InterfaceNode;
struct PinNode;

constexpr char kSettingsRoot[] = "SOFTWARE\\TAVRIX v2 by Korrin";
constexpr char kDefaultsPart[] = "Defaults";

// Node flag masks: what a load keeps of the stored value, and what a save writes.
constexpr uint32_t kLoadFlagsMask = 0x8FD8FFFF;
constexpr uint32_t kSaveFlagsMask = 0x8FF7FFFF;

enum class SettingsAccess { Read, Write };

// The key path below the settings root for the node path (any trailing part may be null).
// hostPart is "Defaults" or the host key's digits.
void SettingsKeyPath(const char* hostPart, const DeviceNode* device, const InterfaceNode* iface,
                     const PinNode* pin, char* out, size_t size);

// Reads or writes one 32-bit value. Reads take "Defaults" first and let the host's own key
// override it; writes go to the host's key, or to "Defaults" for a configuration tool.
void AccessSettingsKey(const DeviceNode* device, const InterfaceNode* iface, const PinNode* pin,
                       const char* valueName, uint32_t* data, SettingsAccess access);

// Null: the global "Flags", "SampleRate", "WndPos". Otherwise the node's stored values.
void LoadNodeSettings(NodeHeader* node);
void SaveNodeSettings(NodeHeader* node);

uint32_t KeyHash(const char* text);
// 8 upper-case hexadecimal digits, most significant first, and a terminator.
void HexText(uint32_t value, char out[9]);
// A minus sign for negative values, the digits and a terminator; returns the terminator's place.
char* DecimalText(int32_t value, char* out);
// 16 bytes from pairs of hexadecimal digits in the braced GUID text layout; false when the text
// runs out first.
bool ParseGuidBytes(const char* text, uint8_t out[16]);
// Up to 8 hexadecimal digits; an empty text leaves colour unchanged.
void ColourFromText(const char* text, uint32_t* colour);

}  // namespace dravik

#endif
