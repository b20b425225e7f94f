/*
 * Builds the trace event of a simulated call: KsCall starts it, the caller may add fields, and
 * KsDone or KsFail ends it and supplies the return value.
 */
#include "platform/ks/call_trace.h"

#include "platform/win/last_error.h"
#include "platform/win/trace.h"

namespace winplat {

Json::Value KsCall(const char* name) {
    Json::Value event;
    event["call"] = name;
    return event;
}

win::BOOL KsDone(Json::Value event, win::BOOL ok) {
    event["ok"] = ok != win::FALSE;
    if (!ok) event["error"] = win::GetLastError();
    TraceEvent("ks", std::move(event));
    return ok;
}

win::BOOL KsFail(Json::Value event, win::DWORD error) {
    // Must come first, because KsDone reads the last error back into the event.
    win::SetLastError(error);
    return KsDone(std::move(event), win::FALSE);
}

}  // namespace winplat
