// Tiny device sets for the discovery tests, built as JSON, and a fixture that enumerates them in
// a fresh simulator state.
#ifndef DRAVIK_TESTS_DISCOVERY_SETS_H
#define DRAVIK_TESTS_DISCOVERY_SETS_H

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dravik/device_tree.h"
#include "dravik/mmcss.h"
#include "dravik/process_state.h"
#include "platform/win/test_support/sim_root.h"

namespace dravik::test {

inline Json::Value Range(uint32_t channels, uint32_t maxBits, uint32_t minRate, uint32_t maxRate) {
    Json::Value range;
    range["channels"] = channels;
    // Fixed at 16, so a test that wants another width changes the finished value.
    range["minBits"] = 16;
    range["maxBits"] = maxBits;
    range["minRate"] = minRate;
    range["maxRate"] = maxRate;
    return range;
}

// A sink pin with one PCM range.
inline Json::Value Pin(const char* dataflow, uint32_t channels, uint32_t maxBits = 16, uint32_t minRate = 44100,
                       uint32_t maxRate = 48000) {
    Json::Value pin;
    pin["dataflow"] = dataflow;
    pin["name"] = dataflow;
    // The first entry is the number of possible instances and the second the number in use, so a
    // pin starts with one free instance.
    pin["instances"].append(1);
    pin["instances"].append(0);
    pin["ranges"].append(Range(channels, maxBits, minRate, maxRate));
    return pin;
}

inline Json::Value Interface(const std::string& path, std::vector<Json::Value> pins, const char* friendlyName = "Wave") {
    Json::Value interface;
    interface["path"] = "\\\\?\\sim#" + path + "#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave";
    interface["friendlyName"] = friendlyName;
    // Both aliases and both topology nodes are present, so the interface suits render and capture
    // pins alike; a test that needs less empties these lists.
    interface["aliases"].append("render");
    interface["aliases"].append("capture");
    interface["topology"].append("dac");
    interface["topology"].append("adc");
    // Set explicitly so that an interface without pins still carries an empty list.
    interface["pins"] = Json::Value(Json::arrayValue);
    for (Json::Value& pin : pins) interface["pins"].append(std::move(pin));
    return interface;
}

inline Json::Value Device(const std::string& name, std::vector<Json::Value> interfaces,
                          const char* service = "sim", const char* hardwareId = nullptr) {
    Json::Value device;
    device["friendlyName"] = name;
    // Without an id of its own a device gets one from its name, for example SIM\a, so different
    // names also mean different hardware ids.
    device["hardwareId"] = hardwareId != nullptr ? hardwareId : "SIM\\" + name;
    device["service"] = service;
    device["interfaces"] = Json::Value(Json::arrayValue);
    for (Json::Value& interface : interfaces) device["interfaces"].append(std::move(interface));
    return device;
}

inline std::string SetText(std::vector<Json::Value> devices) {
    Json::Value root;
    root["devices"] = Json::Value(Json::arrayValue);
    for (Json::Value& device : devices) root["devices"].append(std::move(device));
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

// A device with one stereo render and one stereo capture pin on one interface.
inline Json::Value StereoDevice(const std::string& name, const char* service = "sim",
                                const char* hardwareId = nullptr) {
    return Device(name, {Interface(name, {Pin("render", 2), Pin("capture", 2)})}, service, hardwareId);
}

// googletest builds a new fixture for each test, which gives each one its own SimRoot. Environment
// and loaded functions belong to the whole process, so TearDown has to put them back.
class DiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("KSIM_CONFIG");
        if (unloadedMmcss_) LoadMmcssFunctions();
    }

    // Windows 6.1 unless told otherwise; without the multimedia-scheduling library.
    void Profile(int major, int minor) {
        // Read before the unload, and never reset to false, so a second call in the same test does
        // not forget that the library was loaded at first.
        unloadedMmcss_ = unloadedMmcss_ || MmcssLoaded();
        UnloadMmcssFunctions();
        root_.WriteProfile("{\"windows\": [" + std::to_string(major) + ", " + std::to_string(minor) + "]}");
    }

    void Rescan(const std::string& setText) {
        std::string path = root_.path() + "/ksim.json";
        winplattest::WriteWholeFile(path, setText);
        // The file is complete before the variable points to it and the scan starts. Each call
        // overwrites the previous set, and the variable stays until TearDown.
        setenv("KSIM_CONFIG", path.c_str(), 1);
        RescanDevices();
    }

    // A snapshot of the current list, empty if there is no tree; call it again after another
    // Rescan.
    std::vector<DeviceNode*> Devices() {
        std::vector<DeviceNode*> devices;
        for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) devices.push_back(device);
        return devices;
    }

    winplattest::SimRoot root_;
    bool unloadedMmcss_ = false;
};

}  // namespace dravik::test

#endif
