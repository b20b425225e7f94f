// "Asio Fixture": a test-only ASIO driver with 2 inputs and 2 outputs that runs a timed loop of
// buffer switches, its inputs echoing its outputs of the half before.
//   ASIO_FIXTURE_RESET_AFTER=K   one reset request (asioMessage 3) after K switches
//   ASIO_FIXTURE_TIMEINFO=1      calls bufferSwitchTimeInfo instead of bufferSwitch
//   ASIO_FIXTURE_LOG=FILE        appends "attach", "getclassobject", "detach" as they happen
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/asio/asio.h"
#include "platform/win/win.h"
#include "platform/winreg/registry.h"

using namespace win;

namespace {

constexpr char kDriverName[] = "Asio Fixture";
// The same id twice: the text goes into the registry, the binary form is compared with requested
// ids. Change both together, along with the copies in the tests.
constexpr char kClsidText[] = "{7E5A1C93-2D4B-4F08-B6E1-93C0A4D8F215}";
constexpr CLSID kClsid = {0x7E5A1C93, 0x2D4B, 0x4F08, {0xB6, 0xE1, 0x93, 0xC0, 0xA4, 0xD8, 0xF2, 0x15}};
constexpr int32_t kChannels = 2;  // each direction
constexpr int32_t kMinFrames = 64, kMaxFrames = 4096, kPreferredFrames = 256;

HMODULE thisModule = nullptr;
// DllCanUnloadNow agrees to an unload only when this and serverLocks are both zero.
std::atomic<int> liveObjects{0};
std::atomic<int> serverLocks{0};
// Belongs to the library, not to a driver object, and is not cleared again: a host that reopens
// the driver after the reset is not asked a second time until the library has been loaded afresh.
std::atomic<bool> resetRequested{false};

// Opens and closes the file for each line, so lines from several loads, or from a forked child,
// collect in one file in the order they happen. Does nothing when the variable is unset or empty.
void Log(const char* line) {
    const char* path = std::getenv("ASIO_FIXTURE_LOG");
    if (path == nullptr || *path == 0) return;
    if (FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%s\n", line);
        std::fclose(out);
    }
}

// Unset or non-numeric text gives 0, which leaves either setting off.
long EnvNumber(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}

uint64_t NowNanoseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Cuts text that is too long and still terminates it within size bytes.
void CopyName(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

// The host's calls move state_ between 0 and 3, while a thread made by start() calls Switch() once
// per buffer period. Sample buffers are replaced or cleared only after stop() has waited for that
// thread to end, so Switch() needs no lock to use them.
class FixtureDriver final : public IASIO {
public:
    FixtureDriver() { ++liveObjects; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        // The driver's interface has no id of its own here: the class id is also the interface id
        // to ask for.
        if (iid == IID_IUnknown || iid == kClsid) {
            *object = static_cast<IASIO*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    // disposeBuffers() ends the loop thread first, since that thread runs on this object.
    // liveObjects is a global, so it can still be lowered after the delete.
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) {
            disposeBuffers();
            delete this;
            --liveObjects;
        }
        return left;
    }

    ASIOBool init(void*) override {
        // The settings are read at init, so the environment must be set before it. A repeated init
        // reads them again but does not lower a state already reached.
        resetAfter_ = EnvNumber("ASIO_FIXTURE_RESET_AFTER");
        timeInfo_ = EnvNumber("ASIO_FIXTURE_TIMEINFO") == 1;
        if (state_ == 0) state_ = 1;
        return 1;
    }
    ASIOError getDriverName(char* name) override {
        if (name == nullptr) return ASE_InvalidParameter;
        CopyName(name, kAsioNameSize, kDriverName);
        return ASE_OK;
    }
    int32_t getDriverVersion() override { return 1; }
    ASIOError getErrorMessage(char* text) override {
        if (text == nullptr) return ASE_InvalidParameter;
        CopyName(text, kAsioErrorTextSize, "Asio Fixture: no error");
        return ASE_OK;
    }
    // Needs buffers, and restarts a running loop. The counter goes back to 0 so that the first
    // switch uses half 0 at position 0, and stopping_ must be cleared before the thread exists or
    // the loop would end at once. If no thread can be made, state_ stays 2 and start() can be
    // tried again.
    ASIOError start() override {
        if (state_ < 2) return ASE_NotPresent;
        if (state_ == 3) stop();
        counter_ = 0;
        stopping_ = false;
        thread_ = CreateThread(nullptr, 256 * 1024, &FixtureDriver::LoopEntry, this, 0, nullptr);
        if (thread_ == nullptr) return ASE_NoMemory;
        state_ = 3;
        return ASE_OK;
    }
    // Waits for a switch in progress to finish, including the host's callback. It must therefore
    // not be called from within a callback, where the loop thread would wait for itself. In any
    // state but 3 it does nothing and still succeeds.
    ASIOError stop() override {
        if (state_ == 3) {
            stopping_ = true;
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            thread_ = nullptr;
            state_ = 2;
        }
        return ASE_OK;
    }
    ASIOError getChannels(int32_t* inputs, int32_t* outputs) override {
        if (inputs == nullptr || outputs == nullptr) return ASE_InvalidParameter;
        *inputs = kChannels;
        *outputs = kChannels;
        return ASE_OK;
    }
    ASIOError getLatencies(int32_t* input, int32_t* output) override {
        if (input == nullptr || output == nullptr) return ASE_InvalidParameter;
        *input = frames_;
        *output = frames_;
        return ASE_OK;
    }
    ASIOError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) override {
        if (minimum == nullptr || maximum == nullptr || preferred == nullptr || granularity == nullptr) {
            return ASE_InvalidParameter;
        }
        *minimum = kMinFrames;
        *maximum = kMaxFrames;
        *preferred = kPreferredFrames;
        *granularity = -1;  // powers of two
        return ASE_OK;
    }
    ASIOError canSampleRate(ASIOSampleRate rate) override {
        return (rate == 44100 || rate == 48000 || rate == 88200 || rate == 96000) ? ASE_OK : ASE_NoClock;
    }
    ASIOError getSampleRate(ASIOSampleRate* rate) override {
        if (rate == nullptr) return ASE_InvalidParameter;
        *rate = rate_;
        return ASE_OK;
    }
    ASIOError setSampleRate(ASIOSampleRate rate) override {
        ASIOError accepted = canSampleRate(rate);
        if (accepted == ASE_OK) rate_ = rate;
        return accepted;
    }
    // count carries the room in the array on entry and the number of entries filled, 1, on return.
    ASIOError getClockSources(ASIOClockSource* clocks, int32_t* count) override {
        if (clocks == nullptr || count == nullptr || *count < 1) return ASE_InvalidParameter;
        clocks[0] = ASIOClockSource{0, -1, 0, 1, {}};
        CopyName(clocks[0].name, kAsioNameSize, "Internal");
        *count = 1;
        return ASE_OK;
    }
    ASIOError setClockSource(int32_t index) override { return index == 0 ? ASE_OK : ASE_InvalidParameter; }
    // Counts completed switches times the buffer size. counter_ rises only after the callback, so
    // a host asking from inside its fourth switch of 256 frames gets 3 * 256 = 768, the start of
    // that buffer, with the stamp of the same switch.
    ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) override {
        if (position == nullptr || stamp == nullptr) return ASE_InvalidParameter;
        *position = AsioSamplesOf(counter_.load() * static_cast<uint64_t>(frames_));
        *stamp = AsioSamplesOf(lastSwitch_.load());
        return ASE_OK;
    }
    // The host fills in channel and isInput; the rest is the answer. A channel is active while it
    // has buffers, and names count from one: input channel 0 is "Fixture In 1".
    ASIOError getChannelInfo(ASIOChannelInfo* info) override {
        if (info == nullptr) return ASE_InvalidParameter;
        if (info->channel < 0 || info->channel >= kChannels) return ASE_InvalidParameter;
        info->isActive = Buffer(info->isInput != 0, info->channel) != nullptr;
        info->channelGroup = 0;
        info->type = ASIOSTInt32LSB;
        CopyName(info->name, kAsioNameSize,
                 std::string(info->isInput ? "Fixture In " : "Fixture Out ") + std::to_string(info->channel + 1));
        return ASE_OK;
    }
    ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, ASIOCallbacks* callbacks) override {
        if (state_ < 1) return ASE_InvalidMode;
        if (callbacks == nullptr || (count > 0 && infos == nullptr)) return ASE_InvalidParameter;
        if (frames < kMinFrames || frames > kMaxFrames) return ASE_InvalidParameter;
        // From here on the old buffers are gone: a bad channel number below leaves the driver
        // initialised without buffers, while the refusals above leave a running driver as it was.
        disposeBuffers();
        // Checks the whole list before filling any entry, so a refusal hands out no pointers.
        for (int32_t i = 0; i < count; ++i) {
            if (infos[i].channelNum < 0 || infos[i].channelNum >= kChannels) return ASE_InvalidParameter;
        }
        frames_ = frames;
        // Copied, so the host's structure need not outlive this call.
        callbacks_ = *callbacks;
        for (int32_t i = 0; i < count; ++i) {
            Channel& channel = channels_[infos[i].isInput ? 1 : 0][infos[i].channelNum];
            // Both halves share one zeroed block: with 256 frames it holds 512 samples and half 1
            // starts at sample 256. The block is not resized afterwards, so the pointers given out
            // hold until disposeBuffers() or the next createBuffers(). A channel listed twice gets
            // the same pointers twice.
            channel.halves.assign(2 * static_cast<size_t>(frames), 0);
            infos[i].buffers[0] = channel.halves.data();
            infos[i].buffers[1] = channel.halves.data() + frames;
        }
        state_ = 2;
        return ASE_OK;
    }
    // The loop has to end before the samples are cleared, as it copies to and from them. An empty
    // vector is what marks a channel as having no buffers. A driver that was not initialised stays
    // in state 0.
    ASIOError disposeBuffers() override {
        stop();
        for (auto& direction : channels_) {
            for (Channel& channel : direction) channel.halves.clear();
        }
        if (state_ > 1) state_ = 1;
        return ASE_OK;
    }
    ASIOError controlPanel() override { return ASE_NotPresent; }
    ASIOError future(int32_t, void*) override { return ASE_NotPresent; }
    ASIOError outputReady() override { return ASE_OK; }

