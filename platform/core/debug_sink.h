// Where debug text goes: nowhere unless NOTARIX_DEBUG is set
// (1 = standard error, anything else = a file to append to).
#ifndef PLATFORM_CORE_DEBUG_SINK_H
#define PLATFORM_CORE_DEBUG_SINK_H

#include <cstddef>

namespace platform {

bool DebugSinkEnabled();

// Writes the bytes as they are, in one write.
void WriteDebugText(const char* text, size_t length);

}  // namespace platform

#endif
