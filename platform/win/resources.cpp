#include "platform/win/resources.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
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

ResourceTables& Tables() {
    static ResourceTables& tables = *new ResourceTables;  // tables register before main
    return tables;
}

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameType(const char* ours, const char16_t* asked) {
    size_t i = 0;
    for (; ours[i] != 0 && asked[i] != 0; ++i) {
        if (Folded(static_cast<char16_t>(static_cast<unsigned char>(ours[i]))) != Folded(asked[i])) return false;
    }
    return ours[i] == 0 && asked[i] == 0;
}

}  // namespace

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
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const void* map = winplat::ModuleLinkMap(module);
    if (map == nullptr || IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    bool typeSeen = false;
    winplat::ResourceTables& tables = winplat::Tables();
    std::lock_guard<std::mutex> hold(tables.lock);
    for (const winplat::ModuleResources& table : tables.modules) {
        if (table.linkMap != map) continue;
        for (size_t i = 0; i < table.count; ++i) {
            const winplat::ResourceEntry& entry = table.entries[i];
            if (!winplat::SameType(entry.type, type)) continue;
            typeSeen = true;
            if (IS_INTRESOURCE(name) && entry.id == reinterpret_cast<uintptr_t>(name)) {
                return reinterpret_cast<HRSRC>(const_cast<winplat::ResourceEntry*>(&entry));
            }
        }
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
    std::u16string wideName, wideType;
    const char16_t* nameArg = reinterpret_cast<const char16_t*>(name);
    const char16_t* typeArg = reinterpret_cast<const char16_t*>(type);
    if (name != nullptr && !IS_INTRESOURCE(name)) {
        wideName = winplat::Utf16FromUtf8(name);
        nameArg = wideName.c_str();
    }
    if (type != nullptr && !IS_INTRESOURCE(type)) {
        wideType = winplat::Utf16FromUtf8(type);
        typeArg = wideType.c_str();
    }
    return FindResourceW(module, nameArg, typeArg);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<unsigned char*>(reinterpret_cast<const winplat::ResourceEntry*>(resource)->begin);
}

void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto* entry = reinterpret_cast<const winplat::ResourceEntry*>(resource);
    return static_cast<DWORD>(entry->end - entry->begin);
}

}  // namespace win
