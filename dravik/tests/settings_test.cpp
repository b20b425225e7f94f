/*
 * Checks how settings are named, converted to text, stored and read back. The first tests cover
 * the hash and the text conversions that key paths and values are built from. The store tests run
 * on a simulated registry and use PutValue and StoredValue to go round the settings code, so that
 * its reads and writes are each checked on their own. They show the host's key overriding the
 * defaults, and which node flags are loaded and saved.
 */
#include "dravik/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dravik/device_tree.h"
#include "dravik/process_state.h"
#include "dravik/tests/registry_values.h"
#include "platform/win/test_support/sim_root.h"

namespace dravik {
namespace {

// For "A" the hash starts at 0: n = (0 - 0x41) mod 32 = 31, the low byte becomes 0x41, and
// rotating right by 31 gives 0x82.
TEST(KeyHashTest, HashesBytesWithRotation) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"A", 0x00000082},
        // "AA": h = 0x82, n = (0x82 - 0x41) mod 32 = 1, low byte 0x82 ^ 0x41 = 0xC3, rotated right by 1.
        {"AA", 0x80000061},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyHash(c.text), c.hash) << (c.text ? c.text : "(null)");
}

TEST(SettingsTextTest, HexAndDecimal) {
    char hex[9];
    HexText(0x6A3A2AC2, hex);
    EXPECT_STREQ(hex, "6A3A2AC2");
    HexText(0, hex);
    EXPECT_STREQ(hex, "00000000");

    struct Case {
        int32_t value;
        const char* text;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated before its
    // digits are made.
    const Case cases[] = {{0, "0"}, {-5, "-5"}, {44100, "44100"}, {INT32_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        char text[16];
        char* end = DecimalText(c.value, text);
        EXPECT_STREQ(text, c.text);
        // The returned pointer stands on the closing zero, so a caller can append further text
        // there.
        EXPECT_EQ(end, text + std::strlen(c.text));
    }
}

// The first three fields are stored low byte first, the last eight bytes in the order written.
// Letters may have either case, and a text that stops early is refused.
TEST(SettingsTextTest, GuidTextInMemoryLayout) {
    uint8_t bytes[16] = {};
    ASSERT_TRUE(ParseGuidBytes("{98fafbdc-8417-4604-AD1C-55EE84E61F2B}", bytes));
    const uint8_t expected[16] = {0xDC, 0xFB, 0xFA, 0x98, 0x17, 0x84, 0x04, 0x46,
                                  0xAD, 0x1C, 0x55, 0xEE, 0x84, 0xE6, 0x1F, 0x2B};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
    EXPECT_FALSE(ParseGuidBytes("{98FAFBDC-8417}", bytes));
}

TEST(SettingsTextTest, ColourText) {
    struct Case {
        const char* text;
        uint32_t colour;
    };
    // Reading stops at the first character that is not a hex digit, or after eight digits. Empty
    // text leaves the colour at 7, while "x1" sets it to 0.
    const Case cases[] = {{"", 7}, {"FF00", 0xFF00}, {"00ff00zz", 0xFF00}, {"123456789", 0x12345678}, {"x1", 0}};
    for (const Case& c : cases) {
        uint32_t colour = 7;
        ColourFromText(c.text, &colour);
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

// The system handle outlives a single test and decides where writes go, so it is cleared both
// before and after each one.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitProcessState();
        SetSystemHandle(nullptr);
        // Taken after InitProcessState; paths below this part belong to the running host.
        host_ = HexPart(HostKey());
    }
    void TearDown() override { SetSystemHandle(nullptr); }

    winplattest::SimRoot root_;
    std::string host_;
};

TEST_F(SettingsStoreTest, HostValuesOverrideDefaults) {
    struct Case {
        bool hostValue;
        uint32_t expected;
    };
    // The case without a host value must come first, because the value written by the second one
    // stays in the registry.
    for (const Case& c : {Case{false, 48000}, Case{true, 96000}}) {
        PutValue(kDefaultsPart, "SampleRate", 48000);
        if (c.hostValue) PutValue(host_, "SampleRate", 96000);
        uint32_t rate = 0;
        AccessSettingsKey(nullptr, nullptr, nullptr, "SampleRate", &rate, SettingsAccess::Read);
        EXPECT_EQ(rate, c.expected);
    }
}

TEST_F(SettingsStoreTest, WritesLandInTheHostKeyOrOnlyInDefaultsForAConfigurationTool) {
    uint32_t value = 1234;
    AccessSettingsKey(nullptr, nullptr, nullptr, "WndPos", &value, SettingsAccess::Write);
    EXPECT_EQ(StoredValue(host_, "WndPos"), 1234u);
    EXPECT_EQ(StoredValue(kDefaultsPart, "WndPos"), std::nullopt);

    SetSystemHandle(reinterpret_cast<void*>(kConfigOnlyHandle));
    value = 5678;
    AccessSettingsKey(nullptr, nullptr, nullptr, "WndPos", &value, SettingsAccess::Write);
    EXPECT_EQ(StoredValue(kDefaultsPart, "WndPos"), 5678u);
    // The host's earlier value is still 1234, so the second write went to the defaults alone.
    EXPECT_EQ(StoredValue(host_, "WndPos"), 1234u);
}

// Of the stored 0x80020000 only 0x80000000 reaches the node; the bit 0x00020000 is dropped. The
// kernel buffer count of 2 is replaced by the stored 3.
TEST_F(SettingsStoreTest, NodeFlagsLoseTheOptionBitsWhenLoaded) {
    DeviceNode device{};
    device.level = kLevelDevice;
    device.key = 0x6A3A2AC2;
    device.kernelBuffers = 2;
    PutValue(std::string(kDefaultsPart) + "\\" + HexPart(device.key), "Flags", 0x80020000);
    PutValue(std::string(kDefaultsPart) + "\\" + HexPart(device.key), "KernelBuffers", 3);
    LoadNodeSettings(&device);
    EXPECT_EQ(device.flags, 0x80000000u);
    EXPECT_EQ(device.kernelBuffers, 3u);

    // Flags already set on the node survive loading, and only 0x1 of the stored 0x00200001 is
    // added to them.
    device.flags = kRealtime | kInstanceAvailable;
    PutValue(std::string(kDefaultsPart) + "\\" + HexPart(device.key), "Flags", 0x00200001);
    LoadNodeSettings(&device);
    EXPECT_EQ(device.flags, kRealtime | kInstanceAvailable | 0x1u);
}

TEST_F(SettingsStoreTest, NodeSavesUnderTheNodePath) {
    DeviceNode device{};
    device.level = kLevelDevice;
    device.key = 0x11;
    InterfaceNode iface{};
    iface.level = kLevelInterface;
    iface.device = &device;
    PinNode pin{};
    pin.level = kLevelPin;
    pin.device = &device;
    pin.interface = &iface;
    pin.pinId = 3;
    pin.flags = kSelected | kAllowPullMode | kRealtime;
    SaveNodeSettings(&pin);
    // The path runs from host to device key, interface and pin id, each written as eight digits.
    // SaveNodeSettings gets only the pin and has to reach the upper parts through its device and
    // interface pointers.
    std::string path = host_ + "\\00000011\\" + HexPart(KeyHash("")) + "\\00000003";
    // kRealtime was set on the pin but must not be stored.
    EXPECT_EQ(StoredValue(path, "Flags"), kSelected | kAllowPullMode);
}

}  // namespace
}  // namespace dravik
