/*
 * Turns cast commands into one-line texts and back. The writers fill a JSON object and pass it to
 * makeCastMessage, which puts the type name and a TAB in front. On the way in, parseCastMessage
 * splits at the first TAB and parses the rest, and the readers pull typed members out of that body
 * through the small getters at the top. Those check type and range, so a reader gives back a whole
 * value or nothing.
 */
#include "cast/cast_message.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Member readers: false when the member is there but cannot be converted.
bool getInt(const Json::Value& object, const char* key, int* out) {
    // A null body counts as an object without members: the getter succeeds and *out keeps the
    // caller's default. An array, string or number is refused here, because looking up a key in
    // one is an error in JsonCpp.
    if (!object.isObject()) return object.isNull();
    const Json::Value& v = object[key];
    // A key missing from a real object gives a null value, which converts to 0 and overwrites the
    // default. A string such as "5" does not convert and is refused.
    if (!v.isConvertibleTo(Json::intValue)) return false;
    try {
        *out = v.asInt();
    } catch (const Json::Exception&) {
        return false;
    }
    return true;
}

bool getInt64(const Json::Value& object, const char* key, int64_t* out) {
    if (!object.isObject()) return object.isNull();
    const Json::Value& v = object[key];
    // JsonCpp's intValue check covers only 32 bits and would refuse a clock reading of 5000000000,
    // so the kinds are tested by hand and asInt64 judges the range by throwing.
    if (!v.isNull() && !v.isNumeric() && !v.isBool()) return false;
    try {
        *out = v.asInt64();
    } catch (const Json::Exception&) {
        return false;
    }
    return true;
}

bool getBool(const Json::Value& object, const char* key, bool* out) {
    if (!object.isObject()) return object.isNull();
    const Json::Value& v = object[key];
    if (!v.isConvertibleTo(Json::booleanValue)) return false;
    try {
        *out = v.asBool();
    } catch (const Json::Exception&) {
        return false;
    }
    return true;
}

bool getString(const Json::Value& object, const char* key, std::string* out) {
    if (!object.isObject()) return object.isNull();
    const Json::Value& v = object[key];
    // Numbers and booleans turn into text, so 5 reads as "5"; arrays and objects are refused.
    if (!v.isConvertibleTo(Json::stringValue)) return false;
    try {
        *out = v.asString();
    } catch (const Json::Exception&) {
        return false;
    }
    return true;
}

// A member within [low, high]; a missing one reads as before.
bool getInt64In(const Json::Value& object, const char* key, int64_t low, int64_t high, int64_t* out) {
    // Works on a copy, so a refused number leaves *out as it was. Starting from *out also sends
    // the default kept for a null object through the range test.
    int64_t v = *out;
    if (!getInt64(object, key, &v) || v < low || v > high) return false;
    *out = v;
    return true;
}

bool getIntIn(const Json::Value& object, const char* key, int low, int high, int* out) {
    int v = *out;
    if (!getInt(object, key, &v) || v < low || v > high) return false;
    *out = v;
    return true;
}

bool getClock(const Json::Value& object, const char* key, int64_t* out) {
    return getInt64In(object, key, 0, kMaxCastClock, out);
}

// A position out of range is refused, not clamped: 86400000 ms passes, 86400001 does not.
bool getPosition(const Json::Value& object, const char* key, int* out) {
    return getIntIn(object, key, -1, kMaxCastPosition, out);
}

bool getTempoDelta(const Json::Value& object, const char* key, int* out) {
    return getIntIn(object, key, -kMaxCastTempoDelta, kMaxCastTempoDelta, out);
}

// Comments and any value at the top level, as the old reader took them; nesting bounded.
const Json::CharReaderBuilder& castReaderBuilder() {
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder b;
        b.settings_["allowComments"] = true;
        b.settings_["allowTrailingCommas"] = false;
        b.settings_["strictRoot"] = false;
        b.settings_["failIfExtra"] = false;
        // Of two equal keys the later one wins.
        b.settings_["rejectDupKeys"] = false;
        b.settings_["allowSpecialFloats"] = false;
        // The reader counts the innermost plain value as one more level.
        b.settings_["stackLimit"] = kMaxCastJsonDepth + 1;
        return b;
    }();
    return builder;
}

// Refers to a shared null when there is no object to look in, so the result stays valid after the
// return.
const Json::Value& member(const Json::Value& object, const char* key) {
    static const Json::Value null;
    return object.isObject() ? object[key] : null;
}

}  // namespace

