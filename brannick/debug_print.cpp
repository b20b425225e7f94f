/*
 * Formats a message into a fixed buffer and passes it on as one line.
 */
#include "brannick/debug_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/win/debug_output.h"

namespace brannick {

void DebugPrint(const char* format, ...) {
    char buffer[10240];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the full length needed, so 10240 or more means the text was cut.
    std::string line = length < 0 || static_cast<size_t>(length) >= sizeof buffer ? "Too long print." : buffer;
    line += "\r\n";
    win::OutputDebugStringA(line.c_str());
}

}  // namespace brannick
