#include "platform/sound/call_log.h"

namespace sonteq {

void CallLog::Append(Json::Value& list, Json::Value entry) {
    if (list.size() < kMaxEntries) list.append(std::move(entry));
}

void CallLog::AddCall(Json::Value call) {
    if (!enabled_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    Append(calls_, std::move(call));
}

void CallLog::AddMessage(int32_t code, int32_t wParam, int32_t lParam) {
    if (!enabled_) return;
    Json::Value entry(Json::arrayValue);
    entry.append(code);
    entry.append(wParam);
    entry.append(lParam);
    std::lock_guard<std::mutex> lock(mutex_);
    Append(messages_, std::move(entry));
}

void CallLog::AddEvent(int32_t ms, int port, uint8_t status, uint8_t data1, uint8_t data2) {
    if (!enabled_) return;
    Json::Value entry(Json::arrayValue);
    entry.append(ms);
    entry.append(port);
    entry.append(status);
    entry.append(data1);
    entry.append(data2);
    std::lock_guard<std::mutex> lock(mutex_);
    Append(events_, std::move(entry));
}

void CallLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_ = Json::Value(Json::arrayValue);
    messages_ = Json::Value(Json::arrayValue);
    events_ = Json::Value(Json::arrayValue);
}

const char* CallLog::Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value root(Json::objectValue);
    root["calls"] = calls_;
    root["messages"] = messages_;
    root["events"] = events_;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    text_ = Json::writeString(builder, root);
    return text_.c_str();
}

CallLog& TheCallLog() {
    static CallLog log;
    return log;
}

}  // namespace sonteq
