/*
 * Checks which nodes a scan selects, how nodes are found by position and how the rescan callback
 * works. Selection() turns the tree into a short text of selected positions, which the tests
 * compare with the expected one. One test saves a changed choice through SaveNodeSettings and
 * scans the same set again to see it kept. The last one has a callback ask for a second pass.
 */
#include <string>

#include "dravik/settings.h"
#include "dravik/tests/discovery_sets.h"

namespace dravik::test {
namespace {

// The selected nodes by position: "d0 d0i1 d0i1p0 ...".
std::string Selection() {
    std::string text;
    auto add = [&](const std::string& position, const NodeHeader* node) {
        if ((node->flags & kSelected) != 0) text += (text.empty() ? "" : " ") + position;
    };
    // Positions count every node, selected or not, so they match the order in the JSON as long as
    // nothing is dropped or moved.
    int d = 0;
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next(), ++d) {
        std::string dp = "d" + std::to_string(d);
        add(dp, device);
        int i = 0;
        for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next(), ++i) {
            std::string ip = dp + "i" + std::to_string(i);
            add(ip, interface);
            int p = 0;
            for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next(), ++p) {
                add(ip + "p" + std::to_string(p), pin);
            }
        }
    }
    return text;
}

Json::Value Render(uint32_t channels, uint32_t bits = 16, uint32_t minRate = 44100, uint32_t maxRate = 48000) {
    return Pin("render", channels, bits, minRate, maxRate);
}

Json::Value Capture(uint32_t channels) { return Pin("capture", channels); }

// If and Dev draw on one counter, so no two cases share a path or a device name. The hardware id
// is built from the name, which keeps settings stored for one case from steering the selection in
// the next.
int counter = 0;
Json::Value If(std::vector<Json::Value> pins) { return Interface("i" + std::to_string(counter++), std::move(pins)); }
Json::Value Dev(std::vector<Json::Value> interfaces) {
    return Device("dev" + std::to_string(counter++), std::move(interfaces));
}

struct SelectionCase {
    const char* label;
    std::vector<Json::Value> devices;
    const char* selected;
};

TEST_F(DiscoveryTest, DefaultSelection) {
    // Each level is chosen separately: "d0 d0i0p0 d0i1 d0i1p0" means that interface 0 is not
    // selected although its pin is. Render pins compare by channels, then bits, then highest rate.
    // On a tie a later pin wins unless its lowest rate is higher, so of 44100, 8000 and 44100 the
    // second stays. Between equal interfaces the later one wins.
    const SelectionCase cases[] = {
        {"best render and capture pin", {Dev({If({Render(2), Render(6), Capture(2)})})}, "d0 d0i0 d0i0p1 d0i0p2"},
        {"a pin below 44100 never replaces", {Dev({If({Render(2), Render(8, 16, 8000, 32000)})})}, "d0 d0i0 d0i0p0"},
        {"the first pin is taken anyway", {Dev({If({Render(8, 16, 8000, 32000), Render(2)})})}, "d0 d0i0 d0i0p0"},
        {"more bits, then a higher rate",
         {Dev({If({Render(2, 16), Render(2, 24, 44100, 48000), Render(2, 24, 44100, 96000), Render(2, 16, 8000, 192000)})})},
         "d0 d0i0 d0i0p2"},
        {"a lowest rate that is not higher", {Dev({If({Render(2, 24), Render(2, 24, 8000, 48000), Render(2, 24)})})},
         "d0 d0i0 d0i0p1"},
        {"the interface with the most channels", {Dev({If({Render(2)}), If({Render(8), Capture(2)})})},
         "d0 d0i0p0 d0i1 d0i1p0 d0i1p1"},
        {"a single pin that is not the device's best", {Dev({If({Render(2)}), If({Render(2)})})}, "d0 d0i0p0 d0i1 d0i1p0"},
        {"capture-only interfaces by their capture pins", {Dev({If({Capture(2)}), If({Capture(4)})})},
         "d0 d0i0p0 d0i1 d0i1p0"},
        {"a smaller render pin hides the capture pin", {Dev({If({Render(8)}), If({Render(2), Capture(8)})})},
         "d0 d0i0 d0i0p0 d0i1p0 d0i1p1"},
        {"no device qualifies: the last", {Dev({If({Render(2)})}), Dev({If({Capture(2)})})}, "d0i0 d0i0p0 d1 d1i0 d1i0p0"},
        {"the first device with several pins",
         {Dev({If({Render(2)})}), Dev({If({Render(2), Capture(2)})}), Dev({If({Render(2), Capture(2)})})},
         "d0i0 d0i0p0 d1 d1i0 d1i0p0 d1i0p1 d2i0 d2i0p0 d2i0p1"},
    };
    for (const SelectionCase& c : cases) {
        Rescan(SetText(c.devices));
        EXPECT_EQ(c.selected, Selection()) << c.label;
    }
}

