/*
 * Operates the control panel through a recording view that plays the user and dumps what the
 * controls show. Most tests open the panel on their own thread over two simulated devices, act on
 * sliders, checks or the tree, and compare the dump with the device nodes, the stored registry
 * values and the number of resets asked of the host. The fixture sets the shared driver state and
 * global values by hand and puts them back afterwards. A derived fixture runs the panel as a modal
 * dialog on a second thread to test a repeated request.
 */
#include "dravik/control_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/panel_resources.h"
#include "dravik/process_state.h"
#include "dravik/tests/discovery_sets.h"
#include "dravik/tests/registry_values.h"
#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/recording_view.h"
#include "platform/win/ui/records.h"

namespace dravik {
namespace {

int resetRequests = 0;

// Stands in for the host's message callback: it accepts each message but counts only reset
// requests.
int32_t CountReset(int32_t selector, int32_t, void*, double*) {
    if (selector == kAsioResetRequest) ++resetRequests;
    return 1;
}

bool Has(const Json::Value& list, int32_t id) {
    for (const Json::Value& value : list) {
        if (value.asInt() == id) return true;
    }
    return false;
}

// Object members in the dump are keyed by text, so control numbers are converted before a lookup.
std::string Key(int32_t id) { return std::to_string(id); }

// A panel opened on the test thread over a small device set, with a recording view.
class PanelTest : public test::DiscoveryTest {
protected:
    void SetUp() override {
        test::DiscoveryTest::SetUp();
        SetSystemHandle(reinterpret_cast<void*>(kConfigOnlyHandle));
        // Copied before any change, because opening and closing the panel alter the global values;
        // teardown writes the copy back.
        savedGlobals_ = Globals();
        Globals().flags = 0;
        resetRequests = 0;
        Driver().callbacks.asioMessage = &CountReset;
        Driver().state = kStateInitialised;
        Driver().hostBufferSize = 512;
        // Set so that a test can see the panel clear it on closing.
        Driver().audioDisabled = true;
        Rescan(test::SetText(
            {test::Device("Alpha", {test::Interface("alpha", {test::Pin("render", 2), test::Pin("render", 2),
                                                              test::Pin("capture", 1, 24, 8000, 96000)})}),
             test::StereoDevice("Beta")}));
        devices_ = Devices();
        ASSERT_EQ(devices_.size(), 2u);
        // Nothing selected but the first device: every interface and pin shows.
        for (DeviceNode* device : devices_) {
            device->flags &= ~kSelected;
            for (InterfaceNode* iface = device->FirstInterface(); iface != nullptr; iface = iface->Next()) {
                iface->flags &= ~kSelected;
                for (PinNode* pin = iface->FirstPin(); pin != nullptr; pin = pin->Next()) pin->flags &= ~kSelected;
            }
        }
        // Changes to a selected device are the ones that make the panel ask for a reset, so Alpha
        // is selected and Beta is not.
        devices_[0]->flags |= kSelected;
    }
    void TearDown() override {
        // A panel left open is closed while the callbacks are still in place, since closing asks
        // the host for a reset. The view goes before the panel because it was built on a reference
        // to it.
        if (panel_ != nullptr && !panel_->Ended()) view_->onClose();
        view_.reset();
        panel_.reset();
        Driver().callbacks = ASIOCallbacks{};
        Driver().state = kStateLoaded;
        Driver().audioDisabled = false;
        Globals() = savedGlobals_;
        SetSystemHandle(nullptr);
        test::DiscoveryTest::TearDown();
    }

    // Creates the dialog without a modal loop, so control returns to the test. The view is
    // attached first, and the template is named by its number passed in the pointer argument, as
    // Windows allows.
    void Open() {
        panel_ = std::make_unique<PanelController>();
        view_ = std::make_unique<winplat::RecordingView>(*panel_);
        ASSERT_NE(win::CreateDialogParamA(nullptr, reinterpret_cast<const char*>(uintptr_t{kPanelDialogId}), nullptr,
                                          panel_.get(), 0),
                  nullptr);
    }

    // Pins 0 and 1 are render pins and pin 2 is the capture pin; the index must stay within these
    // three.
    PinNode* AlphaPin(int index) {
        PinNode* pin = devices_[0]->FirstInterface()->FirstPin();
        for (int i = 0; i < index; ++i) pin = pin->Next();
        return pin;
    }