private:
    struct Channel {
        std::vector<int32_t> halves;
    };

    int32_t* Buffer(bool input, int32_t channel) {
        std::vector<int32_t>& halves = channels_[input ? 1 : 0][channel].halves;
        return halves.empty() ? nullptr : halves.data();
    }

    static DWORD LoopEntry(void* self) {
        static_cast<FixtureDriver*>(self)->Loop();
        return 0;
    }

    // One period is frames divided by rate, about 5.8 ms for 256 frames at 44100. Each deadline is
    // built on the previous one, not on the current time, so late wake-ups and slow callbacks do
    // not add up; after a delay, switches follow closely until the schedule is met. The period is
    // worked out once, so a new sample rate changes the pace only at the next start().
    void Loop() {
        using namespace std::chrono;
        auto period = duration_cast<steady_clock::duration>(duration<double>(frames_ / rate_));
        auto next = steady_clock::now();
        while (!stopping_) {
            next += period;
            std::this_thread::sleep_until(next);
            // stop() may have been called during the sleep; without this second look one more
            // callback would follow.
            if (stopping_) break;
            Switch();
        }
    }

    // The lowest bit of the count picks the half. Switch 0 fills input half 0 from output half 1,
    // still silent at first; switch 1 fills input half 1 from output half 0, which the host wrote
    // during switch 0. Sound thus comes back one switch later.
    void Switch() {
        uint64_t count = counter_.load();
        int32_t index = static_cast<int32_t>(count & 1);
        for (int32_t c = 0; c < kChannels; ++c) {
            int32_t* in = Buffer(true, c);
            int32_t* out = Buffer(false, c);
            if (in == nullptr) continue;
            int32_t* target = in + index * frames_;
            // An input whose output has no buffers gets silence.
            if (out == nullptr) std::memset(target, 0, sizeof(int32_t) * frames_);
            else std::memcpy(target, out + (index ^ 1) * frames_, sizeof(int32_t) * frames_);
        }
        lastSwitch_ = NowNanoseconds();
        // Without a bufferSwitchTimeInfo callback the plain bufferSwitch is used, even when the
        // setting asks for time info.
        if (timeInfo_ && callbacks_.bufferSwitchTimeInfo != nullptr) {
            ASIOTime time{};
            time.timeInfo.speed = 1.0;
            time.timeInfo.systemTime = AsioSamplesOf(lastSwitch_.load());
            time.timeInfo.samplePosition = AsioSamplesOf(count * static_cast<uint64_t>(frames_));
            time.timeInfo.sampleRate = rate_;
            time.timeInfo.flags = kAsioSystemTimeValid | kAsioSamplePositionValid | kAsioSampleRateValid;
            callbacks_.bufferSwitchTimeInfo(&time, index, 1);
        } else if (callbacks_.bufferSwitch != nullptr) {
            callbacks_.bufferSwitch(index, 1);
        }
        counter_ = count + 1;
        // With K = 3 this holds after the third switch, when count is 2. The exchange comes after
        // the number test, so earlier switches do not use up the single request. The message is
        // sent on the loop thread, once the switch is complete.
        if (resetAfter_ > 0 && count + 1 == static_cast<uint64_t>(resetAfter_) && !resetRequested.exchange(true) &&
            callbacks_.asioMessage != nullptr) {
            callbacks_.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
        }
    }

    // Starts at 0, unlike winplat::RefCounted: whoever creates the driver must add the first
    // reference.
    std::atomic<ULONG> references_{0};
    int state_ = 0;  // 0 loaded, 1 initialised, 2 buffers made, 3 running
    ASIOSampleRate rate_ = 44100;
    int32_t frames_ = kPreferredFrames;
    Channel channels_[2][kChannels];  // [output, input][channel]
    ASIOCallbacks callbacks_{};
    HANDLE thread_ = nullptr;
    // Set by the host's thread and read by the loop, hence atomic.
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> counter_{0};
    std::atomic<uint64_t> lastSwitch_{0};
    long resetAfter_ = 0;
    bool timeInfo_ = false;
};

