/*
 * Checks which pins and interfaces survive a scan and what their nodes then hold. Most tests walk
 * a table of cases: each case alters one detail of a small JSON set, rescans it and looks at the
 * first device, its interfaces or its first pin. Further tests feed in answers with false counts
 * or cut data, and a set too large for the arena. The last one also calls ReadInstanceCounts on a
 * finished node, for which it has to open the interface itself.
 */
#include <string>

#include "dravik/pin_properties.h"
#include "dravik/process_state.h"
#include "platform/win/sync_objects.h"
#include "dravik/tests/discovery_sets.h"

namespace dravik::test {
namespace {

// Serves as a marker in the topology lists below; the order of the interfaces depends on which of
// them contain it.
const char kOtherNode[] = "{DFF21FE5-F70F-11D0-B917-00A0C9223196}";

// The lowest rate moves from 44100 to 48000 only if the pin refuses 44100, has a free instance and
// has a range reaching from 44100 to 48000. With its single instance in use the same pin keeps
// 44100, and ranges of 8000 to 44100 or 48000 to 96000 keep their own lower end.
TEST_F(DiscoveryTest, RefusedFortyFourOneRaisesTheLowestRate) {
    struct Case {
        const char* label;
        bool refuses;
        uint32_t current;  // instances in use of 1
        uint32_t minRate;
        uint32_t maxRate;
        uint32_t lowRate;
    };
    const Case cases[] = {
        {"refuses", true, 0, 44100, 48000, 48000},  {"accepts", false, 0, 44100, 48000, 44100},
        {"no free instance", true, 1, 44100, 48000, 44100}, {"below 48000", true, 0, 8000, 44100, 8000},
        {"above 44100", true, 0, 48000, 96000, 48000},
    };
    for (const Case& c : cases) {
        Json::Value pin = Pin("render", 2, 16, c.minRate, c.maxRate);
        pin["refuses44100Test"] = c.refuses;
        pin["instances"][1] = c.current;
        Rescan(SetText({Device("d", {Interface("d", {pin})})}));
        ASSERT_EQ(1u, Devices().size()) << c.label;
        EXPECT_EQ(c.lowRate, Devices()[0]->FirstInterface()->FirstPin()->lowRate) << c.label;
    }
}

TEST_F(DiscoveryTest, InterfacesWithTheOtherNodeMoveBehindTheirSiblings) {
    struct Case {
        const char* label;
        std::vector<std::vector<const char*>> topologies;
        std::string order;
    };
    // Letters name the interfaces in their original order. In the second case a and b carry the
    // marker and c does not, so c comes first and the other two keep their order: "cab". In the
    // third case both carry it, but a has nothing else and ends up behind b.
    const Case cases[] = {
        {"moved", {{"dac", kOtherNode}, {"dac"}}, "ba"},
        {"marked ones rotate behind", {{kOtherNode}, {"dac", kOtherNode}, {"adc"}}, "cab"},
        {"only the other node goes last", {{kOtherNode}, {"dac", kOtherNode}}, "ba"},
        {"both marked", {{"dac", kOtherNode}, {"adc", kOtherNode}}, "ab"},
        {"last stays", {{"dac"}, {kOtherNode}}, "ab"},
    };
    for (const Case& c : cases) {
        std::vector<Json::Value> interfaces;
        char name = 'a';
        for (const auto& topology : c.topologies) {
            Json::Value interface = Interface(std::string(1, name), {Pin("render", 2)}, "");
            interface["friendlyName"] = std::string(1, name++);
            // The helper has already filled in "dac" and "adc", so the list is emptied to leave
            // just the nodes of the case.
            interface["topology"] = Json::Value(Json::arrayValue);
            for (const char* node : topology) interface["topology"].append(node);
            interfaces.push_back(interface);
        }
        Rescan(SetText({Device("d", interfaces)}));
        ASSERT_EQ(1u, Devices().size()) << c.label;
        std::string order;
        for (InterfaceNode* i = Devices()[0]->FirstInterface(); i != nullptr; i = i->Next()) order += i->friendlyName;
        EXPECT_EQ(c.order, order) << c.label;
    }
}

// Each case bends one pin or interface; the pin count tells whether it survived.
TEST_F(DiscoveryTest, PinsAndInterfacesTheDriverCannotUseAreDropped) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing; they reach the
        // interface and the pin through the references.
        void (*bend)(Json::Value& interface, Json::Value& pin);
        bool kept;
    };
    const Case cases[] = {
        {"plain", [](Json::Value&, Json::Value&) {}, true},
        {"source", [](Json::Value&, Json::Value& p) { p["communication"] = "source"; }, false},
        {"bridge", [](Json::Value&, Json::Value& p) { p["communication"] = "bridge"; }, false},
        {"both", [](Json::Value&, Json::Value& p) { p["communication"] = "both"; }, true},
        {"looped only", [](Json::Value&, Json::Value& p) { p["interfaces"][0] = 1; }, false},
        {"looped on real-time",
         [](Json::Value& i, Json::Value& p) {
             p["interfaces"][0] = 1;
             // The pin is bent as in "looped only", which is dropped; the extra alias on its
             // interface is what keeps it here.
             i["aliases"].append("realtime");
         },
         true},
        {"foreign medium",
         [](Json::Value&, Json::Value& p) { p["mediums"][0] = "{01234567-89AB-CDEF-0123-456789ABCDEF}"; }, false},
        {"no instances", [](Json::Value&, Json::Value& p) { p["cut"]["instances"] = 4; }, false},
        {"8-bit only", [](Json::Value&, Json::Value& p) { p["ranges"][0]["maxBits"] = 8; }, false},
        {"no sub-format 16-bit", [](Json::Value&, Json::Value& p) { p["ranges"][0]["subFormat"] = "none"; }, false},
        {"no sub-format 24-bit",
         [](Json::Value&, Json::Value& p) {
             // A range without a sub-format is refused at 16 bits but accepted once it reaches 24.
             p["ranges"][0]["subFormat"] = "none";
             p["ranges"][0]["maxBits"] = 24;
         },
         true},
        {"short data flow", [](Json::Value&, Json::Value& p) { p["cut"]["dataflow"] = 2; }, false},
        {"no topology", [](Json::Value& i, Json::Value&) { i["topology"] = Json::Value(Json::arrayValue); }, false},
        {"removed", [](Json::Value& i, Json::Value&) { i["removed"] = true; }, false},
        {"cannot open", [](Json::Value& i, Json::Value&) { i["openFails"] = true; }, false},
        {"no render or capture alias", [](Json::Value& i, Json::Value&) { i["aliases"] = Json::Value(Json::arrayValue); },
         false},
        {"path too long", [](Json::Value& i, Json::Value&) { i["path"] = std::string(300, 'x'); }, false},
    };
    for (const Case& c : cases) {
        Json::Value pin = Pin("render", 2);
        Json::Value interface = Interface("d", {});
        // Bending comes before the append because append stores a copy of the pin; later changes
        // to the local value would not reach the set.
        c.bend(interface, pin);
        interface["pins"].append(pin);
        Rescan(SetText({Device("d", {interface})}));
        // The set has one device with one interface and one pin, so a loss at any of these levels
        // leaves no device in the list.
        EXPECT_EQ(c.kept ? 1u : 0u, Devices().size()) << c.label;
    }
}

