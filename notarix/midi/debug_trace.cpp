// MIDI layer: debug output, silent unless NOTARIX_DEBUG names standard error or a file.
#include "midi/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/core/debug_sink.h"

namespace {

// Formats a trace line and hands it to the hook if one is set, else to the platform's debug sink.
// The hook and its user pointer change together under one mutex, so a trace never pairs one hook
// with another's pointer.
struct HookSlot {
    std::mutex mutex;
    DebugTraceHook hook = nullptr;
    void* user = nullptr;
};

HookSlot& Hook() {
    static HookSlot slot;
    return slot;
}

}  // namespace

void SetDebugTraceHook(DebugTraceHook hook, void* user) {
    HookSlot& slot = Hook();
    std::lock_guard<std::mutex> hold(slot.mutex);
    slot.hook = hook;
    slot.user = user;
}

void DebugTrace(const char* format, ...) {
    if (format == nullptr) return;
    HookSlot& slot = Hook();
    DebugTraceHook hook;
    void* user;
    {
        // The lock ends before the hook runs, so a hook may itself trace or set another hook
        // without deadlock.
        std::lock_guard<std::mutex> hold(slot.mutex);
        hook = slot.hook;
        user = slot.user;
    }
    if (hook == nullptr && !platform::DebugSinkEnabled()) return;

    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and the original serves the real
    // formatting.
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
    if (hook != nullptr) {
        hook(text.c_str(), user);
        return;
    }
    platform::WriteDebugText(text.data(), text.size());
}
