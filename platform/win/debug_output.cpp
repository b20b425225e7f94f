/*
 * Forwards debug text to the platform debug sink as UTF-8 bytes with an explicit length. Narrow
 * text passes unchanged, wide text is converted first, and the simulator's own lines gain a
 * "winplat: " prefix and a newline.
 */
#include "platform/win/debug_output.h"

#include <cstring>

#include "platform/core/debug_sink.h"
#include "platform/win/utf.h"

namespace win {

void OutputDebugStringA(const char* text) {
    if (text == nullptr) return;
    platform::WriteDebugText(text, std::strlen(text));
}

void OutputDebugStringW(const char16_t* text) {
    if (text == nullptr) return;
    std::string utf8 = winplat::Utf8FromUtf16(text);
    platform::WriteDebugText(utf8.data(), utf8.size());
}

}  // namespace win

namespace winplat {

void ReportDebugLine(const std::string& line) {
    std::string text = "winplat: " + line + "\n";
    platform::WriteDebugText(text.data(), text.size());
}

}  // namespace winplat