TEST_F(DiscoveryTest, ThePinTakesItsWidestRange) {
    struct Case {
        const char* label;
        std::vector<Json::Value> ranges;
        uint32_t channels, bits, lowRate, highRate;
    };
    Json::Value any = Range(0, 16, 44100, 48000);
    // Range takes unsigned channels, so the -1 that stands for any number is written over its
    // result.
    any["channels"] = -1;
    // Channels weigh more than bits: four channels at 16 bits beat two at 24, and the rates then
    // come from the winning range alone. Only ranges equal in channels and bits are merged, so
    // 32000 to 44100 and 44100 to 96000 give 32000 to 96000.
    const Case cases[] = {
        {"more channels", {Range(2, 24, 8000, 96000), Range(4, 16, 44100, 48000)}, 4, 16, 44100, 48000},
        {"more bits", {Range(2, 16, 8000, 96000), Range(2, 24, 44100, 48000)}, 2, 24, 44100, 48000},
        {"same format widens", {Range(2, 16, 32000, 44100), Range(2, 16, 44100, 96000)}, 2, 16, 32000, 96000},
        {"any channels count as two", {any}, 2, 16, 44100, 48000},
    };
    for (const Case& c : cases) {
        Json::Value pin = Pin("render", 2);
        // Drops the range that Pin() put in, which would otherwise compete with those of the case.
        pin["ranges"] = Json::Value(Json::arrayValue);
        for (const Json::Value& range : c.ranges) pin["ranges"].append(range);
        Rescan(SetText({Device("d", {Interface("d", {pin})})}));
        ASSERT_EQ(1u, Devices().size()) << c.label;
        PinNode* node = Devices()[0]->FirstInterface()->FirstPin();
        EXPECT_EQ(c.channels, node->channels) << c.label;
        EXPECT_EQ(c.bits, node->bits) << c.label;
        EXPECT_EQ(c.lowRate, node->lowRate) << c.label;
        EXPECT_EQ(c.highRate, node->highRate) << c.label;
    }
}

