// The simulator's trace lines of one call, as JSON objects.
#ifndef DRAVIK_TESTS_TRACE_EVENTS_H
#define DRAVIK_TESTS_TRACE_EVENTS_H

#include <json/reader.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/win/test_support/sim_root.h"

namespace dravik::test {

// Reads the trace line by line and keeps, in file order, the objects whose "call" member equals
// `call`; an empty file gives an empty vector.
inline std::vector<Json::Value> TraceEvents(const std::string& path, const std::string& call) {
    std::vector<Json::Value> events;
    std::istringstream lines(winplattest::ReadWholeFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        Json::Value event;
        std::istringstream text(line);
        // The parse comes first, so a line that is not valid JSON is skipped before "call" is
        // looked up.
        if (Json::parseFromStream(Json::CharReaderBuilder(), text, &event, nullptr) && event["call"].asString() == call) {
            events.push_back(event);
        }
    }
    return events;
}

}  // namespace dravik::test

#endif
