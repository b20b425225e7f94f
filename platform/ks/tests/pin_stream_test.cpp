/*
 * Runs a simulated KS audio filter through pin creation, state changes, packet streaming and
 * realtime buffers, and checks the error codes and the bytes that come out. A test writes a JSON
 * device description, opens the filter that it describes, creates a pin and drives it with
 * property requests. Packet tests queue their buffers first, set the pin running and then wait on
 * the event of each packet. Realtime tests ask for a cyclic buffer before the pin runs and look at
 * the position or the rendered bytes instead. The fixture holds the filter, pins and events that
 * the helpers share.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ks/pin_stream.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/test_support/sim_root.h"

namespace {

using namespace win;
using Clock = std::chrono::steady_clock;

// The defaults are stereo 16-bit at 48000 Hz, which lies inside the ranges of PinSet, so a plain
// {} is a format the pin takes. Braced rows fill the fields in this order.
struct Format {
    WORD tag = WAVE_FORMAT_EXTENSIBLE;
    WORD channels = 2;
    WORD container = 16;
    WORD validBits = 16;
    DWORD mask = 3;
    DWORD rate = 48000;
};

// A pin set with one render and one capture pin; `extra` adds keys to both.
std::string PinSet(const std::string& renderExtra, const std::string& captureExtra = "") {
    // Each extra is pasted right behind the closing bracket of "ranges", so a non-empty one must
    // begin with a comma. The render pin stands first and is pin 0, the capture pin is pin 1. Only
    // the render pin lists interface 1, which the realtime tests ask for.
    return R"({"devices": [{"hardwareId": "PCI\\VEN_1", "enumerator": "PCI", "interfaces": [
      {"path": "\\\\?\\sim#wave", "aliases": ["render", "capture", "realtime"], "pins": [
       {"dataflow": "render", "instances": [1, 0], "interfaces": [0, 1],
        "ranges": [{"channels": 2, "minBits": 16, "maxBits": 24, "minRate": 44100, "maxRate": 48000}])" +
           renderExtra + R"(},
       {"dataflow": "capture", "instances": [1, 0],
        "ranges": [{"channels": 2, "minBits": 16, "maxBits": 24, "minRate": 44100, "maxRate": 48000}])" +
           captureExtra + "}]}]}]}";
}

// Pins and events are recorded as they are made, so they are given back even when an ASSERT ends
// the test early. A test that closes a pin itself must clear pins_, or TearDown closes the same
// handle again.
class PinStreamTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Pins go before the filter they were created on.
        for (HANDLE pin : pins_) CloseHandle(pin);
        for (HANDLE event : events_) CloseHandle(event);
        if (filter_ != nullptr) CloseHandle(filter_);
        // The environment belongs to the whole process, so a later test would otherwise inherit
        // this path.
        unsetenv("KSIM_CONFIG");
    }

    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void UseSet(const std::string& text) {
        std::string path = root_.path() + "/set.json";
        winplattest::WriteWholeFile(path, text);
        // The variable must name the new file before the filter is opened, since the path opened
        // next exists only in that description.
        setenv("KSIM_CONFIG", path.c_str(), 1);
        filter_ = CreateFileA("\\\\?\\sim#wave", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, filter_);
    }

    // Returns the code of KsCreatePin, 0 for success, and records the handle only then.
    DWORD Create(DWORD pinId, const Format& f, HANDLE* pin, DWORD interfaceId = 0, DWORD sampleSize = 0) {
        // KsCreatePin gets just the address of connect and expects the format right behind it, so
        // both sit in one zeroed struct.
        struct {
            KSPIN_CONNECT connect;
            KSDATAFORMAT_WAVEFORMATEXTENSIBLE format;
        } request{};
        request.connect.Interface = {KSINTERFACESETID_Standard, interfaceId, 0};
        request.connect.Medium = {KSMEDIUMSETID_Standard, 0, 0};
        request.connect.PinId = pinId;
        request.connect.Priority = {KSPRIORITY_NORMAL, 1};
        auto& data = request.format.DataFormat;
        // A 64-byte KSDATAFORMAT is followed by 40 bytes of WAVEFORMATEXTENSIBLE (104) or 18 bytes
        // of WAVEFORMATEX (82).
        data.FormatSize = f.tag == WAVE_FORMAT_EXTENSIBLE ? 104 : 82;
        data.SampleSize = sampleSize;
        data.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
        data.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        data.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
        auto& wave = request.format.WaveFormatExt;
        wave.Format.wFormatTag = f.tag;
        wave.Format.nChannels = f.channels;
        wave.Format.nSamplesPerSec = f.rate;
        wave.Format.wBitsPerSample = f.container;
        // The frame size follows the container, not the valid bits: 24 valid bits in a 32-bit
        // stereo container take 2 * 32 / 8 = 8 bytes, packed 24-bit stereo takes 6.
        wave.Format.nBlockAlign = static_cast<WORD>(f.channels * f.container / 8);
        wave.Format.nAvgBytesPerSec = f.rate * wave.Format.nBlockAlign;
        // Counts the bytes that the extensible form adds behind WAVEFORMATEX; the plain form adds
        // none.
        wave.Format.cbSize = f.tag == WAVE_FORMAT_EXTENSIBLE ? 22 : 0;
        wave.wValidBitsPerSample = f.validBits;
        wave.dwChannelMask = f.mask;
        wave.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        // The render pin is written to, the capture pin is read from.
        DWORD access = pinId == 0 ? FILE_WRITE_DATA : FILE_READ_DATA;
        DWORD result = KsCreatePin(filter_, &request.connect, access, pin);
        if (result == 0) pins_.push_back(*pin);
        return result;
    }

    HANDLE Event() {
        // Auto-reset and unsignalled at first: a successful wait uses up the signal, so one
        // completion satisfies one wait.
        events_.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        return events_.back();
    }

    // Sends the KSPROPERTY with the value bytes directly behind it. A set passes its value that
    // way; a get passes size 0 and receives its answer in out.
    BOOL Property(HANDLE pin, const GUID& set, DWORD id, DWORD flags, const void* value, DWORD size, void* out = nullptr,
                  DWORD outSize = 0) {
        std::vector<uint8_t> in(sizeof(KSPROPERTY) + size);
        KSPROPERTY property{set, id, flags};
        std::memcpy(in.data(), &property, sizeof property);
        // A get hands in a null value, which must not reach memcpy.
        if (size != 0) std::memcpy(in.data() + sizeof property, value, size);
        DWORD returned = 0;
        OVERLAPPED overlapped{};
        return DeviceIoControl(pin, IOCTL_KS_PROPERTY, in.data(), static_cast<DWORD>(in.size()), out, outSize,
                               &returned, &overlapped);
    }

    BOOL SetState(HANDLE pin, DWORD state) {
        return Property(pin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_SET, &state, 4);
    }

    // The null base address leaves the place of the buffer open. The size granted comes back in
    // buffer, so callers check ActualBufferSize.
    BOOL CyclicBuffer(HANDLE pin, DWORD bytes, KSRTAUDIO_BUFFER& buffer) {
        KSRTAUDIO_BUFFER_PROPERTY request{{KSPROPSETID_RtAudio, KSPROPERTY_RTAUDIO_BUFFER, KSPROPERTY_TYPE_GET}, nullptr, bytes};
        DWORD returned = 0;
        return DeviceIoControl(pin, IOCTL_KS_PROPERTY, &request, sizeof request, &buffer, sizeof buffer, &returned, nullptr);
    }

    // One packet in flight. The request keeps pointers to the header, the OVERLAPPED and the
    // bytes, so a slot must neither move nor be resized until its event has fired.
    struct Slot {
        KSSTREAM_HEADER header{};
        OVERLAPPED overlapped{};
        std::vector<uint8_t> data;
    };

    // Queues one packet and expects it to stay pending: the call returns false with error 997,
    // ERROR_IO_PENDING. The outcome shows later in the slot.
    void Submit(HANDLE pin, Slot& slot, DWORD frames, DWORD align, bool read) {
        slot.data.resize(frames * align);
        slot.header.Size = sizeof(KSSTREAM_HEADER);
        slot.header.FrameExtent = frames * align;
        // A write states how many bytes are valid; a read starts at 0 and has the count filled in
        // on completion.
        slot.header.DataUsed = read ? 0 : frames * align;
        slot.header.Data = slot.data.data();
        if (slot.overlapped.hEvent == nullptr) slot.overlapped.hEvent = Event();
        EXPECT_FALSE(DeviceIoControl(pin, read ? IOCTL_KS_READ_STREAM : IOCTL_KS_WRITE_STREAM, nullptr, 0,
                                     &slot.header, sizeof slot.header, nullptr, &slot.overlapped));
        EXPECT_EQ(997u, GetLastError());
    }

    winplattest::SimRoot root_;
    HANDLE filter_ = nullptr;
    std::vector<HANDLE> pins_;
    std::vector<HANDLE> events_;
};

// Every row opens the device afresh with its own keys on the render pin and tries one format. 1169
// is ERROR_NO_MATCH, 1450 is ERROR_NO_SYSTEM_RESOURCES.
TEST_F(PinStreamTest, CreationFollowsTheAcceptRuleAndTheRanges) {
    struct Case {
        // Bare JSON keys without the leading comma, which the loop adds; an empty text adds
        // nothing.
        const char* accept;
        Format format;
        DWORD result;
    };
    // An accept list can narrow the ranges or reach past them: 32000 Hz lies below the minimum of
    // 44100 and still passes once "rates" names it. An empty list refuses everything, as the row
    // with no channels shows.
    const Case cases[] = {
        {"", {}, 0},
        {"", {WAVE_FORMAT_PCM, 2, 24, 24, 0, 44100}, 0},
        {"", {WAVE_FORMAT_EXTENSIBLE, 2, 32, 24, 3, 48000}, 0},
        {"", {WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 3, 96000}, 1169},      // above the range
        {"", {WAVE_FORMAT_EXTENSIBLE, 4, 16, 16, 15, 48000}, 1169},     // more channels than the range
        {"", {WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 7, 48000}, 1169},      // mask of three channels
        {"", {WAVE_FORMAT_EXTENSIBLE, 2, 32, 32, 3, 48000}, 1169},      // 32 valid bits
        {R"("accept": {"containers": [24]})", {WAVE_FORMAT_EXTENSIBLE, 2, 32, 24, 3, 48000}, 1169},
        {R"("accept": {"containers": [24]})", {WAVE_FORMAT_EXTENSIBLE, 2, 24, 24, 3, 48000}, 0},
        {R"("accept": {"tags": [1]})", {WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 3, 48000}, 1169},
        {R"("accept": {"masks": [0]})", {WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 3, 48000}, 1169},
        {R"("accept": {"channels": []})", {}, 1169},
        {R"("accept": {"rates": [32000]})", {WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 3, 32000}, 0},
        {R"("accept": {"error": 1450})", {}, 1450},
        {R"("refuseRates": [48000])", {}, 1169},
        {R"("refuseRates": [48000])", {WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 3, 44100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.accept) + " rate " + std::to_string(c.format.rate));
        UseSet(PinSet(*c.accept != 0 ? std::string(", ") + c.accept : ""));
        HANDLE pin = INVALID_HANDLE_VALUE;
        EXPECT_EQ(c.result, Create(0, c.format, &pin));
        // A refused creation must leave the handle invalid as well as return an error.
        EXPECT_EQ(c.result == 0, pin != INVALID_HANDLE_VALUE);
        // The next row opens the same path again, so this row's pin has to be gone by then.
        for (HANDLE open : pins_) CloseHandle(open);
        pins_.clear();
        CloseHandle(filter_);
    }
}

// PinSet grants one instance of the pin, so a second creation gets 1450 until the first handle is
// closed.
TEST_F(PinStreamTest, AnOpenPinTakesAnInstanceUntilClosed) {
    UseSet(PinSet(""));
    HANDLE first = INVALID_HANDLE_VALUE, second = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, Create(0, {}, &first));
    // The instance count is a property of the filter, which is asked with the pin number; the pin
    // handle is not involved.
    KSP_PIN request{{KSPROPSETID_Pin, KSPROPERTY_PIN_CINSTANCES, KSPROPERTY_TYPE_GET}, 0, 0};
    KSPIN_CINSTANCES counts{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &request, sizeof request, &counts, sizeof counts, &returned,
                                nullptr));
    EXPECT_EQ(1u, counts.CurrentCount);
    EXPECT_EQ(1450u, Create(0, {}, &second));
    CloseHandle(first);
    pins_.clear();
    EXPECT_EQ(0u, Create(0, {}, &second));
}

TEST_F(PinStreamTest, EveryAttemptIsTracedWithItsFormat) {
    UseSet(PinSet(""));
    std::string trace = root_.path() + "/trace.jsonl";
    setenv("WINPLAT_TRACE", trace.c_str(), 1);
    HANDLE pin = INVALID_HANDLE_VALUE;
    // Container and valid bits differ here, as do rate and interface from their defaults, so
    // swapped or defaulted fields would show. The sample size 8 is one frame, 2 * 32 / 8.
    Create(0, {WAVE_FORMAT_EXTENSIBLE, 2, 32, 24, 3, 44100}, &pin, 1, 8);
    unsetenv("WINPLAT_TRACE");
    std::istringstream lines(winplattest::ReadWholeFile(trace));
    std::string line, last;
    while (std::getline(lines, line)) {
        // The trace may hold other calls too; the last KsCreatePin line is the one to parse.
        if (line.find("KsCreatePin") != std::string::npos) last = line;
    }
    Json::Value event;
    std::istringstream text(last);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &event, nullptr));
    EXPECT_EQ(0xFFFE, event["tag"].asInt());
    EXPECT_EQ(2, event["channels"].asInt());
    EXPECT_EQ(32, event["container"].asInt());
    EXPECT_EQ(24, event["validBits"].asInt());
    EXPECT_EQ(3, event["mask"].asInt());
    EXPECT_EQ(44100, event["rate"].asInt());
    EXPECT_EQ(8, event["sampleSize"].asInt());
    EXPECT_EQ(1, event["interface"].asInt());
    // FILE_WRITE_DATA is 2, the access that Create asks for on pin 0.
    EXPECT_EQ(2, event["access"].asInt());
    EXPECT_EQ(0, event["result"].asInt());
}

TEST_F(PinStreamTest, WritePacketsCompleteInOrderAtThePinsPace) {
    UseSet(PinSet(""));
    HANDLE pin = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, Create(0, {}, &pin));
    Slot slots[4];
    for (int k = 0; k < 4; ++k) {
        Submit(pin, slots[k], 480, 4, false);
        // Submit sizes the buffer, so the pattern can only go in after the packet is queued. The
        // pin is not running yet, and the test counts on the bytes being taken at play time.
        std::fill(slots[k].data.begin(), slots[k].data.end(), static_cast<uint8_t>(k + 1));
    }
    // A paused pin holds its packets.
    ASSERT_TRUE(SetState(pin, KSSTATE_PAUSE));
    // A running pin would finish this packet in 10 ms (480 frames at 48000 Hz), so 50 ms is long
    // enough to see it held.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(slots[0].overlapped.hEvent, 50));
    // Taken before the state change, so the measured time cannot come out shorter than the playing
    // time.
    auto start = Clock::now();
    ASSERT_TRUE(SetState(pin, KSSTATE_RUN));
    for (Slot& slot : slots) ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slot.overlapped.hEvent, 5000));
    // Four packets of 10 ms cannot all be done sooner than 40 ms after the start.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(35));
    std::vector<uint8_t> rendered = winplat::KsRenderedBytes("\\\\?\\sim#wave", 0);
    ASSERT_EQ(4u * 480 * 4, rendered.size());
    // Packets are 480 * 4 = 1920 bytes apart, so the bytes at 0, 1920, 3840 and 5760 must read 1,
    // 2, 3 and 4.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(k + 1, rendered[k * 1920]) << k;
}

TEST_F(PinStreamTest, ReadPacketsCarryTheSourceWithDataUsedSet) {
    UseSet(PinSet("", R"(, "source": "pattern")"));
    HANDLE pin = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, Create(1, {WAVE_FORMAT_PCM, 2, 24, 24, 0, 44100}, &pin));
    Slot slots[3];
    // 100 frames of packed 24-bit stereo make 600 bytes.
    for (Slot& slot : slots) Submit(pin, slot, 100, 6, true);
    ASSERT_TRUE(SetState(pin, KSSTATE_RUN));
    size_t k = 0;
    for (Slot& slot : slots) {
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slot.overlapped.hEvent, 5000));
        EXPECT_EQ(600u, slot.header.DataUsed);
        EXPECT_EQ(600u, slot.overlapped.InternalHigh);
        // k runs on across the slots, so a gap or repeat between packets shows: the second packet
        // must begin with 600 % 251 = 98.
        for (uint8_t byte : slot.data) ASSERT_EQ(k++ % 251, byte);
    }
}

TEST_F(PinStreamTest, StoppingCancelsPacketsAndAStalledPinFallsSilent) {
    UseSet(PinSet("", R"(, "stallAfter": 1)"));
    HANDLE pin = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, Create(1, {}, &pin));
    Slot slots[2];
    // 48 frames last 1 ms, so the first packet fits before the stall and the second does not.
    for (Slot& slot : slots) Submit(pin, slot, 48, 4, true);
    ASSERT_TRUE(SetState(pin, KSSTATE_RUN));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slots[0].overlapped.hEvent, 5000));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(slots[1].overlapped.hEvent, 200));
    ASSERT_TRUE(SetState(pin, KSSTATE_STOP));
    // The zero timeout demands that the stop has finished the waiting packet by the time SetState
    // returns.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slots[1].overlapped.hEvent, 0));
    EXPECT_EQ(0u, slots[1].header.DataUsed);
    // Internal holds the completion status; anything but 0 tells a cancelled packet from a
    // finished one.
    EXPECT_NE(0u, slots[1].overlapped.Internal);
}

TEST_F(PinStreamTest, ARemovedDeviceFailsItsRequests) {
    UseSet(PinSet(R"(, "removeAfter": 1)"));
    HANDLE pin = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, Create(0, {}, &pin));
    Slot slot;
    Submit(pin, slot, 48, 4, false);
    ASSERT_TRUE(SetState(pin, KSSTATE_RUN));
    // The event has to fire although the device goes away after 1 ms; how the packet ended is not
    // checked.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slot.overlapped.hEvent, 5000));
    EXPECT_FALSE(SetState(pin, KSSTATE_STOP));
    // 1617 is ERROR_DEVICE_REMOVED.
    EXPECT_EQ(1617u, GetLastError());
}

TEST_F(PinStreamTest, AWavSinkWritesAPlayableFileUnderTheRoot) {
    UseSet(PinSet(R"(, "sink": "wav:out.wav")"));
    // A pin made again (a stream restart) goes on with the same file.
    for (int round = 0; round < 2; ++round) {
        HANDLE pin = INVALID_HANDLE_VALUE;
        ASSERT_EQ(0u, Create(0, {WAVE_FORMAT_PCM, 2, 16, 16, 0, 48000}, &pin));
        Slot slot;
        Submit(pin, slot, 48, 4, false);
        ASSERT_TRUE(SetState(pin, KSSTATE_RUN));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(slot.overlapped.hEvent, 5000));
        // Frees the single instance for the next round, and in the last round ends the pin before
        // the file is read.
        CloseHandle(pin);
        pins_.clear();
    }
    std::string file = winplattest::ReadWholeFile(root_.path() + "/ks/out.wav");
    // A 44-byte header and two rounds of 48 * 4 = 192 bytes. It is an ASSERT because the reads
    // below need the whole header.
    ASSERT_EQ(44u + 384, file.size());
    EXPECT_EQ(0, file.compare(0, 4, "RIFF"));
    uint32_t rate = 0, dataBytes = 0;
    // In a 44-byte WAV header the sample rate stands at offset 24 and the data size at offset 40.
    std::memcpy(&rate, file.data() + 24, 4);
    std::memcpy(&dataBytes, file.data() + 40, 4);
    EXPECT_EQ(48000u, rate);
    EXPECT_EQ(384u, dataBytes);
}

TEST_F(PinStreamTest, ARealtimePinsPositionRunsThroughItsCyclicBuffer) {
    UseSet(PinSet(""));
    HANDLE pin = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, Create(0, {}, &pin, 1));
    KSRTAUDIO_BUFFER buffer{};
    // 12288 bytes are 3072 frames, or 64 ms at 48000 Hz.
    ASSERT_TRUE(CyclicBuffer(pin, 12288, buffer));
    EXPECT_EQ(12288u, buffer.ActualBufferSize);
    DWORD returned = 0;
    KSRTAUDIO_HWREGISTER_PROPERTY registerRequest{
        {KSPROPSETID_RtAudio, KSPROPERTY_RTAUDIO_POSITIONREGISTER, KSPROPERTY_TYPE_GET}, nullptr};
    KSRTAUDIO_HWREGISTER hardware{};
    ASSERT_TRUE(DeviceIoControl(pin, IOCTL_KS_PROPERTY, &registerRequest, sizeof registerRequest, &hardware,
                                sizeof hardware, &returned, nullptr));
    KSRTAUDIO_HWLATENCY latency{};
    ASSERT_TRUE(Property(pin, KSPROPSETID_RtAudio, KSPROPERTY_RTAUDIO_HWLATENCY, KSPROPERTY_TYPE_GET, nullptr, 0,
                         &latency, sizeof latency));
    EXPECT_EQ(0u, latency.FifoSize % 4);
    // The register changes outside this thread; volatile makes the loop below read it anew each
    // time.
    auto* position = static_cast<volatile uint32_t*>(hardware.Register);
    ASSERT_NE(nullptr, position);
    EXPECT_EQ(0u, *position);
    ASSERT_TRUE(SetState(pin, KSSTATE_RUN));
    auto start = Clock::now();
    while (*position == 0 && Clock::now() - start < std::chrono::seconds(5)) Sleep(1);
    EXPECT_NE(0u, *position);
    // The position counts bytes from the start of the buffer, moves by whole 4-byte frames and
    // stays below the buffer size.
    EXPECT_EQ(0u, *position % 4);
    EXPECT_LT(*position, 12288u);
}

TEST_F(PinStreamTest, AStallingRealtimePinsPositionStandsStill) {
    UseSet(PinSet(R"(, "stallAfter": 50)"));
    HANDLE pin = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, Create(0, {}, &pin, 1));
    KSRTAUDIO_BUFFER buffer{};
    ASSERT_TRUE(CyclicBuffer(pin, 12288, buffer));
    ASSERT_TRUE(SetState(pin, KSSTATE_RUN));
    // Six times the stall limit: a pin that kept running would have rendered about 300 * 48 * 4 =
    // 57600 bytes by now.
    Sleep(300);
    // 50 ms at 48000 Hz, 4-byte frames, and nothing after.
    EXPECT_EQ(2400u * 4, winplat::KsRenderedBytes("\\\\?\\sim#wave", 0).size());
}

}  // namespace
