/*
 * Finds and makes keys in the in-memory tree of a hive, and cuts paths into the components the
 * tree is walked by. Lookups fold the name first, so children stays indexed by folded name while a
 * node keeps the spelling it was made with.
 */
#include "platform/winreg/key_tree.h"

namespace winplat {

std::u16string FoldRegistryName(const std::u16string& name) {
    std::u16string folded = name;
    for (char16_t& c : folded) {
        // Only a to z change, so é and É stay different names.
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
}

KeyNode* KeyNode::Child(const std::u16string& childName) const {
    auto found = children.find(FoldRegistryName(childName));
    return found == children.end() ? nullptr : found->second.get();
}

KeyNode* KeyNode::ChildOrNew(const std::u16string& childName) {
    std::unique_ptr<KeyNode>& slot = children[FoldRegistryName(childName)];
    if (!slot) {
        slot = std::make_unique<KeyNode>();
        slot->name = childName;
    }
    return slot.get();
}

KeyNode* KeyNode::Find(const std::vector<std::u16string>& path) const {
    // An empty path gives back this node itself.
    const KeyNode* node = this;
    for (const std::u16string& part : path) {
        node = node->Child(part);
        if (node == nullptr) return nullptr;
    }
    return const_cast<KeyNode*>(node);
}

KeyNode* KeyNode::FindOrMake(const std::vector<std::u16string>& path) {
    KeyNode* node = this;
    for (const std::u16string& part : path) node = node->ChildOrNew(part);
    return node;
}

std::vector<std::u16string> SplitRegistryPath(const std::u16string& path) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    // For A\B, of size 3, the pieces are 0 to 1 and 2 to 3; start then becomes 4 and ends the
    // loop.
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace winplat
