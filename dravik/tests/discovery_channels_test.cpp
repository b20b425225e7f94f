/*
 * Checks how open pins become numbered, named channels and what rate window they leave. A test
 * describes devices, Rescan builds the tree from them, and Number marks the pins open and numbers
 * them; the results are read from OpenPins and ChannelName. Number must come after Rescan, since
 * it works on the tree's pins.
 */
#include <string>

#include "dravik/tests/discovery_sets.h"

namespace dravik::test {
namespace {

// Pins open in a later stage; here every pin of the tree counts as open.
void OpenEveryPin() {
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
            for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
                // A non-null value is enough to mark the pin as open; these tests do not use it as
                // a handle.
                pin->handle = reinterpret_cast<win::HANDLE>(uintptr_t{0x10});
            }
        }
    }
}

void Number(bool inputsDisabled = false) {
    OpenEveryPin();
    // The list outlives each test, so counts from an earlier numbering are cleared first.
    OpenPins().Reset();
    NumberChannels(inputsDisabled);
}

std::string Name(int channel, bool isInput, int32_t* group = nullptr) {
    char name[32] = {};
    int32_t g = ChannelName(channel, isInput, name, sizeof name);
    if (group != nullptr) *group = g;
    return name;
}

class ChannelTest : public DiscoveryTest {
protected:
    void TearDown() override {
        // The list points to pins in the tree, so it is emptied before the base class tears down.
        OpenPins().Reset();
        DiscoveryTest::TearDown();
    }
};

TEST_F(ChannelTest, AMonoPinTakesTwoChannelNumbers) {
    Rescan(SetText({Device("d", {Interface("d", {Pin("render", 1), Pin("render", 2)}, "Speakers")})}));
    Number();
    EXPECT_EQ(4u, OpenPins().outputChannels);
    EXPECT_EQ(0u, OpenPins().inputChannels);
    // The mono pin takes channels 0 and 1 and the stereo pin 2 and 3; the number in the name
    // starts again at 1 for each pin.
    const char* names[] = {"Speakers 1", "Speakers 2", "Speakers 1", "Speakers 2"};
    for (int channel = 0; channel < 4; ++channel) {
        int32_t group = 0;
        EXPECT_EQ(names[channel], Name(channel, false, &group)) << channel;
        EXPECT_EQ(static_cast<int32_t>(Devices()[0]->key), group);
    }
    PinNode* mono = Devices()[0]->FirstInterface()->FirstPin();
    EXPECT_EQ(0u, mono->firstChannel);
    EXPECT_EQ(2u, mono->Next()->firstChannel);
}

TEST_F(ChannelTest, UnconnectedChannelsAreNamedByNumber) {
    Rescan(SetText({}));
    Number();
    int32_t group = 0;
    EXPECT_EQ("Not Connected 1", Name(0, true, &group));
    EXPECT_EQ(-1, group);
    EXPECT_EQ("Not Connected 2", Name(1, false, &group));
    EXPECT_EQ(-1, group);
}

TEST_F(ChannelTest, CaptureComesFirstUnlessInputsAreDisabled) {
    Rescan(SetText({StereoDevice("a"), Device("b", {Interface("b", {Pin("capture", 4)})})}));
    Number();
    EXPECT_EQ(6u, OpenPins().inputChannels);
    EXPECT_EQ(2u, OpenPins().outputChannels);
    ASSERT_EQ(3u, OpenPins().count);
    EXPECT_EQ(kDataFlowCapture, OpenPins().pins[0]->dataFlow);
    EXPECT_EQ(kDataFlowCapture, OpenPins().pins[1]->dataFlow);
    EXPECT_EQ(kDataFlowRender, OpenPins().pins[2]->dataFlow);
    EXPECT_EQ(2u, OpenPins().standardCapture);
    EXPECT_EQ(1u, OpenPins().standardRender);
    // Inputs 0 and 1 belong to the first device and 2 to 5 to the second, so channel 4 is the
    // third of its pin.
    EXPECT_EQ("Wave 3", Name(4, true));
    // Numbering the same tree again without inputs leaves the one render pin.
    Number(true);
    EXPECT_EQ(0u, OpenPins().inputChannels);
    EXPECT_EQ(1u, OpenPins().count);
}

TEST_F(ChannelTest, NameBases) {
    struct Case {
        const char* label;
        const char* friendlyName;
        const char* service;
        const char* location;
        const char* render;
        const char* capture;
    };
    // Words are dropped from the front until the name is short enough, with more room for capture
    // than for render: the 33-character name keeps 19 characters for render and 25 for capture. A
    // name without spaces is cut at the end instead, to 24 and 27. The location replaces the name
    // only for the usbaudio service, and only if it is not empty.
    const Case cases[] = {
        {"usb location", "USB Audio Device", "usbaudio", "Desk Headset", "Desk Headset 1", "Desk Headset 1"},
        {"usb without location", "USB Audio Device", "usbaudio", "", "USB Audio Device 1", "USB Audio Device 1"},
        {"not usbaudio", "USB Audio Device", "sim", "Desk Headset", "USB Audio Device 1", "USB Audio Device 1"},
        {"leading words dropped", "Talvern HDA Line Out Mic", "sim", "", "HDA Line Out Mic 1",
         "Talvern HDA Line Out Mic 1"},
        {"render keeps under 23", "One Two Three Four Five Six Seven", "sim", "", "Four Five Six Seven 1",
         "Three Four Five Six Seven 1"},
        {"no space to cut at", "Abcdefghijklmnopqrstuvwxyz0123456789", "sim", "", "Abcdefghijklmnopqrstuvwx 1",
         "Abcdefghijklmnopqrstuvwxyz0 1"},
    };
    for (const Case& c : cases) {
        Json::Value device =
            Device("d", {Interface("d", {Pin("render", 2), Pin("capture", 2)}, c.friendlyName)}, c.service);
        device["location"] = c.location;
        Rescan(SetText({device}));
        Number();
        EXPECT_EQ(c.render, Name(0, false)) << c.label;
        EXPECT_EQ(c.capture, Name(0, true)) << c.label;
    }
}

TEST_F(ChannelTest, TheOpenPinsSetTheRateWindow) {
    struct Case {
        const char* label;
        std::vector<Json::Value> pins;
        uint32_t low, high;
        bool resampling;
    };
    // The window runs from the highest low to the lowest high: 44100 against 8000 gives 44100,
    // 48000 against 96000 gives 48000. A low of 48000 is taken as 44100 with resampling on; the
    // window that ends at 32000 stays as it is, without resampling.
    const Case cases[] = {
        {"overlap", {Pin("render", 2, 16, 44100, 48000), Pin("capture", 2, 16, 8000, 96000)}, 44100, 48000, false},
        {"a 48000-only pin counts as 44100", {Pin("render", 2, 16, 48000, 96000)}, 44100, 96000, true},
        {"slow pins", {Pin("render", 2, 16, 8000, 32000)}, 8000, 32000, false},
    };
    for (const Case& c : cases) {
        Rescan(SetText({Device("d", {Interface("d", c.pins)})}));
        Number();
        EXPECT_EQ(c.low, OpenPins().windowLow) << c.label;
        EXPECT_EQ(c.high, OpenPins().windowHigh) << c.label;
        EXPECT_EQ(c.resampling, OpenPins().resampling) << c.label;
        EXPECT_EQ(512u, OpenPins().preferredBufferSize) << c.label;
    }
}

}  // namespace
}  // namespace dravik::test
