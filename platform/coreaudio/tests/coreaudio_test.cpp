/*
 * Drives the COM audio interfaces against simulated endpoints described by a JSON text. The
 * fixture writes the text to a file, points CASIM_CONFIG at it and creates the enumerator, from
 * which the tests get devices, clients and render or capture services. Use therefore has to run
 * before Device or Client. The tests cover listing, format answers, stream timing, state
 * notifications and unusable configurations. Timing checks use bounds or retries, since a sleep
 * may last longer than asked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <thread>

#include "platform/com/com.h"
#include "platform/coreaudio/coreaudio.h"
#include "platform/win/com_memory.h"
#include "platform/win/test_support/sim_root.h"

using namespace win;

namespace {

// Mixes spellings on purpose for the reader: flow as a name and as the number 1, and a missing
// state that means active. The 9999-channel format and "bad" are dropped, which leaves the mic one
// format. No capture endpoint is marked as default.
const char kEndpoints[] = R"json({"endpoints": [
  {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "default": true,
   "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]], "shared": [[48000, 2, 16]]}},
  {"id": "hdmi", "name": "HDMI (Sim)", "flow": "render", "state": "unplugged"},
  {"id": "mic", "name": "Mic (Sim)", "flow": 1, "periodMs": 5,
   "formats": {"exclusive": [[44100, 2, 16], [44100, 9999, 16], "bad"]}}
 ], "events": [{"atMs": 150, "endpoint": "mic", "state": "disabled"}]})json";

// Owns the enumerator for a test. Interfaces handed out by Device and Client belong to the test,
// which must release them.
class CoreAudio : public ::testing::Test {
protected:
    void Use(const std::string& config) {
        std::string path = root_.path() + "/casim.json";
        winplattest::WriteWholeFile(path, config);
        // Set before the enumerator is created, so that the new one can find this configuration.
        setenv("CASIM_CONFIG", path.c_str(), 1);
        void* made = nullptr;
        // A failed ASSERT leaves only this function, not the test, and enumerator_ then stays as
        // it was.
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, &made));
        enumerator_ = static_cast<IMMDeviceEnumerator*>(made);
    }
    void TearDown() override {
        // Null when Use did not succeed or the test has already released it.
        if (enumerator_ != nullptr) enumerator_->Release();
        unsetenv("CASIM_CONFIG");
    }
    IMMDevice* Device(const char16_t* id) {
        IMMDevice* device = nullptr;
        EXPECT_EQ(S_OK, enumerator_->GetDevice(id, &device));
        return device;
    }
    IAudioClient* Client(const char16_t* id) {
        IMMDevice* device = Device(id);
        void* client = nullptr;
        EXPECT_EQ(S_OK, device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, &client));
        // The client holds its own reference, so the device can go at once.
        device->Release();
        return static_cast<IAudioClient*>(client);
    }

    winplattest::SimRoot root_;
    IMMDeviceEnumerator* enumerator_ = nullptr;
};

// GetId hands over memory that the caller must free, so the text is copied first.
std::u16string IdOf(IMMDevice* device) {
    char16_t* id = nullptr;
    EXPECT_EQ(S_OK, device->GetId(&id));
    std::u16string text = id;
    CoTaskMemFree(id);
    return text;
}

// Derives the dependent fields so that they agree: 2 channels, 44100 and 16 bits give 4 bytes per
// frame and 176400 per second. The closing 22 is the size of the extensible part after the basic
// header.
WAVEFORMATEXTENSIBLE Pcm(uint32_t channels, uint32_t rate, uint32_t bits) {
    WAVEFORMATEXTENSIBLE format{};
    format.Format = {WAVE_FORMAT_EXTENSIBLE, static_cast<WORD>(channels), rate, rate * channels * bits / 8,
                     static_cast<WORD>(channels * bits / 8), static_cast<WORD>(bits), 22};
    format.wValidBitsPerSample = static_cast<WORD>(bits);
    format.dwChannelMask = 3;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

// Each case gives the ids expected for a flow and state mask, in configuration order. The
// unplugged endpoint must show up only when the mask includes its state.
TEST_F(CoreAudio, ListsEndpointsByFlowAndState) {
    Use(kEndpoints);
    struct Case {
        EDataFlow flow;
        DWORD mask;
        std::vector<std::u16string> ids;
    } cases[] = {
        {eRender, DEVICE_STATE_ACTIVE, {u"spk"}},
        {eRender, DEVICE_STATEMASK_ALL, {u"spk", u"hdmi"}},
        {eCapture, DEVICE_STATE_ACTIVE, {u"mic"}},
        {eAll, DEVICE_STATE_UNPLUGGED, {u"hdmi"}},
    };
    for (const Case& c : cases) {
        IMMDeviceCollection* devices = nullptr;
        ASSERT_EQ(S_OK, enumerator_->EnumAudioEndpoints(c.flow, c.mask, &devices));
        UINT count = 0;
        devices->GetCount(&count);
        std::vector<std::u16string> ids;
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* device = nullptr;
            ASSERT_EQ(S_OK, devices->Item(i, &device));
            ids.push_back(IdOf(device));
            device->Release();
        }
        devices->Release();
        EXPECT_EQ(c.ids, ids) << c.flow << " " << c.mask;
    }
    // The default endpoint comes from the "default" flag in the configuration.
    IMMDevice* device = nullptr;
    ASSERT_EQ(S_OK, enumerator_->GetDefaultAudioEndpoint(eRender, eMultimedia, &device));
    EXPECT_EQ(u"spk", IdOf(device));
    IPropertyStore* store = nullptr;
    ASSERT_EQ(S_OK, device->OpenPropertyStore(STGM_READ, &store));
    PROPVARIANT name;
    ASSERT_EQ(S_OK, store->GetValue(PKEY_Device_FriendlyName, &name));
    EXPECT_EQ(u"Speakers (Sim)", std::u16string(name.pwszVal));
    // Frees the string held by the variant, so the name has to be compared before this.
    PropVariantClear(&name);
    store->Release();
    device->Release();
    // The mic is an active capture endpoint, but being the only one does not make it the default.
    EXPECT_EQ(E_NOTFOUND, enumerator_->GetDefaultAudioEndpoint(eCapture, eMultimedia, &device));
}

// The same format can get different answers per mode: 44100 is listed for exclusive use of the
// speakers but not for shared use.
TEST_F(CoreAudio, AnswersFormatsPerShareMode) {
    Use(kEndpoints);
    IAudioClient* client = Client(u"spk");
    struct Case {
        AUDCLNT_SHAREMODE mode;
        uint32_t channels, rate, bits;
        HRESULT expected;
    } cases[] = {
        {AUDCLNT_SHAREMODE_EXCLUSIVE, 2, 44100, 16, S_OK},
        {AUDCLNT_SHAREMODE_EXCLUSIVE, 2, 48000, 16, S_OK},
        {AUDCLNT_SHAREMODE_SHARED, 2, 44100, 16, AUDCLNT_E_UNSUPPORTED_FORMAT},
        {AUDCLNT_SHAREMODE_SHARED, 2, 48000, 16, S_OK},
        {AUDCLNT_SHAREMODE_EXCLUSIVE, 2, 96000, 16, AUDCLNT_E_UNSUPPORTED_FORMAT},
        {AUDCLNT_SHAREMODE_EXCLUSIVE, 2, 44100, 12, AUDCLNT_E_UNSUPPORTED_FORMAT},
    };
    for (const Case& c : cases) {
        WAVEFORMATEXTENSIBLE format = Pcm(c.channels, c.rate, c.bits);
        // Starts out non-null, so the check below proves that the call cleared it, even for a
        // refused format.
        WAVEFORMATEX* closest = reinterpret_cast<WAVEFORMATEX*>(&format);
        EXPECT_EQ(c.expected, client->IsFormatSupported(c.mode, &format.Format, &closest)) << c.rate << " " << c.mode;
        EXPECT_EQ(nullptr, closest);
    }
    WAVEFORMATEXTENSIBLE lying = Pcm(2, 44100, 16);
    // The rate, channels and bits are all supported, but 2 channels of 16 bits need 4 bytes per
    // frame, so the contradiction alone must cause the refusal.
    lying.Format.nBlockAlign = 1000;
    EXPECT_EQ(AUDCLNT_E_UNSUPPORTED_FORMAT, client->IsFormatSupported(AUDCLNT_SHAREMODE_EXCLUSIVE, &lying.Format, nullptr));
    client->Release();
}

// Fills the whole buffer, lets it play for at least 10 ms and checks the remaining padding from
// both sides.
TEST_F(CoreAudio, RenderPaddingDrainsAtTheRate) {
    Use(kEndpoints);
    IAudioClient* client = Client(u"spk");
    WAVEFORMATEXTENSIBLE format = Pcm(2, 44100, 16);
    ASSERT_EQ(S_OK, client->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, 0, 200000, 0, &format.Format, nullptr));
    UINT32 buffer = 0;
    REFERENCE_TIME latency = 0;
    client->GetBufferSize(&buffer);
    client->GetStreamLatency(&latency);
    // 200000 hns are 20 ms, which at 44100 makes 882 frames. The latency is one default period of
    // 10 ms.
    EXPECT_EQ(882u, buffer);
    EXPECT_EQ(100000, latency);
    void* service = nullptr;
    ASSERT_EQ(S_OK, client->GetService(IID_IAudioRenderClient, &service));
    auto* render = static_cast<IAudioRenderClient*>(service);
    // The render pointer was taken from service above, so this call may overwrite it.
    EXPECT_EQ(AUDCLNT_E_WRONG_ENDPOINT_TYPE, client->GetService(IID_IAudioCaptureClient, &service));
    BYTE* data = nullptr;
    EXPECT_EQ(AUDCLNT_E_BUFFER_TOO_LARGE, render->GetBuffer(buffer + 1, &data));
    ASSERT_EQ(S_OK, render->GetBuffer(buffer, &data));
    ASSERT_EQ(S_OK, render->ReleaseBuffer(buffer, 0));
    UINT32 padding = 0;
    client->GetCurrentPadding(&padding);
    EXPECT_EQ(buffer, padding);  // nothing plays before Start
    // Taken before Start and compared after the padding is read, so the measured time cannot be
    // shorter than the time played.
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, client->Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client->GetCurrentPadding(&padding);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The sleep lasts at least 10 ms, which plays at least 441 frames.
    EXPECT_LE(padding, buffer - 441u);
    // No more may have drained than the elapsed time allows: after 12 ms that is 529.2 plus 1 for
    // rounding, so at least about 351 frames remain. The minimum covers a machine so slow that the
    // buffer ran empty.
    EXPECT_GE(padding + 1, buffer - std::min<double>(buffer, elapsed * 44100 + 1));
    render->Release();
    client->Release();
}

TEST_F(CoreAudio, CaptureDeliversOnePacketPerPeriod) {
    Use(kEndpoints);
    IAudioClient* client = Client(u"mic");
    WAVEFORMATEXTENSIBLE format = Pcm(2, 44100, 16);
    ASSERT_EQ(S_OK, client->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, 0, 100000, 0, &format.Format, nullptr));
    void* service = nullptr;
    ASSERT_EQ(S_OK, client->GetService(IID_IAudioCaptureClient, &service));
    auto* capture = static_cast<IAudioCaptureClient*>(service);
    // Starts at 1 so that the zero expected before Start must come from the call.
    UINT32 next = 1;
    capture->GetNextPacketSize(&next);
    EXPECT_EQ(0u, next);
    ASSERT_EQ(S_OK, client->Start());
    // The first packet comes after one period; a loaded machine may take longer to deliver it.
    for (int tries = 0; next == 0 && tries < 10000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        capture->GetNextPacketSize(&next);
    }
    EXPECT_EQ(220u, next);  // 5 ms at 44100
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    UINT64 position = 1;
    ASSERT_EQ(S_OK, capture->GetBuffer(&data, &frames, &flags, &position, nullptr));
    EXPECT_EQ(220u, frames);
    EXPECT_EQ(0u, position % 220);  // a late reader finds the oldest packets dropped
    // The packet from the first GetBuffer has not been released yet, so a second one is out of
    // order.
    EXPECT_EQ(AUDCLNT_E_OUT_OF_ORDER, capture->GetBuffer(&data, &frames, &flags, &position, nullptr));
    EXPECT_EQ(S_OK, capture->ReleaseBuffer(frames));
    capture->Release();
    client->Release();
}

// Records state changes for the test to wait on. The mutex guards changes and thread, which are
// written on the notifying thread.
class Listener final : public IMMNotificationClient {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed counts, because the object lives on the test's stack and references do not control its
    // lifetime.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT OnDeviceStateChanged(const char16_t* id, DWORD state) override {
        std::lock_guard<std::mutex> hold(lock);
        changes.push_back({id, state});
        thread = std::this_thread::get_id();
        changed.notify_all();
        return S_OK;
    }
    HRESULT OnDeviceAdded(const char16_t*) override { return S_OK; }
    HRESULT OnDeviceRemoved(const char16_t*) override { return S_OK; }
    HRESULT OnDefaultDeviceChanged(EDataFlow, ERole, const char16_t*) override { return S_OK; }
    HRESULT OnPropertyValueChanged(const char16_t*, const PROPERTYKEY) override { return S_OK; }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<std::u16string, DWORD>> changes;
    std::thread::id thread;
};

// The client is made while the mic is still active; the event 150 ms after creation then disables
// it. The test checks both the notification and the effect on that existing client.
TEST_F(CoreAudio, ScheduledStateChangesReachClientsFromAnotherThread) {
    Listener listener;
    Use(kEndpoints);
    ASSERT_EQ(S_OK, enumerator_->RegisterEndpointNotificationCallback(&listener));
    IAudioClient* client = Client(u"mic");
    {
        std::unique_lock<std::mutex> hold(listener.lock);
        // The predicate also covers a change that arrived before the wait began.
        ASSERT_TRUE(listener.changed.wait_for(hold, std::chrono::seconds(5), [&] { return !listener.changes.empty(); }));
        EXPECT_EQ(u"mic", listener.changes[0].first);
        EXPECT_EQ(DEVICE_STATE_DISABLED, listener.changes[0].second);
        EXPECT_NE(std::this_thread::get_id(), listener.thread);
    }
    // Needed before the listener leaves scope, because the enumerator lives on until TearDown. The
    // listener's lock is already released here, so a callback still waiting for it can finish.
    EXPECT_EQ(S_OK, enumerator_->UnregisterEndpointNotificationCallback(&listener));
    WAVEFORMATEXTENSIBLE format = Pcm(2, 44100, 16);
    // Client creation succeeded earlier, so the state must be checked again when the stream is set
    // up.
    EXPECT_EQ(AUDCLNT_E_DEVICE_INVALIDATED, client->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, 0, 0, 0, &format.Format, nullptr));
    client->Release();
}

// Covers text that is not JSON, JSON that is not an object, and an object whose entries have no
// usable id. In all three the enumerator is still created and lists nothing.
TEST_F(CoreAudio, UnusableConfigurationsGiveNoEndpoints) {
    for (const char* config : {"not json", "[1, 2]", R"({"endpoints": [{"name": "no id"}, 7]})"}) {
        Use(config);
        IMMDeviceCollection* devices = nullptr;
        ASSERT_EQ(S_OK, enumerator_->EnumAudioEndpoints(eAll, DEVICE_STATEMASK_ALL, &devices));
        UINT count = 1;
        devices->GetCount(&count);
        EXPECT_EQ(0u, count) << config;
        devices->Release();
        // Use overwrites the pointer in the next round, so it is released here; the null keeps
        // TearDown from releasing it twice.
        enumerator_->Release();
        enumerator_ = nullptr;
    }
}

}  // namespace
