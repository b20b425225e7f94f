// One JSON line per simulator event into the file $WINPLAT_TRACE names (nothing when unset).
#ifndef PLATFORM_WIN_TRACE_H
#define PLATFORM_WIN_TRACE_H

#include <json/value.h>

#include <string>

namespace winplat {

bool TraceEnabled();

// Writes the event with "src" set to source, as one line in one write.
void TraceEvent(const std::string& source, Json::Value event);

}  // namespace winplat

#endif
