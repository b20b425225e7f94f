// The field tables of the driver's configuration interface, by name.
#ifndef TOOLS_DRAVIK_CONFIG_CONFIG_FIELDS_H
#define TOOLS_DRAVIK_CONFIG_CONFIG_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravikconfig {

enum class Level { Device, Interface, Pin };

enum class FieldKind {
    Number,
    Flags,  // "0x%08X"
    Key,    // 8 hex digits
    Text,   // the address of a text
    Path,   // the address of an interface detail record: the path from byte 4
};

struct FieldInfo {
    const char* name;
    FieldKind kind;
};

// The fields of a level in index order.
const FieldInfo* Fields(Level level, size_t* count);
// The index of a field given by name or by number; false when there is none.
bool FieldIndex(Level level, const std::string& text, uint32_t* index);

}  // namespace dravikconfig

#endif
