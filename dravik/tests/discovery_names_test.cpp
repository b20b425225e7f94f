/*
 * Checks the names, other texts and keys that a device scan puts into the tree. ShortenName is
 * called directly from a table of cases, while the other tests build a device set as JSON, pass it
 * to the fixture's Rescan and read the nodes back through Devices(). Keys are compared either with
 * literal values or with the hash of the device's own hardware id plus an offset. One test scans
 * the built-in set instead and compares its devices with a table of defaults.
 */
#include <cstring>
#include <string>

#include "dravik/settings.h"
#include "dravik/tests/discovery_sets.h"

namespace dravik::test {
namespace {

struct ShortenCase {
    const char* label;
    const char* name;
    const char* shortened;
};

class ShortenNameTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenNameTest, ReplacesWhileTheNameIsLong) {
    char name[kNameBytes] = {};
    // strncpy writes no terminator when the source fills the limit, so the buffer starts zeroed
    // and its last byte is left out of the copy.
    std::strncpy(name, GetParam().name, sizeof name - 1);
    ShortenName(name);
    EXPECT_STREQ(GetParam().shortened, name);
}

// Length decides these cases: the 34 characters of "Short" stay as they are, while the 40 of
// "Forty" lose " (WAVE)". In "UaaAndHda" two replacements take 56 characters down to 28, so "
// (WDM)" survives.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortenNameTest,
    ::testing::Values(
        // 45 characters: "HDA" makes it 27, so " (WAVE)" stays.
        ShortenCase{"HdaNotWave", "Talvern High Definition Audio Line Out (WAVE)", "Talvern HDA Line Out (WAVE)"},
        ShortenCase{"UaaAndHda", "Microsoft UAA Bus Driver for High Definition Audio (WDM)", "UAA Bus Driver for HDA (WDM)"},
        ShortenCase{"Wdm", "A rather long device name for the tests (WDM) here", "A rather long device name for the tests here"},
        ShortenCase{"Short", "Short High Definition Audio (WAVE)", "Short High Definition Audio (WAVE)"},
        ShortenCase{"Forty", "Exactly forty characters of name (WAVE)!", "Exactly forty characters of name!"},
        ShortenCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DiscoveryTest, LongDeviceNamesAreShortenedInTheTree) {
    Rescan(SetText({StereoDevice("Talvern High Definition Audio Line Out (WAVE)")}));
    ASSERT_EQ(1u, Devices().size());
    EXPECT_STREQ("Talvern HDA Line Out (WAVE)", Devices()[0]->name);
}

// Four equal ids in a row do not end up with one key: the first two share the hash, the next two
// share the value one above it.
TEST_F(DiscoveryTest, AdjacentDevicesWithOneHardwareIdShareAKey) {
    const char* id = "HDAUDIO\\FUNC_01&VEN_1234&DEV_5678";
    Rescan(SetText({StereoDevice("a", "sim", id), StereoDevice("b", "sim", id), StereoDevice("c", "sim", id),
                    StereoDevice("d", "sim", id)}));
    std::vector<uint32_t> keys;
    for (DeviceNode* device : Devices()) keys.push_back(device->key);
    // The keys are written out instead of computed with KeyHash, so a change to the hash itself
    // fails here, whereas DeviceKeyTest would follow it.
    EXPECT_EQ((std::vector<uint32_t>{0x6A3A2AC2, 0x6A3A2AC2, 0x6A3A2AC3, 0x6A3A2AC3}), keys);
}

struct KeyCase {
    const char* label;
    // Needs as many entries as offsets, since the test reads both with the same index.
    std::vector<const char*> ids;
    std::vector<uint32_t> offsets;  // from the hash of each device's own id
};

// DiscoveryTest already derives from testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class DeviceKeyTest : public DiscoveryTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DeviceKeyTest, RepeatedIdsElsewhereInTheListMoveTheKeyOn) {
    std::vector<Json::Value> devices;
    int n = 0;
    for (const char* id : GetParam().ids) devices.push_back(StereoDevice("dev" + std::to_string(n++), "sim", id));
    Rescan(SetText(devices));
    ASSERT_EQ(GetParam().ids.size(), Devices().size());
    for (size_t i = 0; i < GetParam().ids.size(); ++i) {
        // In "Aba" the third device repeats the first one's id across a gap and expects
        // KeyHash("A") + 1. In "Aaba" the second device is a direct neighbour and keeps offset 0.
        EXPECT_EQ(KeyHash(GetParam().ids[i]) + GetParam().offsets[i], Devices()[i]->key) << "device " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DeviceKeyTest,
                         ::testing::Values(KeyCase{"Aba", {"A", "B", "A"}, {0, 0, 1}},
                                           KeyCase{"Aaba", {"A", "A", "B", "A"}, {0, 0, 0, 1}},
                                           KeyCase{"Distinct", {"X", "Y", "Z"}, {0, 0, 0}},
                                           KeyCase{"Aaa", {"A", "A", "A"}, {0, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DiscoveryTest, DeviceTextsAsTheDriverReadsThem) {
    Json::Value pci = StereoDevice("pci");
    pci["enumerator"] = "PCI";
    pci["location"] = "Front panel";
    pci["mfg"] = "Talvern";
    Json::Value hd = StereoDevice("hd");
    hd["enumerator"] = "HDAUDIO";
    hd["location"] = "4 internal";
    Json::Value nameless = StereoDevice("nameless");
    nameless.removeMember("friendlyName");
    nameless["deviceDesc"] = "Described";
    Rescan(SetText({pci, hd, nameless}));
    auto devices = Devices();
    ASSERT_EQ(3u, devices.size());
    EXPECT_EQ(0, std::memcmp(devices[0]->enumerator, "PCI", 4));
    // The literal holds three written zeros and its own terminator, so four bytes are compared.
    // "HDAUDIO" is too long and leaves the field blank instead of cut to "HDA".
    EXPECT_EQ(0, std::memcmp(devices[1]->enumerator, "\0\0\0", 4)) << "only three letters fit";
    EXPECT_STREQ("Front panel", devices[0]->location);
    EXPECT_STREQ("", devices[1]->location) << "a location starting with a digit is emptied";
    EXPECT_STREQ("Talvern", devices[0]->manufacturer);
    EXPECT_STREQ("Described", devices[2]->name);
}

TEST_F(DiscoveryTest, TextsFromTheDeviceAreCutToTheirFields) {
    Json::Value device = Device(std::string(600, 'n'), {Interface("long", {Pin("render", 2)})});
    device["interfaces"][0]["pins"][0]["name"] = std::string(700, 'p');
    device["interfaces"][0]["friendlyName"] = std::string(900, 'f');
    Rescan(SetText({device}));
    ASSERT_EQ(1u, Devices().size());
    DeviceNode* node = Devices()[0];
    // Comparing with a whole string checks the cut and the terminator at once: 600 letters become
    // 259 here, and the interface's 900 become 263.
    EXPECT_EQ(std::string(259, 'n'), node->name);
    InterfaceNode* interface = node->FirstInterface();
    EXPECT_EQ(std::string(263, 'f'), interface->friendlyName);
    EXPECT_EQ(std::string(259, 'p'), interface->FirstPin()->name);
}

TEST_F(DiscoveryTest, TheBuiltInSetWithItsDeviceDefaults) {
    // The built-in set is used only without this variable, so a value inherited from the
    // environment has to go first.
    unsetenv("KSIM_CONFIG");
    RescanDevices();
    auto devices = Devices();
    ASSERT_EQ(3u, devices.size());
    struct Expected {
        bool realtime;
        uint32_t kernelBuffers, bufferPosition, ltcyIn, ltcyOut, bufferSize;
    };
    const Expected expected[] = {{false, 2, 10, 32, 32, 512}, {true, 2, 4, 0, 0, 512}, {false, 2, 10, 32, 32, 512}};
    for (size_t i = 0; i < devices.size(); ++i) {
        const DeviceNode& d = *devices[i];
        const Expected& e = expected[i];
        EXPECT_EQ(e.realtime, (d.flags & kRealtime) != 0) << i;
        EXPECT_EQ(e.realtime, (d.FirstInterface()->flags & kRealtime) != 0) << i;
        EXPECT_EQ(e.kernelBuffers, d.kernelBuffers) << i;
        EXPECT_EQ(e.bufferPosition, d.bufferPosition) << i;
        EXPECT_EQ(e.ltcyIn, d.ltcyIn) << i;
        EXPECT_EQ(e.ltcyOut, d.ltcyOut) << i;
        EXPECT_EQ(e.bufferSize, d.bufferSize) << i;
    }
    EXPECT_EQ(2u, devices[0]->FirstInterface()->FirstPin()->Next()->dataFlow) << "the bridge pin is left out";
    EXPECT_EQ(nullptr, devices[0]->FirstInterface()->FirstPin()->Next()->next);
    EXPECT_EQ(std::string("Desk Headset"), devices[2]->location);
}

TEST_F(DiscoveryTest, TextAddressesFitIn32Bits) {
    Rescan(SetText({StereoDevice("low")}));
    ASSERT_EQ(1u, Devices().size());
    uint32_t address = Arena().AddressOf(Devices()[0]->name);
    // The 32-bit address is widened before the comparison, so a text placed above 4 GiB would lose
    // its high bits and fail.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Devices()[0]->name), uintptr_t{address});
}

}  // namespace
}  // namespace dravik::test
