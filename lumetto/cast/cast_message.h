// Cast messages: a type name, one TAB and a JSON object on one line. Writers build the text from
// values; readers turn a text back into values and refuse members of an unusable JSON type.
#ifndef LUMETTO_CAST_CAST_MESSAGE_H
#define LUMETTO_CAST_CAST_MESSAGE_H

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace castmsg {

inline const std::string kPrefix = "com.velmora.cast.CastCommand$";
inline const std::string kDeviceInfo = kPrefix + "DeviceInfo";
inline const std::string kConnection = kPrefix + "Connection";
inline const std::string kOpenMidi = kPrefix + "OpenMidi";
inline const std::string kSyncMidi = kPrefix + "SyncMidi";
inline const std::string kPlay = kPrefix + "Play";
inline const std::string kStop = kPrefix + "Stop";
inline const std::string kHostMode = kPrefix + "HostMode";
inline const std::string kSeek = kPrefix + "Seek";
inline const std::string kTempo = kPrefix + "Tempo";
inline const std::string kSyncSetting = kPrefix + "SyncSetting";
inline const std::string kSimpleSetting = kPrefix + "SimpleSetting";

}  // namespace castmsg

// The longest message text read: what one TCP frame holds.
constexpr size_t kMaxCastMessageText = 32767;
// The deepest nesting of arrays and objects read; the bodies written here nest two deep.
constexpr int kMaxCastJsonDepth = 8;
// Ranges of the numbers read from a peer: clock readings (0.1 ms units, about 3,000 years),
// play positions in ms (-1 none, at most a day) and tempo changes in BPM.
constexpr int64_t kMaxCastClock = 1000000000000000LL;
constexpr int kMaxCastPosition = 24 * 60 * 60 * 1000;
constexpr int kMaxCastTempoDelta = 300;

// Type, TAB, the styled JSON text with every line break and TAB turned into a blank.
std::string makeCastMessage(const std::string& type, const Json::Value& body);
// The type (text before the first TAB, or the whole text) and the parsed body; an empty type
// when the body does not parse, is longer than kMaxCastMessageText or nests deeper than
// kMaxCastJsonDepth.
std::string parseCastMessage(const std::string& text, Json::Value* body);

// Colours travel with red and blue exchanged; -1 (no colour) stays.
int32_t swapRedBlue(int32_t color);

struct CastDeviceInfo {
    std::string ip;
    bool isHost = false;
    std::string name;
    std::string state = "-";
    int64_t time64 = 0;
};
struct CastOpenMidi {
    int songNo = 0;
    std::string title;
    std::string composer;
};
struct CastSyncMidi {
    int64_t deviceTime64 = 0;
    int seekPos = 0;
    int tempoDelta = 0;
    bool isPlaying = false;
};
struct CastPlay {
    int64_t deviceTime64 = 0;
    int seekPos = 0;
    bool isPause = false;
};
struct CastSyncSetting {
    int32_t lyricColor = 0;  // as on the wire: red and blue exchanged
    int32_t tickColor = 0;
    int melody1 = 0;
    int melody2 = 0;
};

std::string writeDeviceInfo(const CastDeviceInfo& info);
std::string writeOpenMidi(const CastOpenMidi& open);
std::string writeSyncMidi(const CastSyncMidi& sync);
std::string writePlay(const CastPlay& play);
std::string writeHostMode(int mode);
std::string writeSeek(int64_t deviceTime64, int seekPos);
std::string writeTempo(int tempoDelta);
std::string writeSyncSetting(const CastSyncSetting& setting);
std::string writeSimpleSetting(const std::string& name, int value);

// Readers over a parsed body: a missing member reads as 0, false or empty; nothing when a member
// has a JSON type that does not convert or a number lies outside its range above.
std::optional<CastDeviceInfo> readDeviceInfo(const Json::Value& body);
std::optional<bool> readConnection(const Json::Value& body);
std::optional<CastOpenMidi> readOpenMidi(const Json::Value& body);
// deviceTime64 and seekPos start as fallbackTime and -1 and are then read from "seek".
std::optional<CastSyncMidi> readSyncMidi(const Json::Value& body, int64_t fallbackTime);
std::optional<CastPlay> readPlay(const Json::Value& body);
std::optional<int> readHostMode(const Json::Value& body);
std::optional<CastPlay> readSeek(const Json::Value& body);
std::optional<int> readTempo(const Json::Value& body);
std::optional<CastSyncSetting> readSyncSetting(const Json::Value& body);
std::optional<std::pair<std::string, std::string>> readSimpleSetting(const Json::Value& body);

#endif
