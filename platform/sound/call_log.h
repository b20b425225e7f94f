// The record of every engine call, message and synth event, for tests and sqplay --null.
#ifndef PLATFORM_SOUND_CALL_LOG_H
#define PLATFORM_SOUND_CALL_LOG_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <json/json.h>

namespace sonteq {

class CallLog {
public:
    // Each list keeps at most this many entries, so a long run with logging on stays bounded.
    static constexpr Json::ArrayIndex kMaxEntries = 1u << 18;

    void Enable() { enabled_ = true; }
    bool Enabled() const { return enabled_; }

    void AddCall(Json::Value call);
    void AddMessage(int32_t code, int32_t wParam, int32_t lParam);
    void AddEvent(int32_t ms, int port, uint8_t status, uint8_t data1, uint8_t data2);
    void Clear();
    // The log as compact JSON; the text stays valid until the next call.
    const char* Text();

private:
    static void Append(Json::Value& list, Json::Value entry);

    std::atomic<bool> enabled_{false};
    std::mutex mutex_;
    Json::Value calls_{Json::arrayValue};
    Json::Value messages_{Json::arrayValue};
    Json::Value events_{Json::arrayValue};
    std::string text_;
};

// The process's one log: it outlives engine restarts.
CallLog& TheCallLog();

}  // namespace sonteq

#endif
