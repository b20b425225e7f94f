// The MIDI input calls over virtual devices: scanning, delivery, stop, unplug and close.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "midiin.h"
#include "midiin_virtual.h"

namespace {

struct Received {
    uint32_t message;
    uintptr_t p1;
    uintptr_t p2;
};

// Collects what the callback reports. Its methods take the lock because deliveries may come from
// another thread while the test reads; Kinds and Data return copies, so nothing is compared with
// the lock held. A recorder must outlive the handle opened with it, since closing calls back once
// more.
struct Recorder {
    std::mutex lock;
    std::vector<Received> calls;

    static void Proc(HMIDIIN, uint32_t message, uintptr_t instance, uintptr_t p1, uintptr_t p2) {
        auto* self = reinterpret_cast<Recorder*>(instance);
        std::lock_guard<std::mutex> guard(self->lock);
        self->calls.push_back({message, p1, p2});
    }
    std::vector<uint32_t> Kinds() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<uint32_t> kinds;
        for (const Received& r : calls) kinds.push_back(r.message);
        return kinds;
    }
    std::vector<uintptr_t> Data() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<uintptr_t> data;
        for (const Received& r : calls)
            if (r.message == MIM_DATA) data.push_back(r.p1);
        return data;
    }
};

std::u16string DeviceName(uint32_t id) {
    MIDIINCAPS caps{};
    if (midiInGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return u"<none>";
    return caps.szPname;
}

// Device id of a name in a fresh scan, or -1.
int FindDevice(const std::u16string& name) {
    // Ids refer to the list this call takes, so scanning first keeps the names read below and an
    // id later passed to midiInOpen in step.
    const uint32_t count = midiInGetNumDevs();
    for (uint32_t id = 0; id < count; ++id)
        if (DeviceName(id) == name) return static_cast<int>(id);
    return -1;
}

// Virtual devices outlive a single test, so the reset on both sides keeps one test's names and ids
// out of the next.
class MidiInTest : public ::testing::Test {
protected:
    void SetUp() override { midiInVirtualReset(); }
    void TearDown() override { midiInVirtualReset(); }

    // A failed EXPECT does not end the test, so a caller that depends on the handle has to check
    // it for nullptr itself.
    HMIDIIN Open(const std::u16string& name, Recorder* recorder) {
        HMIDIIN handle = nullptr;
        const int id = FindDevice(name);
        EXPECT_GE(id, 0);
        EXPECT_EQ(midiInOpen(&handle, static_cast<uint32_t>(id), &Recorder::Proc,
                             reinterpret_cast<uintptr_t>(recorder), CALLBACK_FUNCTION),
                  uint32_t(MMSYSERR_NOERROR));
        return handle;
    }
};

TEST_F(MidiInTest, VirtualDevicesAreListedInCreationOrderUntilUnplugged) {
    ASSERT_EQ(midiInVirtualCreate("Keys A"), 0);
    ASSERT_EQ(midiInVirtualCreate("Keys B"), 0);
    EXPECT_EQ(midiInVirtualCreate("Keys A"), -1);
    EXPECT_EQ(midiInVirtualCreate(""), -1);
    ASSERT_GE(midiInGetNumDevs(), 2u);
    EXPECT_EQ(DeviceName(0), u"Keys A");
    EXPECT_EQ(DeviceName(1), u"Keys B");
    ASSERT_EQ(midiInVirtualUnplug("Keys A"), 0);
    EXPECT_EQ(midiInVirtualUnplug("Keys A"), -1);
    EXPECT_EQ(FindDevice(u"Keys A"), -1);
    // Ids are positions rather than lasting identities: with Keys A gone, Keys B moves from 1 to
    // 0.
    EXPECT_EQ(FindDevice(u"Keys B"), 0);
}

TEST_F(MidiInTest, StartedHandleReceivesPackedMessagesInOrder) {
    midiInVirtualCreate("Keys");
    Recorder recorder;
    HMIDIIN handle = Open(u"Keys", &recorder);
    ASSERT_NE(handle, nullptr);
    midiInVirtualSend("Keys", 0x90, 60, 100);  // before the start: dropped
    // Delivery is asynchronous: draining the queue here makes sure the message is dealt with
    // before the handle starts.
    midiInVirtualWaitIdle();
    ASSERT_EQ(midiInStart(handle), uint32_t(MMSYSERR_NOERROR));
    EXPECT_EQ(midiInVirtualSend("Keys", 0x93, 60, 90), 1);
    midiInVirtualSend("Keys", 0x83, 60, 0);
    midiInVirtualSend("Keys", 0xB0, 64, 127);
    midiInVirtualWaitIdle();
    // The status byte sits lowest, then the two data bytes: 0x93, 60 (0x3C) and 90 (0x5A) give
    // 0x5A3C93.
    EXPECT_EQ(recorder.Data(), (std::vector<uintptr_t>{0x5A3C93, 0x003C83, 0x7F40B0}));
    midiInStop(handle);
    midiInVirtualSend("Keys", 0x90, 61, 1);
    midiInVirtualWaitIdle();
    EXPECT_EQ(recorder.Data().size(), 3u);
    EXPECT_EQ(midiInClose(handle), uint32_t(MMSYSERR_NOERROR));
    EXPECT_EQ(recorder.Kinds().front(), uint32_t(MIM_OPEN));
    EXPECT_EQ(recorder.Kinds().back(), uint32_t(MIM_CLOSE));
    EXPECT_EQ(midiInVirtualSend("Keys", 0x90, 60, 1), 0);
}

TEST_F(MidiInTest, UnpluggingAnOpenDeviceReportsCloseOnce) {
    midiInVirtualCreate("Keys");
    Recorder recorder;
    HMIDIIN handle = Open(u"Keys", &recorder);
    midiInStart(handle);
    midiInVirtualSend("Keys", 0x90, 60, 100);
    midiInVirtualUnplug("Keys");
    midiInVirtualWaitIdle();
    // The handle survives the unplug: starting it reports the missing driver, but it still has to
    // be closed, and that close must not add a second MIM_CLOSE.
    EXPECT_EQ(midiInStart(handle), uint32_t(MMSYSERR_NODRIVER));
    EXPECT_EQ(midiInClose(handle), uint32_t(MMSYSERR_NOERROR));
    // The message queued before the unplug still arrives; then one close.
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint32_t>{MIM_OPEN, MIM_DATA, MIM_CLOSE}));
}

