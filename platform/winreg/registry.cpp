/*
 * Implements the Win32 registry calls on hives held as KeyNode trees. A typical call turns its
 * handle into an OpenKey with Resolve, checks access, runs a callback on the key through OnKey and
 * returns through Finish; creating a key uses WithHive directly. The A forms convert text around
 * the same helpers. Open handles sit in one locked table and hold a path, not a node, so the key
 * is looked up again on later calls. A handle from an open or create call lives until RegCloseKey.
 */
#include "platform/winreg/registry.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/profile.h"
#include "platform/win/utf.h"
#include "platform/winreg/hive_store.h"
#include "platform/winreg/key_tree.h"

namespace win {

// These values are compared, not dereferenced. Resolve maps the first three to a hive and path;
// HKEY_USERS has no branch there and gives ERROR_INVALID_HANDLE.
HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000});
HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});
HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});
HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t{0x80000003});

namespace {

using winplat::FoldRegistryName;
using winplat::HiveAccess;
using winplat::KeyNode;
using winplat::RegistryValue;

// Returned when WithHive or FlushHive gives false and no other error was set.
constexpr LONG kRegistryIoFailed = 1016;
constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE | 0x00040000 | 0x00080000;

// What a handle stands for. As it keeps a path and no KeyNode pointer, deleting a key leaves
// nothing dangling, and a key made again at that path answers to the old handle.
struct OpenKey {
    std::string hive;
    std::vector<std::u16string> path;
    REGSAM access = 0;
    bool predefined = false;  // a root, whose path may be missing until something is made below it
};

// lock guards the set and the lifetime of the OpenKey objects in it.
struct KeyTable {
    std::mutex lock;
    std::set<OpenKey*> open;
};

KeyTable& Keys() {
    // Allocated once and not destroyed, so calls made while other statics are torn down still find
    // the table.
    static KeyTable& table = *new KeyTable;
    return table;
}

LONG Finish(LONG result) {
    // Success leaves the thread's last error as it was.
    if (result != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(result));
    return result;
}

// HKEY_CLASSES_ROOT falls under this too, since Resolve places it in HKLM.
bool WritesDenied(const std::string& hive) { return hive == "HKLM" && !winplat::CurrentProfile().admin; }

// The hive, path and access a handle stands for.
LONG Resolve(HKEY key, OpenKey* target) {
    if (key == HKEY_CLASSES_ROOT) {
        *target = {"HKLM", {u"SOFTWARE", u"Classes"}, KEY_ALL_ACCESS, true};
    } else if (key == HKEY_CURRENT_USER) {
        *target = {"HKCU", {}, KEY_ALL_ACCESS, true};
    } else if (key == HKEY_LOCAL_MACHINE) {
        *target = {"HKLM", {}, KEY_ALL_ACCESS, true};
    } else {
        KeyTable& table = Keys();
        // Held through the copy below, so RegCloseKey on another thread can't free the OpenKey
        // halfway. The pointer is looked up in the set before it is read, as a closed handle
        // points at freed memory.
        std::lock_guard<std::mutex> hold(table.lock);
        auto* open = reinterpret_cast<OpenKey*>(key);
        if (table.open.count(open) == 0) return ERROR_INVALID_HANDLE;
        *target = *open;
    }
    return ERROR_SUCCESS;
}

bool UsableKeyName(const std::u16string& name) {
    // The limit is per component, not per path: 255 characters pass, 256 fail.
    if (name.size() > winplat::kMaxRegistryNameLength) return false;
    for (char16_t c : name) {
        if (c < 0x20) return false;
    }
    return true;
}

// Extends the path in place. Null, empty or all-backslash text adds nothing and succeeds, leaving
// the handle's own key as the target. On a bad component the earlier ones are already added, so
// callers drop the target on error.
LONG AppendSubKey(OpenKey* target, const char16_t* subKey) {
    if (subKey == nullptr) return ERROR_SUCCESS;
    for (std::u16string& part : winplat::SplitRegistryPath(subKey)) {
        if (!UsableKeyName(part)) return ERROR_INVALID_PARAMETER;
        target->path.push_back(std::move(part));
    }
    return ERROR_SUCCESS;
}

// The new object's address is the handle. predefined is cleared, so a key that vanishes later
// gives ERROR_KEY_DELETED even if it was reached from a root.
HKEY NewHandle(const OpenKey& target) {
    auto* open = new OpenKey(target);
    open->predefined = false;
    KeyTable& table = Keys();
    std::lock_guard<std::mutex> hold(table.lock);
    table.open.insert(open);
    return reinterpret_cast<HKEY>(open);
}

// Runs work on the key a handle names; ERROR_KEY_DELETED when it is gone.
LONG OnKey(const OpenKey& target, HiveAccess access, const std::function<LONG(KeyNode&, bool*)>& work) {
    LONG result = ERROR_SUCCESS;
    bool written = winplat::WithHive(target.hive, access, [&](KeyNode& root) {
        KeyNode* node = root.Find(target.path);
        if (node == nullptr) {
            // A root such as HKEY_CLASSES_ROOT may not have been made yet, which differs from
            // having been deleted.
            result = target.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            return false;
        }
        bool changed = false;
        result = work(*node, &changed);
        return changed;
    });
    // An error set by the callback stands; only an apparent success is turned into a failure.
    if (!written && result == ERROR_SUCCESS) result = kRegistryIoFailed;
    return result;
}

std::u16string NameOf(const char16_t* name) { return name == nullptr ? std::u16string() : std::u16string(name); }

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies bytes out by the query rules.
LONG CopyOut(const std::string& bytes, BYTE* data, DWORD* size) {
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    if (size == nullptr) return ERROR_SUCCESS;
    // Saved before *size is overwritten with the needed size. An 8-byte value and a 4-byte buffer
    // give *size 8 and ERROR_MORE_DATA with data untouched; null data is a size query and
    // succeeds.
    DWORD room = *size;
    *size = static_cast<DWORD>(bytes.size());
    if (data == nullptr) return ERROR_SUCCESS;
    if (room < bytes.size()) return ERROR_MORE_DATA;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

// Copies a name out with its terminator; *length in characters.
template <typename Char>
LONG CopyName(const std::basic_string<Char>& name, Char* buffer, DWORD* length) {
    if (buffer == nullptr || length == nullptr) return ERROR_INVALID_PARAMETER;
    // Equality fails too, because the terminator needs room: a 4-character name needs *length of
    // at least 5 and comes back with 4. On ERROR_MORE_DATA *length is unchanged, so it doesn't
    // tell the needed size.
    if (*length <= name.size()) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(Char));
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

LONG OpenKeyImpl(HKEY key, const char16_t* subKey, REGSAM access, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status == ERROR_SUCCESS) status = AppendSubKey(&target, subKey);
    if (status != ERROR_SUCCESS) return status;
    // Replaces the requested mask by what the profile permits, so without admin an HKLM key opens
    // with KEY_READ instead of failing.
    if (access & MAXIMUM_ALLOWED) access = WritesDenied(target.hive) ? KEY_READ : KEY_ALL_ACCESS;
    if ((access & kWriteAccess) && WritesDenied(target.hive)) return ERROR_ACCESS_DENIED;
    status = OnKey(target, HiveAccess::Read, [](KeyNode&, bool*) { return ERROR_SUCCESS; });
    // OnKey reports a missing path below an ordinary handle as deleted. When a sub-key was named,
    // that becomes not found; otherwise the handle's own key is gone and the error stays.
    if (status == ERROR_KEY_DELETED && subKey != nullptr && *subKey != 0) status = ERROR_FILE_NOT_FOUND;
    if (status != ERROR_SUCCESS) return status;
    target.access = access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    *result = NewHandle(target);
    return ERROR_SUCCESS;
}

// Opens or makes the key inside one WithHive call. OnKey won't do here, as it fails when the key
// it is given doesn't exist.
LONG CreateKeyImpl(HKEY key, const char16_t* subKey, REGSAM access, HKEY* result, DWORD* disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey parent;
    LONG status = Resolve(key, &parent);
    if (status != ERROR_SUCCESS) return status;
    OpenKey target = parent;
    status = AppendSubKey(&target, subKey);
    if (status != ERROR_SUCCESS) return status;
    bool denied = WritesDenied(target.hive);
    // A request for read rights or MAXIMUM_ALLOWED goes on even when denied, as the key may exist
    // and just be opened.
    if ((access & kWriteAccess) && denied) return ERROR_ACCESS_DENIED;
    bool created = false;
    status = ERROR_SUCCESS;
    bool written = winplat::WithHive(target.hive, HiveAccess::Write, [&](KeyNode& root) {
        // Tested first, so an existing key opens without KEY_CREATE_SUB_KEY on the parent handle.
        if (root.Find(target.path) != nullptr) return false;
        // Without this check FindOrMake would bring back a deleted parent through a stale handle.
        // Roots are exempt, as their path may not have been made yet.
        if (!parent.predefined && root.Find(parent.path) == nullptr) {
            status = ERROR_KEY_DELETED;
            return false;
        }
        if (denied) {
            status = ERROR_ACCESS_DENIED;
            return false;
        }
        if (!(parent.access & KEY_CREATE_SUB_KEY)) {
            status = ERROR_ACCESS_DENIED;
            return false;
        }
        // Makes the levels in between as well: A\B\C below an empty key adds three keys, and the
        // first key below HKEY_CLASSES_ROOT may also add SOFTWARE and Classes.
        root.FindOrMake(target.path);
        created = true;
        return true;
    });
    if (!written && status == ERROR_SUCCESS) status = kRegistryIoFailed;
    if (status != ERROR_SUCCESS) return status;
    if (access & MAXIMUM_ALLOWED) access = denied ? KEY_READ : KEY_ALL_ACCESS;
    target.access = access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(target);
    return ERROR_SUCCESS;
}

// bytes arrive in stored form, so the size limit counts UTF-16 text: 600,000 ASCII characters from
// the A form are 1,200,000 bytes, above the 1,048,576 allowed.
LONG SetValueImpl(HKEY key, const std::u16string& name, DWORD type, std::string bytes) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return status;
    if (name.size() > winplat::kMaxRegistryNameLength || bytes.size() > winplat::kMaxRegistryValueBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    if (WritesDenied(target.hive) || !(target.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return OnKey(target, HiveAccess::Write, [&](KeyNode& node, bool* changed) {
        // Finds or adds the entry. The name is written again too, so its spelling follows the
        // latest write, while a key keeps its first.
        RegistryValue& value = node.values[FoldRegistryName(name)];
        value.name = name;
        value.type = type;
        value.bytes = std::move(bytes);
        *changed = true;
        return ERROR_SUCCESS;
    });
}

// The stored value, or an error.
LONG ReadValue(HKEY key, const std::u16string& name, RegistryValue* value) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return status;
    if (!(target.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return OnKey(target, HiveAccess::Read, [&](KeyNode& node, bool*) {
        auto found = node.values.find(FoldRegistryName(name));
        if (found == node.values.end()) return ERROR_FILE_NOT_FOUND;
        *value = found->second;
        return ERROR_SUCCESS;
    });
}

// The index is a position in folded-name order at the time of the call. Adding or deleting keys
// can shift it: once index 0 is deleted, the former index 1 is the new 0.
LONG SubKeyName(HKEY key, DWORD index, std::u16string* name) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return status;
    if (!(target.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    return OnKey(target, HiveAccess::Read, [&](KeyNode& node, bool*) {
        if (index >= node.children.size()) return ERROR_NO_MORE_ITEMS;
        auto it = node.children.begin();
        std::advance(it, index);
        *name = it->second->name;
        return ERROR_SUCCESS;
    });
}

// Positional like SubKeyName; the default value, if set, has the empty name and so comes at index
// 0.
LONG ValueAt(HKEY key, DWORD index, RegistryValue* value) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return status;
    if (!(target.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return OnKey(target, HiveAccess::Read, [&](KeyNode& node, bool*) {
        if (index >= node.values.size()) return ERROR_NO_MORE_ITEMS;
        auto it = node.values.begin();
        std::advance(it, index);
        *value = it->second;
        return ERROR_SUCCESS;
    });
}

// Removes the sub-key (with all below it when `tree`) of the handle's key.
LONG DeleteKeyImpl(HKEY key, const char16_t* subKey, bool tree) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return status;
    target.predefined = false;  // deleting below a missing root finds nothing
    OpenKey victim = target;
    status = AppendSubKey(&victim, subKey);
    if (status != ERROR_SUCCESS) return status;
    bool wholeKey = victim.path.size() > target.path.size();
    if (!tree && !wholeKey) return ERROR_INVALID_PARAMETER;
    if (WritesDenied(target.hive)) return ERROR_ACCESS_DENIED;
    return OnKey(target, HiveAccess::Write, [&](KeyNode& node, bool* changed) {
        // The key itself stays, so its handle keeps working; handles to keys below it get
        // ERROR_KEY_DELETED.
        if (!wholeKey) {
            *changed = !node.children.empty() || !node.values.empty();
            node.children.clear();
            node.values.clear();
            return ERROR_SUCCESS;
        }
        // The components between the handle's key and the victim's parent. For a handle at
        // {Software} and subKey A\B the victim is {Software, A, B}, so below is {A} and the last
        // part B. For subKey A, below is empty and Find returns node itself.
        std::vector<std::u16string> below(victim.path.begin() + static_cast<long>(target.path.size()),
                                          victim.path.end() - 1);
        KeyNode* parent = node.Find(below);
        KeyNode* doomed = parent == nullptr ? nullptr : parent->Child(victim.path.back());
        if (doomed == nullptr) return ERROR_FILE_NOT_FOUND;
        if (!tree && !doomed->children.empty()) return ERROR_ACCESS_DENIED;
        // Frees the whole subtree through its unique_ptr, so doomed must not be used after this.
        parent->children.erase(FoldRegistryName(victim.path.back()));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

std::u16string Wide(const char* text) { return winplat::Utf16FromUtf8(text); }

// The result points into storage, which the caller must keep alive and unchanged while using it.
// Null stays null.
const char16_t* WideOrNull(const char* text, std::u16string& storage) {
    if (text == nullptr) return nullptr;
    storage = Wide(text);
    return storage.c_str();
}

// A stored value in the A form: string types as UTF-8.
std::string NarrowBytes(const RegistryValue& value) {
    if (!IsTextType(value.type)) return value.bytes;
    return winplat::Utf8FromUtf16(winplat::UnitsFromLeBytes(value.bytes));
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD, REGSAM access, HKEY* result) {
    return Finish(OpenKeyImpl(key, subKey, access, result));
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
    std::u16string storage;
    return Finish(OpenKeyImpl(key, WideOrNull(subKey, storage), access, result));
}

LONG RegOpenKeyW(HKEY key, const char16_t* subKey, HKEY* result) {
    return Finish(OpenKeyImpl(key, subKey, MAXIMUM_ALLOWED, result));
}

LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result) {
    std::u16string storage;
    return Finish(OpenKeyImpl(key, WideOrNull(subKey, storage), MAXIMUM_ALLOWED, result));
}

LONG RegCreateKeyExW(HKEY key, const char16_t* subKey, DWORD, char16_t*, DWORD, REGSAM access, void*, HKEY* result,
                     DWORD* disposition) {
    return Finish(CreateKeyImpl(key, subKey, access, result, disposition));
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, void*, HKEY* result,
                     DWORD* disposition) {
    std::u16string storage;
    return Finish(CreateKeyImpl(key, WideOrNull(subKey, storage), access, result, disposition));
}

LONG RegCreateKeyW(HKEY key, const char16_t* subKey, HKEY* result) {
    return Finish(CreateKeyImpl(key, subKey, MAXIMUM_ALLOWED, result, nullptr));
}

LONG RegCreateKeyA(HKEY key, const char* subKey, HKEY* result) {
    std::u16string storage;
    return Finish(CreateKeyImpl(key, WideOrNull(subKey, storage), MAXIMUM_ALLOWED, result, nullptr));
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS) {
        return ERROR_SUCCESS;
    }
    KeyTable& table = Keys();
    std::lock_guard<std::mutex> hold(table.lock);
    auto* open = reinterpret_cast<OpenKey*>(key);
    // Erasing under the lock decides who deletes: if two threads close one handle, the second
    // finds nothing and leaves the memory alone.
    if (table.open.erase(open) == 0) return Finish(ERROR_INVALID_HANDLE);
    delete open;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    // Null data is accepted only with size 0, which stores an empty value.
    if (data == nullptr && size != 0) return Finish(ERROR_INVALID_PARAMETER);
    std::string bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    return Finish(SetValueImpl(key, NameOf(name), type, std::move(bytes)));
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (data == nullptr && size != 0) return Finish(ERROR_INVALID_PARAMETER);
    std::string bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    // Stored as UTF-16LE so that both forms can read it; abc grows from 3 bytes to 6.
    if (IsTextType(type)) bytes = winplat::LeBytesFromUnits(winplat::Utf16FromUtf8(bytes));
    return Finish(SetValueImpl(key, Wide(name), type, std::move(bytes)));
}

LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    RegistryValue value;
    LONG status = ReadValue(key, NameOf(name), &value);
    if (status != ERROR_SUCCESS) return Finish(status);
    // Set before CopyOut, so the caller learns the type even when the buffer is too small.
    if (type != nullptr) *type = value.type;
    return Finish(CopyOut(value.bytes, data, size));
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    RegistryValue value;
    LONG status = ReadValue(key, Wide(name), &value);
    if (status != ERROR_SUCCESS) return Finish(status);
    if (type != nullptr) *type = value.type;
    // *size counts bytes of the UTF-8 form for text types, so it can differ from what the W form
    // reports.
    return Finish(CopyOut(NarrowBytes(value), data, size));
}

LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD*, char16_t*, DWORD* classLength,
                   void*) {
    std::u16string found;
    LONG status = SubKeyName(key, index, &found);
    if (status != ERROR_SUCCESS) return Finish(status);
    if (classLength != nullptr) *classLength = 0;
    return Finish(CopyName(found, name, nameLength));
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD*, char*, DWORD* classLength, void*) {
    std::u16string found;
    LONG status = SubKeyName(key, index, &found);
    if (status != ERROR_SUCCESS) return Finish(status);
    if (classLength != nullptr) *classLength = 0;
    // The length counts UTF-8 bytes: the one-character name é needs 2 and the terminator.
    return Finish(CopyName(winplat::Utf8FromUtf16(found), name, nameLength));
}

LONG RegEnumKeyW(HKEY key, DWORD index, char16_t* name, DWORD nameLength) {
    // nameLength is this function's own copy, so the caller doesn't get the found length and
    // relies on the terminator.
    return RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD nameLength) {
    return RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                   DWORD* size) {
    RegistryValue value;
    LONG status = ValueAt(key, index, &value);
    if (status != ERROR_SUCCESS) return Finish(status);
    // The name goes first: if its buffer is too small, type, data and *size stay untouched. If
    // only the data doesn't fit, *nameLength already holds the actual length, so a retry must
    // reset it to the buffer size.
    status = CopyName(value.name, name, nameLength);
    if (status != ERROR_SUCCESS) return Finish(status);
    if (type != nullptr) *type = value.type;
    return Finish(CopyOut(value.bytes, data, size));
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                   DWORD* size) {
    RegistryValue value;
    LONG status = ValueAt(key, index, &value);
    if (status != ERROR_SUCCESS) return Finish(status);
    status = CopyName(winplat::Utf8FromUtf16(value.name), name, nameLength);
    if (status != ERROR_SUCCESS) return Finish(status);
    if (type != nullptr) *type = value.type;
    return Finish(CopyOut(NarrowBytes(value), data, size));
}

LONG RegQueryInfoKeyW(HKEY key, char16_t*, DWORD* classLength, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                      DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                      DWORD* securityDescriptor, void*) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return Finish(status);
    status = OnKey(target, HiveAccess::Read, [&](KeyNode& node, bool*) {
        // Name lengths are in UTF-16 units without terminators, so a buffer for the W enumeration
        // calls needs one more; largest is in stored bytes.
        DWORD longestKey = 0, longestName = 0, largest = 0;
        for (const auto& child : node.children) longestKey = std::max<DWORD>(longestKey, child.second->name.size());
        for (const auto& value : node.values) {
            longestName = std::max<DWORD>(longestName, value.second.name.size());
            largest = std::max<DWORD>(largest, value.second.bytes.size());
        }
        if (subKeys != nullptr) *subKeys = static_cast<DWORD>(node.children.size());
        if (maxSubKeyLength != nullptr) *maxSubKeyLength = longestKey;
        if (values != nullptr) *values = static_cast<DWORD>(node.values.size());
        if (maxValueNameLength != nullptr) *maxValueNameLength = longestName;
        if (maxValueLength != nullptr) *maxValueLength = largest;
        return ERROR_SUCCESS;
    });
    // Set even when OnKey failed, while the counts above are then left as they were.
    if (classLength != nullptr) *classLength = 0;
    if (maxClassLength != nullptr) *maxClassLength = 0;
    if (securityDescriptor != nullptr) *securityDescriptor = 0;
    return Finish(status);
}

LONG RegDeleteKeyW(HKEY key, const char16_t* subKey) {
    // A sub-key of backslashes alone passes here but is refused in DeleteKeyImpl, as it adds no
    // component.
    if (subKey == nullptr || *subKey == 0) return Finish(ERROR_INVALID_PARAMETER);
    return Finish(DeleteKeyImpl(key, subKey, false));
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
    std::u16string storage;
    return RegDeleteKeyW(key, WideOrNull(subKey, storage));
}

LONG RegDeleteTreeW(HKEY key, const char16_t* subKey) { return Finish(DeleteKeyImpl(key, subKey, true)); }

LONG RegDeleteTreeA(HKEY key, const char* subKey) {
    std::u16string storage;
    return RegDeleteTreeW(key, WideOrNull(subKey, storage));
}

LONG RegDeleteValueW(HKEY key, const char16_t* name) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return Finish(status);
    if (WritesDenied(target.hive) || !(target.access & KEY_SET_VALUE)) return Finish(ERROR_ACCESS_DENIED);
    // A null name becomes the empty one, which is the default value.
    std::u16string folded = FoldRegistryName(NameOf(name));
    return Finish(OnKey(target, HiveAccess::Write, [&](KeyNode& node, bool* changed) {
        *changed = node.values.erase(folded) > 0;
        return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }));
}

LONG RegDeleteValueA(HKEY key, const char* name) {
    std::u16string wide = Wide(name);
    return RegDeleteValueW(key, wide.c_str());
}

LONG RegFlushKey(HKEY key) {
    OpenKey target;
    LONG status = Resolve(key, &target);
    if (status != ERROR_SUCCESS) return Finish(status);
    // Flushes the whole hive; whether this key still exists isn't checked.
    return Finish(winplat::FlushHive(target.hive) ? ERROR_SUCCESS : kRegistryIoFailed);
}

}  // namespace win
