/*
 * Drives the audio port against simulated endpoints, without the driver around it. Port() hands
 * each test a port whose exclusive formats are already probed; a test then opens it, creates the
 * host buffers, starts it and polls, in that order. The expected numbers follow from 44100 frames
 * per second and a 10 ms period, which give 441 frames.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ferrolin/audio_port.h"
#include "ferrolin/tests/driver_fixture.h"
#include "platform/com/com.h"

namespace ferrolintest {
namespace {

using namespace win;
using ferrolin::CMMAudioPort;

// Port() gives the caller a reference, which each test ends with Release.
class AudioPortTest : public DriverTest {
protected:
    // A port on the simulated endpoint `id`, with its formats probed in exclusive mode.
    CMMAudioPort* Port(const char16_t* id, int flow) {
        void* made = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, &made));
        auto* enumerator = static_cast<IMMDeviceEnumerator*>(made);
        IMMDevice* device = nullptr;
        EXPECT_EQ(S_OK, enumerator->GetDevice(id, &device));
        CMMAudioPort* port = CMMAudioPort::Create(flow, device, false);
        // The enumerator and the device are released before Activate, so the port has to keep what
        // it needs by itself.
        device->Release();
        enumerator->Release();
        EXPECT_TRUE(port->Activate());
        // The probe results are not checked here: a rate that the endpoint refuses shows up later
        // as one that ChooseFormat rejects.
        for (uint32_t rate : {44100u, 48000u, 96000u}) port->ProbeFormat(true, 2, 0x3, rate, 16);
        port->ReleaseClient();
        return port;
    }
};

// Polls as the engine does until `done` holds (false after 5 s).
template <typename Condition>
bool PollUntil(Condition done) {
    // The condition is tested before the deadline, so one that already holds succeeds without a
    // sleep. The steady clock keeps the limit independent of changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(AudioPortTest, ProbedRatesDecideWhatCanBeChosen) {
    UseEndpoints(kTwoEndpoints);
    CMMAudioPort* port = Port(u"spk", 0);
    EXPECT_EQ(u"Speakers (Sim)", port->name());
    struct Case {
        uint32_t rate;
        // 96000 was probed but is not offered by the endpoint, while 22050 was never probed; both
        // must be refused.
        bool chosen;
    } cases[] = {{44100, true}, {48000, true}, {96000, false}, {22050, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.chosen, port->ChooseFormat(true, c.rate)) << c.rate;
        EXPECT_FALSE(port->ChooseFormat(false, c.rate)) << c.rate;  // nothing shared was offered
    }
    port->Release();
}

TEST_F(AudioPortTest, ARenderPortWaitsForRoomForOneHostBuffer) {
    UseEndpoints(kTwoEndpoints);
    CMMAudioPort* port = Port(u"spk", 0);
    ASSERT_TRUE(port->Open(true, 44100, 10, true));
    // 44100 × 10 / 1000 = 441 frames per period, and the endpoint buffer holds two periods, 882
    // frames.
    EXPECT_EQ(441u, port->transferPeriod());
    EXPECT_EQ(882u, port->endpointBufferSize());
    ASSERT_TRUE(port->CreateBuffers(true, 441));
    EXPECT_TRUE(port->IsReady());
    // Two transfers of 441 frames fill the 882, so the port can be ready again only once Start
    // lets the endpoint drain.
    EXPECT_TRUE(port->Transfer(true, 0));
    EXPECT_TRUE(port->Transfer(true, 1));
    EXPECT_FALSE(port->IsReady());  // full, and not started: nothing drains
    ASSERT_TRUE(port->Start());
    ASSERT_TRUE(PollUntil([&] { return port->IsReady(); }));
    port->Close();
    port->Release();
}

TEST_F(AudioPortTest, ACapturePacketLargerThanTheRingIsDroppedWhole) {
    UseEndpoints(kTwoEndpoints);
    CMMAudioPort* port = Port(u"mic", 1);
    ASSERT_TRUE(port->Open(true, 44100, 10, true));
    ASSERT_TRUE(port->CreateBuffers(true, 32));  // the ring holds 256 frames; packets have 441
    ASSERT_TRUE(port->Start());
    EXPECT_TRUE(PollUntil([&] {
        // Checked at every poll, so that a block built from part of a packet fails the test
        // whenever it appears, although 441 frames would cover 32 many times.
        EXPECT_FALSE(port->IsReady());
        return port->droppedPackets() > 0;
    }));
    EXPECT_FALSE(port->IsReady());
    port->Close();
    port->Release();
}

TEST_F(AudioPortTest, CapturedPacketsBecomeHostBlocks) {
    UseEndpoints(kTwoEndpoints);
    CMMAudioPort* port = Port(u"mic", 1);
    ASSERT_TRUE(port->Open(true, 44100, 10, true));
    ASSERT_TRUE(port->CreateBuffers(true, 441));
    ASSERT_TRUE(port->Start());
    ASSERT_TRUE(PollUntil([&] { return port->IsReady(); }));
    ASSERT_TRUE(port->Transfer(true, 1));
    EXPECT_EQ(0u, port->droppedPackets());
    EXPECT_NE(nullptr, port->hostBlock(1));
    // Index 2 lies past the two buffer halves and answers null.
    EXPECT_EQ(nullptr, port->hostBlock(2));
    port->Close();
    port->Release();
}

}  // namespace
}  // namespace ferrolintest
