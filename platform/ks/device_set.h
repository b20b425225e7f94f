// The simulated audio devices, read from JSON: $KSIM_CONFIG names a file, else the built-in set.
#ifndef PLATFORM_KS_DEVICE_SET_H
#define PLATFORM_KS_DEVICE_SET_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ks/stream_rules.h"
#include "platform/win/guid.h"

namespace winplat {

struct KsRange {
    uint32_t channels = 2;  // 0xFFFFFFFF: any
    uint32_t minBits = 16;
    uint32_t maxBits = 16;
    uint32_t minRate = 44100;
    uint32_t maxRate = 48000;
    bool pcm = true;  // else an all-zero sub-format
};

// Answers a test may bend: "cut" limits a property's answer to n bytes, "count" overrides the
// item count a list claims. Keys are property names ("ranges", "name", "nodes", "pinTypes", ...).
struct KsFaults {
    std::map<std::string, uint32_t> cut;
    std::map<std::string, uint32_t> count;
};

struct KsPin {
    uint32_t communication = 1;  // sink
    std::optional<std::string> name;
    uint32_t possible = 1;
    uint32_t current = 0;
    std::vector<uint32_t> interfaces{0};
    std::vector<std::string> mediums{"standard"};
    uint32_t dataflow = 1;  // 1 render (into the pin), 2 capture
    std::vector<KsRange> ranges;
    bool refuses44100Test = false;
    KsFaults faults;
    KsStreamRules stream;
};

struct KsInterface {
    std::string path;
    std::optional<std::string> friendlyName;
    std::vector<std::string> aliases;  // "render", "capture", "realtime"
    bool removed = false;
    bool openFails = false;
    std::vector<win::GUID> topology;
    std::vector<KsPin> pins;
    KsFaults faults;
};

struct KsDevice {
    std::optional<std::string> friendlyName, deviceDesc, hardwareId, enumerator, mfg, service, location;
    std::vector<KsInterface> interfaces;
};

struct KsDeviceSet {
    std::vector<KsDevice> devices;
};

// Unusable text gives an empty set and a debug line.
std::shared_ptr<const KsDeviceSet> ParseKsDeviceSet(const std::string& text);
// The set the environment asks for, read at each call.
std::shared_ptr<const KsDeviceSet> CurrentKsDeviceSet();

}  // namespace winplat

#endif
