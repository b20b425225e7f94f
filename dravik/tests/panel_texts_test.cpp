/*
 * Checks the texts, images and colours behind the panel against tables of inputs and expected
 * results. The tests on status and info tips build a small device, interface and pin chain by
 * hand, set flags and fields on it and ask for the result, so they need no device discovery. Texts
 * owned by the resources are mostly loaded through LoadPanelString, so those rows follow the
 * resource instead of a copy of it. Each tree or node is local to its test or loop pass, so no
 * flags carry over from one row to the next.
 */
#include "dravik/panel_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "dravik/panel_resources.h"

namespace dravik {
namespace {

TEST(PanelTexts, BufferSizeSliderMapsPositionsAndSizes) {
    struct Case {
        int32_t position;
        int32_t size;
    };
    // Positions and sizes here pair up exactly, so both directions are checked from one row. The
    // steps widen with the size: positions 0 to 8 add 8 samples each on average (4 gives 64 + 32 =
    // 96), 8 to 16 add 16, and 23 to 24 adds 32.
    const Case cases[] = {{0, 64}, {4, 96}, {8, 128}, {16, 256}, {23, 480}, {24, 512}, {40, 2048}};
    for (const Case& c : cases) {
        EXPECT_EQ(BufferSizeAtPosition(c.position), c.size) << c.position;
        EXPECT_EQ(PositionOfBufferSize(c.size), c.position) << c.size;
    }
    // Sizes between steps show at the step below; sizes out of range at the nearest end.
    const Case shown[] = {{0, 0}, {0, 32}, {24, 520}, {40, 4096}, {0, -5}};
    // Only the way from size to position is checked, because several sizes share one position: 520
    // lies just above 512 and still shows 24, while 4096 is held at 40 and -5 at 0.
    for (const Case& c : shown) EXPECT_EQ(PositionOfBufferSize(c.size), c.position) << c.size;
}

// One device, one interface, pins added by the test.
struct MiniTree {
    DeviceNode device{};
    InterfaceNode iface{};
    PinNode pins[2]{};