    std::vector<DeviceNode*> devices_;
    std::unique_ptr<PanelController> panel_;
    std::unique_ptr<winplat::RecordingView> view_;
    GlobalValues savedGlobals_;
};

TEST_F(PanelTest, OpensInTheAdvancedViewAndTheToggleSwitchesViews) {
    // The advanced bit is left out on purpose: opening the panel has to set it.
    Globals().flags = kFlagQuietTray;
    Open();
    EXPECT_NE(Globals().flags & kFlagAdvancedView, 0u);
    struct View {
        const char* name;
        bool advanced;
        const char* toggleText;
        size_t alphaChildren;
    };
    // The button names the view it leads to, not the current one. Alpha shows its one interface in
    // the advanced view and no children in the simple one.
    const View views[] = {{"advanced", true, "Simple View", 1}, {"simple", false, "Advanced Options", 0},
                          {"advanced again", true, "Simple View", 1}};
    for (size_t i = 0; i < std::size(views); ++i) {
        const View& view = views[i];
        // The first pass looks at the panel as it opened; later passes click first.
        if (i > 0) {
            ASSERT_TRUE(view_->onClick(kViewToggle));
        }
        Json::Value dump = view_->dump();
        EXPECT_EQ(Has(dump["visible"], kResampleCheck), view.advanced) << view.name;
        EXPECT_EQ(Has(dump["visible"], kKernelSlider), view.advanced) << view.name;
        EXPECT_EQ(Has(dump["visible"], kPicture), !view.advanced) << view.name;
        EXPECT_EQ(dump["labels"][Key(kViewToggle)].asString(), view.toggleText) << view.name;
        EXPECT_EQ(dump["tree"].size(), 2u) << view.name;
        EXPECT_EQ(dump["tree"][0]["children"].size(), view.alphaChildren) << view.name;
        EXPECT_EQ(dump["tree"][0]["text"].asString(), "Alpha") << view.name;
        EXPECT_EQ(dump["focus"].asInt(), kTreeId) << view.name;
    }
    Json::Value pins = view_->dump()["tree"][0]["children"][0]["children"];
    ASSERT_EQ(pins.size(), 3u);
    // The text comes from the pin's description: one channel, 8000 to 96000 Hz, 24 bits.
    EXPECT_EQ(pins[2]["text"].asString(), "In:   1x 8-96kHz, 24Bits");
    EXPECT_EQ(pins[0]["check"].asInt(), 1);
}

TEST_F(PanelTest, SlidersStoreAndShowTheirValues) {
    Open();
    struct Case {
        int32_t slider;
        int32_t position;
        int32_t label;
        const char* text;
    };
    // A position is a step, not a value: 24 on the buffer size slider means 512 samples, and on
    // the latency sliders a step is 16 samples, so 3 gives 48. The kernel slider shows its
    // position unchanged.
    const Case cases[] = {
        {kBufferSizeSlider, 24, kBufferSizeLabel, "아시오 버퍼 크기 = 512 Samples"},
        {kBufferSizeSlider, 0, kBufferSizeLabel, "아시오 버퍼 크기 = 64 Samples"},
        {kInLatencySlider, 3, kInLatencyLabel, "In:   48 Samples"},
        {kOutLatencySlider, 1, kOutLatencyLabel, "Out: 16 Samples"},
        {kKernelSlider, 3, kKernelLabel, "Kernel Buffers: 3"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(view_->onSlider(c.slider, c.position));
        EXPECT_EQ(view_->dump()["labels"][Key(c.label)].asString(), c.text);
    }
    // The second buffer size move, to position 0, is the one that remains.
    EXPECT_EQ(devices_[0]->bufferSize, 64u);
    EXPECT_EQ(devices_[0]->ltcyIn, 48u);
    EXPECT_EQ(devices_[0]->kernelBuffers, 3u);
    EXPECT_EQ(StoredValue("Defaults\\" + HexPart(devices_[0]->key), "LtcyIn"), 48u);

    // A move without the focus is not the user's.
    ASSERT_TRUE(view_->onSlider(kInLatencySlider, 5, false));
    EXPECT_EQ(devices_[0]->ltcyIn, 48u);
}

// For a real-time device the kernel buffer slider changes its meaning to an offset in milliseconds
// from 0 to 20, stored in another field. Moving it asks for no reset, although the device is
// selected.
TEST_F(PanelTest, RealtimeDeviceOffersTheBufferOffset) {
    devices_[0]->flags |= kRealtime;
    devices_[0]->FirstInterface()->flags |= kRealtime;
    Open();
    Json::Value slider = view_->dump()["sliders"][Key(kKernelSlider)];
    EXPECT_EQ(slider["min"].asInt(), 0);
    EXPECT_EQ(slider["max"].asInt(), 20);
    ASSERT_TRUE(view_->onSlider(kKernelSlider, 4));
    Json::Value dump = view_->dump();
    EXPECT_EQ(dump["labels"][Key(kKernelLabel)].asString(), "Buffer Offset: 4 ms");
    EXPECT_EQ(dump["labels"][Key(kHardwareBufferLabel)].asString(), "Allow Pull Mode (WaveRT)");
    EXPECT_EQ(devices_[0]->bufferPosition, 4u);
    EXPECT_EQ(resetRequests, 0);
}

TEST_F(PanelTest, BufferSizeSelectionFollowsThePreparedHostSize) {
    struct Case {
        int32_t state;
        int32_t hostSize;
        Json::Value selection;
    };
    Json::Value around(Json::arrayValue);
    around.append(23);
    around.append(25);
    Json::Value top(Json::arrayValue);
    top.append(39);
    top.append(40);
    // Without prepared buffers there is no marked range. A host size of 512 sits at position 24
    // and marks one step to either side, 23 to 25. 4096 lies beyond the scale, so the mark is held
    // at its upper end, 39 to 40.
    const Case cases[] = {{kStateInitialised, 512, Json::Value()},
                          {kStatePrepared, 512, around},
                          {kStateRunning, 4096, top}};
    Open();
    for (const Case& c : cases) {
        Driver().state = c.state;
        Driver().hostBufferSize = c.hostSize;
        // The state was changed behind the panel's back, so the message is sent by hand to make it
        // look again.
        view_->inspect([](winplat::DialogController& dialog) {
            win::SendMessageA(dialog.Window(), kPanelHostSizeMessage, 44100, 0);
        });
        EXPECT_EQ(view_->dump()["sliders"][Key(kBufferSizeSlider)]["selection"], c.selection) << c.state;
    }
}

TEST_F(PanelTest, OptionChecksOnlyClearBits) {
    struct Case {
        int32_t check;
        uint32_t deviceBit;
        bool setBefore;
    };
    // The first row clicks a box that is already clear: it stays clear, the bit stays off, and a
    // reset is still requested.
    const Case cases[] = {{kResampleCheck, kAlwaysResample, false},
                          {kResampleCheck, kAlwaysResample, true},
                          {kForce16BitCheck, kForce16Bit, true},
                          {kHardwareBufferCheck, kHardwareBuffer, true}};
    Open();
    for (const Case& c : cases) {
        if (c.setBefore) devices_[0]->flags |= c.deviceBit;
        // The bit was set directly in the node, and the refresh brings the check box in line with
        // it before the click.
        view_->inspect([](winplat::DialogController& dialog) {
            win::SendMessageA(dialog.Window(), kPanelRefreshMessage, 0, 0);
        });
        EXPECT_EQ(view_->dump()["checks"][Key(c.check)].asInt(), c.setBefore ? 1 : 0);
        resetRequests = 0;
        ASSERT_TRUE(view_->onClick(c.check));
        EXPECT_EQ(view_->dump()["checks"][Key(c.check)].asInt(), 0);
        EXPECT_EQ(devices_[0]->flags & c.deviceBit, 0u);
        EXPECT_EQ(resetRequests, 1) << "the device is selected";
    }
}

TEST_F(PanelTest, SelectingAPinDeselectsItsSiblingsOfTheSameFlow) {
    devices_[0]->FirstInterface()->flags |= kSelected;
    AlphaPin(0)->flags |= kSelected;
    AlphaPin(2)->flags |= kSelected;
    Open();
    // The selected only interface is not shown: the pins hang under the device.
    ASSERT_TRUE(view_->onTreeCheck({0, 1}));
    EXPECT_EQ(AlphaPin(0)->flags & kSelected, 0u);
    EXPECT_NE(AlphaPin(1)->flags & kSelected, 0u);
    EXPECT_NE(AlphaPin(2)->flags & kSelected, 0u) << "another data flow";
    EXPECT_EQ(resetRequests, 1);
    Json::Value pins = view_->dump()["tree"][0]["children"];
    EXPECT_EQ(pins[0]["check"].asInt(), 1);
    // In the dump 2 stands for a checked item and 1 for an unchecked one.
    EXPECT_EQ(pins[1]["check"].asInt(), 2);

    devices_[0]->flags &= ~kSelected;
    // Checking the same pin again turns it off, unlike a device in the simple view.
    ASSERT_TRUE(view_->onTreeCheck({0, 1}));
    EXPECT_EQ(AlphaPin(1)->flags & kSelected, 0u);
    EXPECT_EQ(resetRequests, 1) << "no reset while the device is not selected";
}

// Devices exclude one another in the simple view: checking Beta takes the selection from Alpha,
// with one reset for the whole change.
TEST_F(PanelTest, SimpleViewSelectsOneDevice) {
    Open();
    ASSERT_TRUE(view_->onClick(kViewToggle));
    ASSERT_TRUE(view_->onTreeCheck({1}));
    EXPECT_EQ(devices_[0]->flags & kSelected, 0u);
    EXPECT_NE(devices_[1]->flags & kSelected, 0u);
    Json::Value tree = view_->dump()["tree"];
    EXPECT_EQ(tree[0]["check"].asInt(), 1);
    EXPECT_EQ(tree[1]["check"].asInt(), 2);
    EXPECT_EQ(resetRequests, 1);
    // Checking it again keeps it selected.
    ASSERT_TRUE(view_->onTreeCheck({1}));
    EXPECT_NE(devices_[1]->flags & kSelected, 0u);
}

TEST_F(PanelTest, ColoursFollowTheControl) {
    Open();
    Json::Value colours = view_->dump()["colours"];
    struct Case {
        int32_t id;
        const char* background;
    };
    // Two backgrounds are expected, one for the tree header and the buffer size label and one for
    // the other entries, with the same text colour throughout.
    const Case cases[] = {{0, "51403C"}, {kTreeHeader, "362B27"}, {kBufferSizeLabel, "362B27"},
                          {kTreeId, "51403C"}, {kResampleCheck, "51403C"}};
    for (const Case& c : cases) {
        EXPECT_EQ(colours[Key(c.id)]["background"].asString(), c.background) << c.id;
        EXPECT_EQ(colours[Key(c.id)]["text"].asString(), "FFFFFF") << c.id;
    }
}

TEST_F(PanelTest, ClosingSavesTheGlobalsAndEnablesAudio) {
    Open();
    ASSERT_TRUE(view_->onMove(10, 20));
    ASSERT_TRUE(view_->onClose());
    EXPECT_FALSE(Driver().audioDisabled.load());
    // The position is packed into one value, y in the upper 16 bits and x in the lower, so 10 and
    // 20 are stored as 1310730.
    EXPECT_EQ(StoredValue("Defaults", "WndPos"), (20u << 16) | 10u);
    // The flags began at zero, so the only bit saved is the one that opening the panel set.
    EXPECT_EQ(StoredValue("Defaults", "Flags"), kFlagAdvancedView);
    EXPECT_TRUE(StoredValue("Defaults", "SampleRate").has_value());
    EXPECT_EQ(resetRequests, 1);
    EXPECT_EQ(PanelWindow(), nullptr);
}

TEST_F(PanelTest, RestoreDefaultsAsksForAReset) {
    Open();
    ASSERT_TRUE(view_->onClick(kRestoreButton));
    EXPECT_EQ(resetRequests, 1);
    // The button itself leaves only a pending mark and a reset request; the defaults are applied
    // at a later init.
    EXPECT_TRUE(TakePendingDefaults());
    EXPECT_FALSE(StoredValue("Defaults", "Flags").has_value()) << "nothing written until the next change";
}

TEST_F(PanelTest, InfoTipsReachTheTree) {
    Open();
    // The path runs through device, interface and pin. The interface has its own level here
    // because it is not selected.
    std::string tip = view_->infoTip({0, 0, 2});
    // Only the beginning is compared; the status text after it is left open.
    EXPECT_EQ(tip.rfind("PIN\r\nName: \"capture\"\r\nStatus: ", 0), 0u) << tip;
}

TEST_F(PanelTest, RestoreDefaultsRescansAtTheNextInitAndRefreshesThePanel) {
    TheDriver().init(reinterpret_cast<void*>(kConfigOnlyHandle));
    // The init may have rebuilt the tree, so the pointers from the fixture are fetched again.
    devices_ = Devices();
    devices_[0]->flags |= kSelected;
    Open();
    ASSERT_TRUE(view_->onSlider(kInLatencySlider, 3));
    ASSERT_TRUE(view_->onClick(kRestoreButton));
    // Plays the host's answer to the reset request; this init picks up the pending defaults.
    TheDriver().init(reinterpret_cast<void*>(kConfigOnlyHandle));
    // The panel learns of the new tree through a queued message, which has to be delivered before
    // the dump is read.
    winplat::PumpThreadMessages(false);
    EXPECT_EQ(StoredValue("Defaults\\" + HexPart(Devices()[0]->key), "LtcyIn"), 48u) << "kept until the next change";
    Json::Value dump = view_->dump();
    EXPECT_EQ(dump["labels"][Key(kInLatencyLabel)].asString(), "In:   32 Samples") << "the built-in default";
    EXPECT_EQ(dump["tree"].size(), 2u);
    EXPECT_TRUE(view_->onSlider(kOutLatencySlider, 2)) << "the panel works on the new tree";
    // Read through a fresh device list, because the saved pointers belong to the tree before the
    // second init.
    EXPECT_EQ(Devices()[0]->ltcyOut, 32u);
}

// The panel as the process's modal dialog, on its own thread.
class ModalPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        modal_ = std::make_shared<winplat::RecordingView>();
        winplat::SetDialogView(modal_);
        // Clears dialogs recorded earlier, so that the counts in a test cover its own dialogs
        // alone.
        winplat::ClearUiRecords();
    }
    void TearDown() override {
        // A test that closed the panel has already joined the thread. Otherwise it is ended here,
        // before the view is detached and the shared state is put back.
        if (runner_.joinable()) {
            modal_->onClose();
            runner_.join();
        }
        winplat::SetDialogView(nullptr);
        PanelTest::TearDown();
    }
    void OpenModal() {
        runner_ = std::thread([] { ShowControlPanel(reinterpret_cast<win::HWND>(kConfigOnlyHandle)); });
        // Returns only once the dialog is up, so that a second request cannot overtake the first.
        modal_->WaitOpen();
    }