TEST_F(MidiInTest, BadDeviceNumbersAndStaleScansFail) {
    midiInVirtualCreate("Keys");
    const int id = FindDevice(u"Keys");
    ASSERT_GE(id, 0);
    midiInVirtualUnplug("Keys");  // after the scan
    HMIDIIN handle = nullptr;
    // The id was valid in the last scan, so the error is a missing driver; an id equal to the
    // count of a fresh scan is a bad id instead.
    EXPECT_EQ(midiInOpen(&handle, static_cast<uint32_t>(id), nullptr, 0, CALLBACK_FUNCTION),
              uint32_t(MMSYSERR_NODRIVER));
    EXPECT_EQ(handle, nullptr);
    const uint32_t count = midiInGetNumDevs();
    EXPECT_EQ(midiInOpen(&handle, count, nullptr, 0, CALLBACK_FUNCTION), uint32_t(MMSYSERR_BADDEVICEID));
    MIDIINCAPS caps{};
    EXPECT_EQ(midiInGetDevCaps(count, &caps, sizeof caps), uint32_t(MMSYSERR_BADDEVICEID));
    // With no other device present, id 0 does not exist either, so this result needs the size to
    // be checked before the id.
    EXPECT_EQ(midiInGetDevCaps(0, &caps, sizeof caps - 1), uint32_t(MMSYSERR_INVALPARAM));
    EXPECT_EQ(midiInClose(nullptr), uint32_t(MMSYSERR_INVALHANDLE));
    char text[64];
    EXPECT_EQ(midiInGetErrorText(MMSYSERR_BADDEVICEID, text, sizeof text), uint32_t(MMSYSERR_NOERROR));
    EXPECT_STREQ(text, "The device number is out of range.");
    char tiny[5];
    midiInGetErrorText(MMSYSERR_NODRIVER, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "The ");
}

TEST_F(MidiInTest, LongNamesAreCutAtCharacterBoundaries) {
    // Sizes are in UTF-16 units, where the four-byte character takes two: 62 + 2 would be 64, so
    // it is dropped whole, while 61 + 2 fills 63 and pushes out the x.
    const struct {
        std::string name;
        size_t units;
    } cases[] = {
        {std::string(70, 'k'), 63},
        {std::string(62, 'k') + "\xF0\x9F\x8E\xB9", 62},       // a pair would end past unit 63
        {std::string(61, 'k') + "\xF0\x9F\x8E\xB9" "x", 63},   // it fits
        {"Pi\xC3\xA1no \xFF", 7},                              // a stray byte reads as U+FFFD
    };
    for (const auto& c : cases) {
        midiInVirtualReset();
        ASSERT_EQ(midiInVirtualCreate(c.name.c_str()), 0);
        midiInGetNumDevs();
        EXPECT_EQ(DeviceName(0).size(), c.units) << c.name;
    }
    // Each round resets before it creates, so the last case's device is still listed here.
    EXPECT_EQ(DeviceName(0), u"Pi\u00e1no \ufffd");
}

}  // namespace