// Answers that claim more than they carry are read only as far as their bytes go.
TEST_F(DiscoveryTest, ListCountsAreBoundedByTheBytesReturned) {
    Json::Value pin = Pin("render", 2);
    pin["count"]["ranges"] = 100000;
    pin["count"]["interfaces"] = 0xFFFFFFFFu;
    pin["count"]["mediums"] = 77777;
    pin["cut"]["name"] = 5;  // two and a half characters, no terminator
    Json::Value interface = Interface("d", {pin});
    interface["count"]["nodes"] = 1000000;
    interface["count"]["pinTypes"] = 0xFFFFFFFFu;
    Json::Value truncatedRanges = Pin("capture", 2);
    truncatedRanges["cut"]["ranges"] = 8 + 70;  // the header and part of the range
    interface["pins"].append(truncatedRanges);
    Rescan(SetText({Device("d", {interface})}));
    ASSERT_EQ(1u, Devices().size());
    InterfaceNode* node = Devices()[0]->FirstInterface();
    // Both nodes are still found and nothing beyond them is read, although the answer claims a
    // million.
    EXPECT_EQ(kTopologyAdc | kTopologyDac, node->topology);
    ASSERT_NE(nullptr, node->FirstPin());
    EXPECT_EQ(nullptr, node->FirstPin()->next) << "the cut range list gives no channels";
    EXPECT_EQ(2u, node->FirstPin()->channels);
    EXPECT_STREQ("re", node->FirstPin()->name);
}

// Asks for 3000 pins with names of 250 characters each, more than the arena holds. The scan has to
// end with a shorter but usable list: more than 10 devices, fewer than 100, and the arena's top
// within its size.
TEST_F(DiscoveryTest, AFullArenaStopsTheWalk) {
    Json::Value pin = Pin("render", 2);
    pin["name"] = std::string(250, 'p');
    std::vector<Json::Value> devices;
    for (int i = 0; i < 100; ++i) {
        devices.push_back(Device(std::to_string(i), {Interface(std::to_string(i), std::vector<Json::Value>(30, pin))}));
    }
    // Stays in force until it is switched back, so the reset after the scan is needed for later
    // scans to read settings again.
    SetReadSuppressed(true);  // no settings keys for thousands of nodes
    Rescan(SetText(devices));
    SetReadSuppressed(false);
    size_t listed = Devices().size();
    EXPECT_GT(listed, 10u);
    EXPECT_LT(listed, 100u);
    EXPECT_LE(Arena().Top(), NodeArena::kSize);
    // Running out of room must not leave a device in the list whose first interface has no pin.
    for (DeviceNode* device : Devices()) EXPECT_NE(nullptr, device->FirstInterface()->FirstPin());
}

TEST_F(DiscoveryTest, InstanceCountsSetTheAvailabilityBit) {
    struct Case {
        uint32_t possible, current;
        bool available;
    };
    // A pin is available while fewer instances are in use than possible: 1 of 2 is, 1 of 1 and 0
    // of 0 are not. Even the unavailable pins stay in the tree.
    for (const Case& c : {Case{2, 1, true}, Case{1, 1, false}, Case{0, 0, false}}) {
        Json::Value pin = Pin("render", 2);
        pin["instances"][0] = c.possible;
        pin["instances"][1] = c.current;
        Rescan(SetText({Device("d", {Interface("d", {pin})})}));
        ASSERT_EQ(1u, Devices().size());
        PinNode* node = Devices()[0]->FirstInterface()->FirstPin();
        EXPECT_EQ(c.available, (node->flags & kInstanceAvailable) != 0) << c.possible << "/" << c.current;
        // Flipping the bit makes it wrong on purpose, so the second check passes only if
        // ReadInstanceCounts really sets or clears it.
        node->flags ^= kInstanceAvailable;
        node->interface->filter = win::CreateFileA(node->interface->Path(), win::GENERIC_READ, 0, nullptr,
                                                   win::OPEN_EXISTING, win::FILE_FLAG_OVERLAPPED, nullptr);
        EXPECT_EQ(0, ReadInstanceCounts(node, node->interface));
        EXPECT_EQ(c.available, (node->flags & kInstanceAvailable) != 0) << "re-read";
        win::CloseHandle(node->interface->filter);
        // The closed handle is replaced at once so that the node does not keep a stale one.
        node->interface->filter = win::INVALID_HANDLE_VALUE;
    }
}

}  // namespace
}  // namespace dravik::test