    std::shared_ptr<winplat::RecordingView> modal_;
    std::thread runner_;
};

TEST_F(ModalPanelTest, ASecondRequestOnlyRaisesThePanel) {
    OpenModal();
    EXPECT_TRUE(PanelInUse());
    EXPECT_NE(CanUnloadNow(), win::S_OK) << "an open panel keeps the library";
    // Called from the test thread while the first dialog is open; it must return instead of
    // starting a modal loop of its own.
    ShowControlPanel(reinterpret_cast<win::HWND>(kConfigOnlyHandle));
    EXPECT_EQ(modal_->raised(), 1);
    // A dialog is recorded when it ends, so the count is still 0 here and becomes 1 after the
    // close.
    EXPECT_EQ(winplat::RecordedUi().dialogs.size(), 0u) << "no second dialog";
    ASSERT_TRUE(modal_->onClose());
    runner_.join();
    EXPECT_FALSE(PanelInUse());
    ASSERT_EQ(winplat::RecordedUi().dialogs.size(), 1u);
    EXPECT_EQ(winplat::RecordedUi().dialogs[0].templateId, kPanelDialogId);
    // The handle passed in is not used as the owner of the dialog.
    EXPECT_EQ(winplat::RecordedUi().dialogs[0].owner, nullptr);
}

}  // namespace
}  // namespace dravik