std::string makeCastMessage(const std::string& type, const Json::Value& body) {
    Json::StyledWriter writer;
    std::string text = writer.write(body);
    // The styled writer breaks lines, yet the message must stay on one line with its first TAB as
    // the separator. Line breaks and TABs inside strings are already escaped by the writer, so
    // only layout changes and a title keeps its content.
    for (char& c : text) {
        if (c == '\n' || c == '\t') c = ' ';
    }
    return type + '\t' + text;
}

std::string parseCastMessage(const std::string& text, Json::Value* body) {
    if (text.size() > kMaxCastMessageText) return std::string();
    const size_t tab = text.find('\t');
    std::string type = tab == std::string::npos ? text : text.substr(0, tab);
    // Without a TAB the whole text serves as both type and JSON, so it gets through only if it
    // parses by itself: "5" gives the type "5" and the body 5.
    const char* begin = text.data() + (tab == std::string::npos ? 0 : tab + 1);
    const char* end = text.data() + text.size();
    Json::Value parsed;
    try {
        const std::unique_ptr<Json::CharReader> reader(castReaderBuilder().newCharReader());
        if (!reader->parse(begin, end, &parsed, nullptr)) return std::string();
    } catch (const std::exception&) {
        // Nesting past the limit, and whatever else the reader refuses by throwing.
        return std::string();
    }
    *body = std::move(parsed);
    return type;
}

int32_t swapRedBlue(int32_t color) {
    if (color == -1) return -1;
    const auto v = static_cast<uint32_t>(color);
    // Alpha and green stay, red and blue trade places: 0xFF112233 keeps 0xFF002200, adds 0x11 and
    // 0x330000, and becomes 0xFF332211. A second swap restores the colour.
    const uint32_t swapped = (v & 0xFF00FF00u) | ((v & 0x00FF0000u) >> 16) | ((v & 0x000000FFu) << 16);
    return static_cast<int32_t>(swapped);
}

std::string writeDeviceInfo(const CastDeviceInfo& info) {
    Json::Value body(Json::objectValue);
    body["ip"] = info.ip;
    body["isHost"] = info.isHost;
    body["name"] = info.name;
    body["state"] = info.state;
    body["time64"] = Json::Int64(info.time64);
    return makeCastMessage(castmsg::kDeviceInfo, body);
}

std::string writeOpenMidi(const CastOpenMidi& open) {
    Json::Value body(Json::objectValue);
    body["SongNo"] = open.songNo;
    body["SongTitle"] = open.title;
    body["SongComposer"] = open.composer;
    return makeCastMessage(castmsg::kOpenMidi, body);
}

// SyncMidi and Play carry this object under "seek", while a Seek message has it as its whole body;
// readPlay and readSeek differ in the same way.
static Json::Value seekObject(int64_t deviceTime64, int seekPos) {
    Json::Value seek(Json::objectValue);
    seek["deviceTime64"] = Json::Int64(deviceTime64);
    seek["seek_pos"] = seekPos;
    return seek;
}

std::string writeSyncMidi(const CastSyncMidi& sync) {
    Json::Value body(Json::objectValue);
    body["seek"] = seekObject(sync.deviceTime64, sync.seekPos);
    body["tempoDelta"] = sync.tempoDelta;
    body["isPlaying"] = sync.isPlaying;
    return makeCastMessage(castmsg::kSyncMidi, body);
}

std::string writePlay(const CastPlay& play) {
    Json::Value body(Json::objectValue);
    body["seek"] = seekObject(play.deviceTime64, play.seekPos);
    body["isPause"] = play.isPause;
    return makeCastMessage(castmsg::kPlay, body);
}

std::string writeHostMode(int mode) {
    Json::Value body(Json::objectValue);
    body["mode"] = mode;
    return makeCastMessage(castmsg::kHostMode, body);
}

std::string writeSeek(int64_t deviceTime64, int seekPos) {
    return makeCastMessage(castmsg::kSeek, seekObject(deviceTime64, seekPos));
}

std::string writeTempo(int tempoDelta) {
    Json::Value body(Json::objectValue);
    body["tempoDelta"] = tempoDelta;
    return makeCastMessage(castmsg::kTempo, body);
}