// One static object serves all requests, so Release() deletes nothing. Its references are counted
// as server locks, which keeps the library loaded while a host holds the factory.
class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++serverLocks; }
    ULONG Release() override { return --serverLocks; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        auto* driver = new FixtureDriver;
        // A temporary reference around the query. On success the count goes 1, 2, 1 and the caller
        // owns what is left; if the interface is refused it goes 1, 0 and Release() deletes the
        // driver.
        driver->AddRef();
        HRESULT result = driver->QueryInterface(iid, object);
        driver->Release();
        return result;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) ++serverLocks;
        else --serverLocks;
        return S_OK;
    }
};

Factory factory;

LONG SetText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Creates the key and sets its texts; the first failure, or ERROR_SUCCESS.
LONG WriteKey(const std::string& path, const std::vector<std::pair<const char*, std::string>>& values) {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr);
    if (result != ERROR_SUCCESS) return result;
    for (const auto& value : values) {
        // After a failure the remaining values are skipped, but the key is still closed.
        if (result == ERROR_SUCCESS) result = SetText(key, value.first, value.second);
    }
    RegCloseKey(key);
    return result;
}

// HKEY_CLASSES_ROOT shows the classes under this machine key, which is how CoCreateInstance finds
// the entry.
const std::string kClassKey = std::string("SOFTWARE\\Classes\\CLSID\\") + kClsidText;
const std::string kDriverKey = std::string("SOFTWARE\\ASIO\\") + kDriverName;

}  // namespace

