/*
 * Queries ASIO drivers and turns their answers into JSON for the list, info and panel commands.
 * Listing only reads the registered entries, while the other two commands open the named driver
 * first and give kExitNoDriver when that fails. Describing a driver goes on after a failed call,
 * so that the report is as full as possible, and gathers the failures in one flag that picks the
 * exit code. A driver that was opened is released before the command returns.
 */
#include <string>

#include "platform/asio/asio_drivers.h"
#include "tools/asio-probe/probe_commands.h"

namespace asioprobe {
namespace {

// Rates offered one by one to canSampleRate. A refusal is reported under its rate and does not
// affect the exit code.
constexpr int kRates[] = {8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 50000, 88200, 96000, 176400, 192000};
constexpr int32_t kClockCapacity = 32;

// Copies a fixed-size text field up to its first zero, or all size characters when it holds none,
// so a name that fills its array is not read past the end.
std::string Terminated(const char* text, size_t size) {
    size_t length = 0;
    while (length < size && text[length] != 0) ++length;
    return std::string(text, length);
}

// The entry is filled in even when the call fails, with "result" added to mark it. *ok is only
// ever cleared here, so one flag can be passed through many channels and keeps an earlier failure.
Json::Value ChannelJson(IASIO* driver, int32_t channel, bool input, bool* ok) {
    ASIOChannelInfo info{};
    info.channel = channel;
    info.isInput = input ? 1 : 0;
    ASIOError result = driver->getChannelInfo(&info);
    Json::Value entry;
    entry["channel"] = info.channel;
    entry["isInput"] = info.isInput;
    entry["isActive"] = info.isActive;
    entry["group"] = info.channelGroup;
    entry["type"] = info.type;
    entry["name"] = Terminated(info.name, sizeof info.name);
    if (result != ASE_OK) {
        entry["result"] = result;
        *ok = false;
    }
    return entry;
}

// Creates the named driver, or says in *out why not.
IASIO* OpenNamedDriver(const std::string& name, Json::Value* out) {
    // A null return means that *out already holds "error" and the creation result, so callers just
    // return kExitNoDriver. Otherwise the caller owns the driver and must Release it.
    IASIO* driver = nullptr;
    win::HRESULT created = win::S_OK;
    winplat::AsioOpenResult opened = winplat::OpenAsioDriver(name, &driver, &created);
    if (opened == winplat::AsioOpenResult::Opened) return driver;
    (*out)["error"] = opened == winplat::AsioOpenResult::Missing ? "driver not found" : "driver not loadable";
    (*out)["result"] = created;
    return nullptr;
}

}  // namespace

int ListDrivers(Json::Value* out) {
    // Starting from an array value makes an empty list print as [] and not as null.
    Json::Value drivers(Json::arrayValue);
    for (const winplat::AsioDriverEntry& entry : winplat::ListAsioDrivers()) {
        Json::Value driver;
        driver["name"] = entry.name;
        driver["clsid"] = entry.clsidText;
        driver["description"] = entry.description;
        driver["path"] = entry.path;
        drivers.append(driver);
    }
    (*out)["drivers"] = drivers;
    return kExitOk;
}

int OpenDriverPanel(const std::string& name, Json::Value* out) {
    IASIO* driver = OpenNamedDriver(name, out);
    if (driver == nullptr) return kExitNoDriver;
    // init answers with an ASIOBool, where 1 is success, unlike the calls that return ASE_OK. The
    // panel is opened only after that, and its own result is reported without changing the exit
    // code.
    ASIOBool init = driver->init(nullptr);
    (*out)["init"] = init;
    if (init == 1) (*out)["controlPanel"] = driver->controlPanel();
    driver->Release();
    return init == 1 ? kExitOk : kExitCheckFailed;
}

int DescribeDriver(const std::string& name, Json::Value* out) {
    IASIO* driver = OpenNamedDriver(name, out);
    if (driver == nullptr) return kExitNoDriver;
    bool ok = true;
    Json::Value& info = *out;
    ASIOBool init = driver->init(nullptr);
    info["init"] = init;
    // A failed init is remembered but does not end the report; the queries below still run.
    ok = ok && init == 1;
    char text[kAsioErrorTextSize] = {};
    driver->getDriverName(text);
    info["name"] = Terminated(text, kAsioNameSize);
    info["version"] = driver->getDriverVersion();
    char error[kAsioErrorTextSize] = {};
    driver->getErrorMessage(error);
    info["errorText"] = Terminated(error, sizeof error);

    int32_t inputs = 0, outputs = 0;
    // The driver call stands to the left of && so that it runs even when ok is already false.
    // Swapping the operands would skip the query after the first failure. The same holds for the
    // calls below.
    ok = driver->getChannels(&inputs, &outputs) == ASE_OK && ok;
    info["inputs"] = inputs;
    info["outputs"] = outputs;
    Json::Value channels(Json::arrayValue);
    // The cap bounds the loop if the driver reports an absurd count; "inputs" and "outputs" above
    // still show the count as given.
    for (int32_t i = 0; i < inputs && i < 1024; ++i) channels.append(ChannelJson(driver, i, true, &ok));
    for (int32_t i = 0; i < outputs && i < 1024; ++i) channels.append(ChannelJson(driver, i, false, &ok));
    info["channels"] = channels;

    int32_t inLatency = 0, outLatency = 0;
    ok = driver->getLatencies(&inLatency, &outLatency) == ASE_OK && ok;
    info["latencies"]["input"] = inLatency;
    info["latencies"]["output"] = outLatency;
    int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    ok = driver->getBufferSize(&minimum, &maximum, &preferred, &granularity) == ASE_OK && ok;
    info["bufferSize"]["min"] = minimum;
    info["bufferSize"]["max"] = maximum;
    info["bufferSize"]["preferred"] = preferred;
    info["bufferSize"]["granularity"] = granularity;
    ASIOSampleRate rate = 0;
    ok = driver->getSampleRate(&rate) == ASE_OK && ok;
    info["sampleRate"] = rate;
    Json::Value rates(Json::objectValue);
    for (int candidate : kRates) rates[std::to_string(candidate)] = driver->canSampleRate(candidate);
    info["canSampleRate"] = rates;

    ASIOClockSource clocks[kClockCapacity] = {};
    // The count goes in as the capacity of the array and comes back as the number of sources. The
    // loop checks both limits, so a driver that returns 40 still has only 32 entries read.
    int32_t clockCount = kClockCapacity;
    Json::Value clockList(Json::arrayValue);
    if (driver->getClockSources(clocks, &clockCount) == ASE_OK) {
        for (int32_t i = 0; i < clockCount && i < kClockCapacity; ++i) {
            Json::Value clock;
            clock["index"] = clocks[i].index;
            clock["channel"] = clocks[i].associatedChannel;
            clock["group"] = clocks[i].associatedGroup;
            clock["current"] = clocks[i].isCurrentSource;
            clock["name"] = Terminated(clocks[i].name, sizeof clocks[i].name);
            clockList.append(clock);
        }
    } else {
        ok = false;
    }
    info["clockSources"] = clockList;

    // These probes come after the queries because they may change the driver's state. Their
    // results are only recorded: start without buffers, for one, may fail without making the
    // command fail.
    info["probes"]["setClockSource1"] = driver->setClockSource(1);
    ASIOError early = driver->start();
    // A driver that did start has to be stopped again before it is released.
    if (early == ASE_OK) driver->stop();
    info["probes"]["startBeforeCreateBuffers"] = early;
    info["probes"]["outputReady"] = driver->outputReady();
    info["probes"]["future"] = driver->future(0, nullptr);
    driver->Release();
    return ok ? kExitOk : kExitCheckFailed;
}

}  // namespace asioprobe
