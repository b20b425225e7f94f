#include "midi/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
DebugTraceHook g_hook = nullptr;
void* g_hookUser = nullptr;
}  // namespace

void SetDebugTraceHook(DebugTraceHook hook, void* user) {
    g_hook = hook;
    g_hookUser = user;
}

void DebugTrace(const char* format, ...) {
    const char* target = std::getenv("NOTARIX_DEBUG");
    if (g_hook == nullptr && (target == nullptr || *target == 0)) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(length));
    text += "\r\n";
    if (g_hook != nullptr) {
        g_hook(text.c_str(), g_hookUser);
        return;
    }
    FILE* out = std::strcmp(target, "1") == 0 ? stderr : std::fopen(target, "a");
    if (out == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), out);
    if (out != stderr) std::fclose(out);
}
