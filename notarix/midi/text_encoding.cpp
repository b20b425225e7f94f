#include "midi/text_encoding.h"

#include <dlfcn.h>

int Utf16ToUtf8(const char16_t* src, int n, char* dest) {
    int out = 0;
    for (int i = 0; i < n; ++i) {
        unsigned c = src[i];
        if (c < 0x80) {
            dest[out++] = static_cast<char>(c);
        } else if (c < 0x800) {
            dest[out++] = static_cast<char>(0xC0 | (c >> 6));
            dest[out++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            dest[out++] = static_cast<char>(0xE0 | (c >> 12));
            dest[out++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            dest[out++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    dest[out] = 0;
    return out;
}

std::string Utf16ToUtf8String(const char16_t* src) {
    if (src == nullptr) return {};
    int n = 0;
    while (src[n]) ++n;
    std::string out(3 * static_cast<size_t>(n) + 1, '\0');
    out.resize(Utf16ToUtf8(src, n, &out[0]));
    return out;
}

namespace {
// An address with internal linkage, so dladdr names this library and never a PLT stub.
void ModuleAnchor() {}
}  // namespace

int GetModuleDirUtf8(std::string* dest) {
    if (dest == nullptr) return 0;
    Dl_info info{};
    dest->clear();
    if (dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) dest->assign(path, 0, slash);
    }
    return 1;
}
