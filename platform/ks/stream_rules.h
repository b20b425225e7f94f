// What a simulated pin accepts at creation and how it streams, read from the pin's JSON keys
// "accept", "source", "sink", "refuseRates", "stallAfter", "lateMs" and "removeAfter".
#ifndef PLATFORM_KS_STREAM_RULES_H
#define PLATFORM_KS_STREAM_RULES_H

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace winplat {

// An absent list accepts what the pin's ranges allow; an empty list accepts nothing.
struct KsAcceptRule {
    std::optional<std::vector<uint32_t>> tags, containers, validBits, channels, masks, rates;
    bool intersects = true;
    uint32_t error = 0;  // a fixed creation result when non-zero
};

struct KsStreamRules {
    KsAcceptRule accept;
    std::string source = "tone:1000";  // capture: "tone:F", "pattern", "wav:FILE"
    std::string sink = "memory";       // render: "memory", "wav:FILE"
    std::vector<uint32_t> refuseRates;
    uint32_t stallAfter = 0;   // packets completed before the pin falls silent (0: never); for a
                               // real-time pin, milliseconds of running before its position stands still
    uint32_t lateMs = 0;       // every completion comes this much after its time
    uint32_t removeAfter = 0;  // packets completed before the device is pulled (0: never)
};

// Reads the keys of a pin object; the first problem as text, or nothing.
std::optional<std::string> ReadStreamRules(const Json::Value& pin, KsStreamRules& rules);

}  // namespace winplat

#endif