TEST_F(DiscoveryTest, AStoredChoiceOfPinsIsKept) {
    // Built once and scanned twice, because a second call to Dev would produce a new hardware id
    // and the saved settings would not be found.
    std::string set = SetText({Dev({If({Render(2), Render(6), Capture(2)})})});
    Rescan(set);
    PinNode* stereo = FindPin(0, 0, 0);
    ASSERT_NE(nullptr, stereo);
    stereo->flags |= kSelected;
    SaveNodeSettings(stereo);
    PinNode* surround = FindPin(0, 0, 1);
    // The six-channel pin was the default choice, so it has to be deselected and saved too. The
    // capture pin is never saved and ends up unselected.
    surround->flags &= ~kSelected;
    SaveNodeSettings(surround);
    Rescan(set);
    EXPECT_EQ("d0 d0i0 d0i0p0", Selection()) << "one stored pin is choice enough";
}

TEST_F(DiscoveryTest, AnEmptySetHasNoTree) {
    Rescan(SetText({}));
    EXPECT_EQ(nullptr, FirstDevice());
    EXPECT_EQ(nullptr, FindDevice(0));
    EXPECT_EQ(nullptr, FindPin(0, 0, 0));
}

TEST_F(DiscoveryTest, NodesAreFoundByPosition) {
    Rescan(SetText({StereoDevice("a"), Dev({If({Render(2)}), If({Render(4), Capture(2)})})}));
    struct Case {
        int device, interface, pin;
        bool found;
    };
    // Device 0 has one interface with two pins, device 1 has two interfaces with one and two pins.
    // An index past the end or below zero gives null at any level.
    const Case cases[] = {{0, 0, 0, true}, {0, 0, 1, true}, {0, 0, 2, false}, {1, 1, 1, true},
                          {1, 2, 0, false}, {2, 0, 0, false}, {-1, 0, 0, false}, {0, -1, 0, false}};
    for (const Case& c : cases) {
        PinNode* pin = FindPin(c.device, c.interface, c.pin);
        EXPECT_EQ(c.found, pin != nullptr) << c.device << "/" << c.interface << "/" << c.pin;
        if (pin != nullptr) {
            // The links stored in the pin, the lookups by position and DeviceOf and InterfaceOf
            // must all lead to the same nodes.
            EXPECT_EQ(FindInterface(c.device, c.interface), pin->interface);
            EXPECT_EQ(FindDevice(c.device), pin->device);
            EXPECT_EQ(pin->device, DeviceOf(pin));
            EXPECT_EQ(pin->interface, InterfaceOf(pin));
        }
    }
}

int rescanCalls = 0;
int AskTwice(void* user) {
    ++rescanCalls;
    EXPECT_TRUE(RescanUnderWay());
    EXPECT_EQ(&rescanCalls, user);
    // A nonzero result asks for another pass: the first call returns 1, the second 0, so the count
    // ends at 2.
    return rescanCalls < 2;
}

TEST_F(DiscoveryTest, TheRescanCallbackCanAskForAnotherPass) {
    SetRescanCallback(&AskTwice, &rescanCalls);
    Rescan(SetText({StereoDevice("a")}));
    // Unregistered right after the scan so that later tests do not run into AskTwice.
    SetRescanCallback(nullptr, nullptr);
    EXPECT_EQ(2, rescanCalls);
    EXPECT_FALSE(RescanUnderWay());
}

}  // namespace
}  // namespace dravik::test
