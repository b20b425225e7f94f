// A hive in memory: keys with case-insensitive, case-keeping names, and their values.
#ifndef PLATFORM_WINREG_KEY_TREE_H
#define PLATFORM_WINREG_KEY_TREE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace winplat {

constexpr size_t kMaxRegistryNameLength = 255;     // characters of a key or value name
constexpr size_t kMaxRegistryValueBytes = 1 << 20;  // bytes of one value

// The form names compare in: ASCII letters folded to upper case.
std::u16string FoldRegistryName(const std::u16string& name);

struct RegistryValue {
    std::u16string name;  // empty: the default value
    uint32_t type = 0;
    std::string bytes;

    bool operator==(const RegistryValue& other) const {
        return name == other.name && type == other.type && bytes == other.bytes;
    }
};

struct KeyNode {
    std::u16string name;
    std::map<std::u16string, std::unique_ptr<KeyNode>> children;  // by folded name
    std::map<std::u16string, RegistryValue> values;              // by folded name; "" first

    KeyNode* Child(const std::u16string& name) const;
    // The child, made when missing.
    KeyNode* ChildOrNew(const std::u16string& name);
    // The key at the path below this one, or null.
    KeyNode* Find(const std::vector<std::u16string>& path) const;
    // The key at the path, making missing keys (parents first).
    KeyNode* FindOrMake(const std::vector<std::u16string>& path);
};

// A path's components: split on '\', empty components dropped.
std::vector<std::u16string> SplitRegistryPath(const std::u16string& path);

}  // namespace winplat

#endif
