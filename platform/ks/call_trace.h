// The trace line every simulated call ends with ("src": "ks").
#ifndef PLATFORM_KS_CALL_TRACE_H
#define PLATFORM_KS_CALL_TRACE_H

#include <json/value.h>

#include "platform/win/win_types.h"

namespace winplat {

Json::Value KsCall(const char* name);
// Adds "ok" (and "error", the last error, on failure), traces the event and returns ok.
win::BOOL KsDone(Json::Value event, win::BOOL ok);
// Sets the last error, then as KsDone with FALSE.
win::BOOL KsFail(Json::Value event, win::DWORD error);

}  // namespace winplat

#endif