std::string writeSyncSetting(const CastSyncSetting& setting) {
    Json::Value body(Json::objectValue);
    body["mLyricColor"] = setting.lyricColor;
    body["mTickColor"] = setting.tickColor;
    body["mMelody1"] = setting.melody1;
    body["mMelody2"] = setting.melody2;
    return makeCastMessage(castmsg::kSyncSetting, body);
}

std::string writeSimpleSetting(const std::string& name, int value) {
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Json::Value body(Json::objectValue);
    body["name"] = name;
    body["value"] = text;
    return makeCastMessage(castmsg::kSimpleSetting, body);
}

std::optional<CastDeviceInfo> readDeviceInfo(const Json::Value& body) {
    CastDeviceInfo info;
    // The struct starts with "-" for the writers; cleared, so that a null body reads as an empty
    // state like any other missing text.
    info.state.clear();
    if (!getClock(body, "time64", &info.time64) || !getString(body, "ip", &info.ip) ||
        !getBool(body, "isHost", &info.isHost) || !getString(body, "state", &info.state) ||
        !getString(body, "name", &info.name))
        return std::nullopt;
    return info;
}

// An empty result means an unusable body, a contained false means isConnect was false or missing;
// test for a value before using it.
std::optional<bool> readConnection(const Json::Value& body) {
    bool connect = false;
    if (!getBool(body, "isConnect", &connect)) return std::nullopt;
    return connect;
}

std::optional<CastOpenMidi> readOpenMidi(const Json::Value& body) {
    CastOpenMidi open;
    if (!getInt(body, "SongNo", &open.songNo) || !getString(body, "SongTitle", &open.title) ||
        !getString(body, "SongComposer", &open.composer))
        return std::nullopt;
    return open;
}

std::optional<CastSyncMidi> readSyncMidi(const Json::Value& body, int64_t fallbackTime) {
    CastSyncMidi sync;
    sync.deviceTime64 = fallbackTime;
    sync.seekPos = -1;
    const Json::Value& seek = member(body, "seek");
    if (!getClock(seek, "deviceTime64", &sync.deviceTime64) || !getPosition(seek, "seek_pos", &sync.seekPos) ||
        !getTempoDelta(body, "tempoDelta", &sync.tempoDelta) || !getBool(body, "isPlaying", &sync.isPlaying))
        return std::nullopt;
    // A body without "seek" reads its members as missing.
    if (seek.isNull()) {
        // For a null seek the getters succeed without touching the starting values. The zeros give
        // the same result as a "seek" object that lacks both members.
        sync.deviceTime64 = 0;
        sync.seekPos = 0;
    }
    return sync;
}

std::optional<CastPlay> readPlay(const Json::Value& body) {
    CastPlay play;
    const Json::Value& seek = member(body, "seek");
    if (!getClock(seek, "deviceTime64", &play.deviceTime64) || !getPosition(seek, "seek_pos", &play.seekPos) ||
        !getBool(body, "isPause", &play.isPause))
        return std::nullopt;
    return play;
}

std::optional<int> readHostMode(const Json::Value& body) {
    int mode = 0;
    if (!getInt(body, "mode", &mode)) return std::nullopt;
    return mode;
}

// Borrows CastPlay for its two numbers; isPause stays false.
std::optional<CastPlay> readSeek(const Json::Value& body) {
    CastPlay seek;
    if (!getClock(body, "deviceTime64", &seek.deviceTime64) || !getPosition(body, "seek_pos", &seek.seekPos))
        return std::nullopt;
    return seek;
}

std::optional<int> readTempo(const Json::Value& body) {
    int delta = 0;
    if (!getTempoDelta(body, "tempoDelta", &delta)) return std::nullopt;
    return delta;
}

std::optional<CastSyncSetting> readSyncSetting(const Json::Value& body) {
    CastSyncSetting setting;
    // Colours must fit a signed 32-bit number: -1 is read, while 4294967295, the same bits
    // unsigned, is refused. Red and blue stay in wire order here.
    if (!getInt(body, "mLyricColor", &setting.lyricColor) || !getInt(body, "mTickColor", &setting.tickColor) ||
        !getInt(body, "mMelody1", &setting.melody1) || !getInt(body, "mMelody2", &setting.melody2))
        return std::nullopt;
    return setting;
}

std::optional<std::pair<std::string, std::string>> readSimpleSetting(const Json::Value& body) {
    std::pair<std::string, std::string> setting;
    if (!getString(body, "name", &setting.first) || !getString(body, "value", &setting.second)) return std::nullopt;
    return setting;
}