extern "C" {

// The module handle is kept because DllRegisterServer needs it to find the library's own path.
BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        thisModule = module;
        Log("attach");
    } else if (reason == DLL_PROCESS_DETACH) {
        Log("detach");
        thisModule = nullptr;
    }
    return TRUE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    Log("getclassobject");
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

HRESULT DllCanUnloadNow() { return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
    char path[4096];
    DWORD length = GetModuleFileNameA(thisModule, path, sizeof path);
    // A length equal to the buffer size means the path was cut off, and a cut path must not be
    // registered.
    if (length == 0 || length >= sizeof path) return E_FAIL;
    // The class is written first and the driver key last, so a failure on the way does not leave a
    // listed driver without its class. Keys written before the failure stay.
    LONG result = WriteKey(kClassKey, {{nullptr, kDriverName}});
    if (result == ERROR_SUCCESS) result = WriteKey(kClassKey + "\\InprocServer32", {{nullptr, path}, {"ThreadingModel", "Apartment"}});
    if (result == ERROR_SUCCESS) result = WriteKey(kDriverKey, {{"CLSID", kClsidText}, {"Description", kDriverName}});
    return HRESULT_FROM_WIN32(result);
}

// InprocServer32 goes before its parent, because RegDeleteKeyA does not delete a key that has
// subkeys. All three deletions are tried before a result is looked at, and a key already absent
// counts as deleted, so the call can be repeated.
HRESULT DllUnregisterServer() {
    LONG results[] = {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kDriverKey.c_str()),
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kClassKey + "\\InprocServer32").c_str()),
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kClassKey.c_str()),
    };
    for (LONG result : results) {
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(result);
    }
    return S_OK;
}

}  // extern "C"
