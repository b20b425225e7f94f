/*
 * Serves the Windows resource calls from tables that modules register in memory.
 * RegisterModuleResources files each table under the link map of the module that holds it, and
 * Find matches that against the link map of the handle it is given. The resource handle is a
 * pointer to the registered entry itself, which LoadResource passes on and LockResource turns into
 * the data address. Nothing is copied, so entries and data must stay in place while handles are in
 * use. A mutex guards the list of tables.
 */
#include "platform/win/resources.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/modules.h"
#include "platform/win/utf.h"

namespace winplat {
namespace {

struct ModuleResources {
    const void* linkMap;
    const ResourceEntry* entries;
    size_t count;
};

struct ResourceTables {
    std::mutex lock;
    std::vector<ModuleResources> modules;
};

// Created on first use, so registration does not depend on the order of static constructors, and
// not destroyed at exit.
ResourceTables& Tables() {
    static ResourceTables& tables = *new ResourceTables;  // tables register before main
    return tables;
}

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Compares without regard to ASCII case, so "Data" equals "DATA". Both texts must end together:
// "WAVE" does not match "WAVES".
bool SameName(const char* ours, const char16_t* asked) {
    size_t i = 0;
    for (; ours[i] != 0 && asked[i] != 0; ++i) {
        if (Folded(static_cast<char16_t>(static_cast<unsigned char>(ours[i]))) != Folded(asked[i])) return false;
    }
    return ours[i] == 0 && asked[i] == 0;
}

// An integer type n matches the name "#n".
bool SameType(const char* ours, const char16_t* asked) {
    // A pointer that is really a small integer must not be read as text. Type 10 matches "#10" but
    // not "#010", since the digits are compared as a string.
    if (!win::IS_INTRESOURCE(asked)) return SameName(ours, asked);
    return ours[0] == '#' && std::to_string(reinterpret_cast<uintptr_t>(asked)) == ours + 1;
}

// Lies outside the range of a WORD, so it cannot collide with a language that a caller passes.
constexpr int32_t kAnyLanguage = -1;

// The entry of that type, id and language (kAnyLanguage: the neutral one, else the first);
// null with the last error set when there is none.
win::HRSRC Find(win::HMODULE module, const char16_t* type, const char16_t* name, int32_t language) {
    // Integer 0 looks the same as a null pointer and is refused too.
    if (name == nullptr || type == nullptr) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const void* map = ModuleLinkMap(module);
    if (map == nullptr) {
        win::SetLastError(win::ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    bool typeSeen = false;
    bool nameSeen = false;
    const ResourceEntry* first = nullptr;
    ResourceTables& tables = Tables();
    std::lock_guard<std::mutex> hold(tables.lock);
    for (const ModuleResources& table : tables.modules) {
        // A module may have registered several tables; all of them are searched, and the flags and
        // the fallback carry over from one to the next.
        if (table.linkMap != map) continue;
        for (size_t i = 0; i < table.count; ++i) {
            const ResourceEntry& entry = table.entries[i];
            if (!SameType(entry.type, type)) continue;
            typeSeen = true;
            // Entries have integer ids only, so a name given as text matches none of them.
            if (!win::IS_INTRESOURCE(name) || entry.id != reinterpret_cast<uintptr_t>(name)) continue;
            nameSeen = true;
            // With entries in 1033 and neutral, kAnyLanguage returns the neutral one even though
            // 1033 comes first. With only 1033 and 1031, in that order, it falls back to 1033
            // after the loops.
            bool exact = entry.language == language || (language == kAnyLanguage && entry.language == win::LANG_NEUTRAL);
            if (exact) return reinterpret_cast<win::HRSRC>(const_cast<ResourceEntry*>(&entry));
            if (first == nullptr) first = &entry;
        }
    }
    if (language == kAnyLanguage && first != nullptr) {
        return reinterpret_cast<win::HRSRC>(const_cast<ResourceEntry*>(first));
    }
    // Reports how far the search got. A specific language has no fallback: asking for 1031 when
    // only 1033 exists gives ERROR_RESOURCE_LANG_NOT_FOUND.
    win::SetLastError(nameSeen   ? win::ERROR_RESOURCE_LANG_NOT_FOUND
                      : typeSeen ? win::ERROR_RESOURCE_NAME_NOT_FOUND
                                 : win::ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// A caller's name or type: integer resources stay as they are, texts become UTF-16 in `held`.
const char16_t* Wide(const char* text, std::u16string& held) {
    // Null passes through so that Find can reject it with its own error. For converted text the
    // result points into held, which must outlive its use.
    if (text == nullptr || win::IS_INTRESOURCE(text)) return reinterpret_cast<const char16_t*>(text);
    held = Utf16FromUtf8(text);
    return held.c_str();
}

}  // namespace

// The anchor is any address inside the registering module; the dynamic linker finds the module
// from it. If that fails, the table is left out without an error. The entries pointer is stored as
// it is.
void RegisterModuleResources(const void* anchor, const ResourceEntry* entries, size_t count) {
    Dl_info info{};
    struct link_map* map = nullptr;
    if (dladdr1(anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr) return;
    ResourceTables& tables = Tables();
    std::lock_guard<std::mutex> hold(tables.lock);
    tables.modules.push_back({map, entries, count});
}

}  // namespace winplat

namespace win {

HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type) {
    return winplat::Find(module, type, name, winplat::kAnyLanguage);
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
    // Two buffers, because both converted texts must stay alive during the one call.
    std::u16string wideName, wideType;
    return FindResourceW(module, winplat::Wide(name, wideName), winplat::Wide(type, wideType));
}

HRSRC FindResourceExW(HMODULE module, const char16_t* type, const char16_t* name, WORD language) {
    // Neutral means no preference here, so it takes the fallback search instead of demanding an
    // entry marked neutral.
    return winplat::Find(module, type, name, language == LANG_NEUTRAL ? winplat::kAnyLanguage : language);
}

HRSRC FindResourceExA(HMODULE module, const char* type, const char* name, WORD language) {
    std::u16string wideName, wideType;
    return FindResourceExW(module, winplat::Wide(type, wideType), winplat::Wide(name, wideName), language);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* entry = reinterpret_cast<winplat::ResourceEntry*>(resource);
    // A null begin means the entry has no data at all; an empty resource with a valid begin still
    // loads.
    if (entry->begin == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return entry;
}

void* LockResource(HGLOBAL data) {
    if (data == nullptr) return nullptr;
    const auto* entry = static_cast<const winplat::ResourceEntry*>(data);
    // An empty resource gives null, so callers should check the pointer as well as the size.
    if (entry->end <= entry->begin) return nullptr;
    return const_cast<unsigned char*>(entry->begin);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto* entry = reinterpret_cast<const winplat::ResourceEntry*>(resource);
    return static_cast<DWORD>(entry->end - entry->begin);
}

}  // namespace win
