// The steps a streaming test takes before its host starts: tracing into a fresh file, the
// driver made and initialised at a rate, and one buffer record per channel.
#ifndef DRAVIK_TESTS_STREAM_SESSION_H
#define DRAVIK_TESTS_STREAM_SESSION_H

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/process_state.h"
#include "platform/win/test_support/sim_root.h"

namespace dravik::test {

// Traces into `directory`/trace.jsonl (emptied); its path.
inline std::string TraceInto(const std::string& directory) {
    std::string path = directory + "/trace.jsonl";
    winplattest::WriteWholeFile(path, "");
    setenv("WINPLAT_TRACE", path.c_str(), 1);
    return path;
}

// The driver made through its class object and initialised at `rate`; null when either fails.
inline IASIO* InitDriverAt(uint32_t rate) {
    void* object = nullptr;
    if (LookupInterface(DriverClassId(), &object) != win::S_OK) return nullptr;
    auto* driver = static_cast<IASIO*>(object);
    Driver().currentRate = Driver().requestedRate = StoredSampleRate() = rate;
    if (driver->init(nullptr) != 1) {
        driver->Release();
        return nullptr;
    }
    return driver;
}

// One buffer record per channel, outputs first; empty when the driver does not answer.
inline std::vector<ASIOBufferInfo> ChannelInfos(IASIO* driver) {
    std::vector<ASIOBufferInfo> infos;
    int32_t inputs = 0, outputs = 0;
    if (driver->getChannels(&inputs, &outputs) != ASE_OK) return infos;
    for (int32_t c = 0; c < outputs; ++c) infos.push_back({0, c, {}});
    for (int32_t c = 0; c < inputs; ++c) infos.push_back({1, c, {}});
    return infos;
}

}  // namespace dravik::test

#endif