    // Links the nodes by addresses inside this object, so a copied or moved tree would still point
    // into the old one. `pinCount` may be at most 2, the size of `pins`.
    explicit MiniTree(int pinCount) {
        device.level = kLevelDevice;
        device.child = &iface;
        iface.level = kLevelInterface;
        iface.device = &device;
        iface.child = &pins[0];
        for (int i = 0; i < pinCount; ++i) {
            PinNode& pin = pins[i];
            pin.level = kLevelPin;
            pin.device = &device;
            pin.interface = &iface;
            pin.channels = 2;
            pin.bits = 16;
            pin.lowRate = 44100;
            pin.highRate = 48000;
            pin.dataFlow = kDataFlowRender;
            // The first pin keeps the null `prev` from its value initialisation, and the last one
            // keeps a null `next`, which ends the list.
            if (i > 0) {
                pins[i - 1].next = &pin;
                pin.prev = &pins[i - 1];
            }
        }
    }
};

TEST(PanelTexts, PinDescriptions) {
    struct Case {
        uint32_t dataFlow, channels, low, high, bits;
        const char* text;
    };
    // Equal low and high rates print once, and whole kilohertz print without a decimal. 22050
    // gives 22.0, so the digits after the tenth are cut and not rounded up. "In:" carries extra
    // spaces after it.
    const Case cases[] = {
        {kDataFlowRender, 2, 44100, 48000, 16, "Out: 2x 44.1-48kHz, 16Bits"},
        {kDataFlowCapture, 1, 8000, 96000, 24, "In:   1x 8-96kHz, 24Bits"},
        {kDataFlowRender, 2, 88200, 88200, 24, "Out: 2x 88.2kHz, 24Bits"},
        {kDataFlowRender, 6, 11025, 22050, 8, "Out: 6x 11.0-22.0kHz, 8Bits"},
    };
    for (const Case& c : cases) {
        MiniTree tree(1);
        PinNode& pin = tree.pins[0];
        pin.dataFlow = c.dataFlow;
        pin.channels = c.channels;
        pin.lowRate = c.low;
        pin.highRate = c.high;
        pin.bits = c.bits;
        EXPECT_EQ(PinDescription(pin), c.text);
    }
}

TEST(PanelTexts, StatusImagesAndTextsFollowTheFirstRuleThatHolds) {
    const std::string unavailable = LoadPanelString(kStrUnavailable);
    const std::string beyond = LoadPanelString(kStrBeyondLogic);
    struct Case {
        const char* what;
        uint32_t pathSelected;  // device and interface flags
        uint32_t pinFlags;
        bool realtime;
        int32_t image;
        std::string text;
    };
    // A pin counts as selected only when its device and interface are selected too, hence image 1
    // in the fourth row. A pin that is neither available nor open shows 2, or 4 when selected. The
    // last row is still marked available, yet the failed open decides its image and text.
    const Case cases[] = {
        {"idle", 0, kInstanceAvailable, false, 1, "Idle"},
        {"unavailable", 0, 0, false, 2, unavailable},
        {"selected", kSelected, kSelected | kInstanceAvailable, false, 3, "Idle"},
        {"selected, device not", 0, kSelected | kInstanceAvailable, false, 1, "Idle"},
        {"selected, in use", kSelected, kSelected, false, 4, unavailable},
        {"open", kSelected, kSelected | kOpenSucceeded, false, 5, "Active"},
        {"open real-time", kSelected, kSelected | kOpenSucceeded, true, 5, "Active - Polling (Push)"},
        {"failed", kSelected, kSelected | kInstanceAvailable | kOpenFailed, false, 6, beyond + "\n#31"},
    };
    for (const Case& c : cases) {
        MiniTree tree(1);
        tree.device.flags = tree.iface.flags = c.pathSelected;
        tree.pins[0].flags = c.pinFlags;
        // Set for every row, but the number may appear only in the text of the failed one, as
        // "#31".
        tree.pins[0].openResult = 31;
        if (c.realtime) tree.pins[0].modeFlags = kRealtime;
        EXPECT_EQ(StatusOf(&tree.pins[0]).image, c.image) << c.what;
        // The device has a single pin, so it must show that pin's image.
        EXPECT_EQ(StatusOf(&tree.device).image, c.image) << c.what;
        EXPECT_EQ(StatusText(&tree.pins[0]), c.text) << c.what;
    }
    // The pin is marked available, so it would give image 1 if it counted; without it the device
    // falls back to 2.
    MiniTree silent(1);
    silent.pins[0].channels = 0;
    silent.pins[0].flags = kInstanceAvailable;
    EXPECT_EQ(StatusOf(&silent.device).image, 2) << "pins without channels do not count";
}

TEST(PanelTexts, InfoTipsFollowTheNodeType) {
    char manufacturer[] = "Talvern";
    char service[] = "HDAudBus";
    char location[] = "Port 3";
    char pinName[] = "Speakers";
    MiniTree one(1);
    one.device.manufacturer = manufacturer;
    one.device.service = service;
    one.device.location = location;
    one.pins[0].name = pinName;
    one.pins[0].flags = kInstanceAvailable;
    MiniTree two(2);
    struct Case {
        const NodeHeader* node;
        std::string tip;
    };
    // A device or interface with one pin shows that pin's format; with two pins the line is left
    // out. A missing pin name drops the whole Name line, whereas a missing vendor or location
    // keeps its label with nothing after it.
    const Case cases[] = {
        {&one.device,
         "DEVICE\r\nVendor: Talvern (HDAudBus)\r\nLocation: Port 3\r\nOut: 2x 44.1-48kHz, 16Bits\r\nStatus: Idle"},
        {&one.iface, "INTERFACE\r\nOut: 2x 44.1-48kHz, 16Bits\r\nStatus: Idle"},
        {&one.pins[0], "PIN\r\nName: \"Speakers\"\r\nStatus: Idle"},
        {&two.device, "DEVICE\r\nVendor: \r\nLocation: \r\nStatus: " + std::string(LoadPanelString(kStrUnavailable))},
        {&two.pins[1], "PIN\r\nStatus: " + std::string(LoadPanelString(kStrUnavailable))},
    };
    for (const Case& c : cases) EXPECT_EQ(NodeInfoTip(c.node), c.tip);
}

TEST(PanelTexts, UsbAudioDevicesShowTheirLocation) {
    char usbName[] = "USB Audio Device";
    char otherName[] = "Onboard";
    char usbaudio[] = "usbaudio";
    char other[] = "other";
    char location[] = "Desk Speakers";
    char empty[] = "";
    struct Case {
        char* name;
        char* service;
        char* location;
        const char* text;
    };
    // The location replaces the name only when three things hold: the generic USB name, the
    // usbaudio service and a location that is not empty. Each row after the first breaks one of
    // them and gets the name back.
    const Case cases[] = {
        {usbName, usbaudio, location, "Desk Speakers"},
        {usbName, usbaudio, empty, "USB Audio Device"},
        {usbName, other, location, "USB Audio Device"},
        {otherName, usbaudio, location, "Onboard"},
    };
    for (const Case& c : cases) {
        DeviceNode device{};
        device.name = c.name;
        device.service = c.service;
        device.location = c.location;
        EXPECT_EQ(DeviceItemText(device), c.text);
    }
}

TEST(PanelResources, StringsAndColours) {
    EXPECT_STREQ(LoadPanelString(kStrBufferSize), "아시오 버퍼 크기 = ");
    EXPECT_STREQ(LoadPanelString(kStrLatencyTip), "<- Lower Latency               Reduce Glitches ->");
    // An id without a string gives an empty text and not null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(LoadPanelString(21111), "");
    EXPECT_EQ(PanelColour(kColourText), 0xFFFFFFu);
    EXPECT_EQ(PanelColour(kColourControl), 0x51403Cu);
    EXPECT_EQ(PanelColour(kColourHeader), 0x362B27u);
    EXPECT_EQ(PanelTemplate().caption, "아시오 패널 v0.9");
}

}  // namespace
}  // namespace dravik
