/*
 * Turns a practice result into the nested JSON object "RtInfo" and back, and wraps that in saving
 * and loading a whole file. Writer and reader each spell out the key names, so a key changed in
 * one must change in the other, or its field reads back as 0 or empty.
 */
#include "shell/rt_info_file.h"

#include <QJsonValue>

#include <climits>
#include <cmath>

#include "base/json_file.h"

namespace {

// Whole part of a number; anything else (text, huge or not finite values) is 0.
int jsonInt(const QJsonValue& value) {
    const double d = value.toDouble();
    // The range test comes before the cast because converting an out-of-range double to int is
    // undefined. 87.9 gives 87, -2.5 gives -2 and 3e9 gives 0.
    if (!std::isfinite(d) || d < double(INT_MIN) || d > double(INT_MAX)) return 0;
    return static_cast<int>(d);
}

}  // namespace

void writeRtInfoJson(const RtInfo& info, QJsonObject* parent) {
    QJsonObject o;
    o["Score"] = info.score;
    o["MatchedCnt"] = info.matched;
    o["WrongCnt"] = info.wrongPitch;
    o["WrongDurCnt"] = info.wrongRhythm;
    o["Tempo"] = info.tempo;
    o["TempoDelta"] = info.tempoDelta;
    o["KeyDelta"] = info.keyDelta;
    o["Level"] = info.level;
    o["Title"] = info.title;
    o["Composer"] = info.composer;
    o["Time"] = info.time;
    o["PlayMode"] = info.mode;
    o["Path"] = info.path;
    parent->insert("RtInfo", o);
}

void readRtInfoJson(const QJsonObject& parent, RtInfo* info) {
    // Without an "RtInfo" object this is an empty one, so the stored fields are reset, not kept.
    const QJsonObject o = parent.value("RtInfo").toObject();
    info->score = jsonInt(o.value("Score"));
    info->matched = jsonInt(o.value("MatchedCnt"));
    info->wrongPitch = jsonInt(o.value("WrongCnt"));
    info->wrongRhythm = jsonInt(o.value("WrongDurCnt"));
    info->tempo = jsonInt(o.value("Tempo"));
    info->tempoDelta = jsonInt(o.value("TempoDelta"));
    info->keyDelta = jsonInt(o.value("KeyDelta"));
    info->level = jsonInt(o.value("Level"));
    info->title = o.value("Title").toString();
    info->composer = o.value("Composer").toString();
    info->time = o.value("Time").toString();
    info->mode = jsonInt(o.value("PlayMode"));
    info->path = o.value("Path").toString();
}

bool saveRtInfoFile(const RtInfo& info, const QString& path, QString* problem) {
    QJsonObject top;
    writeRtInfoJson(info, &top);
    return writeJsonObjectFile(path, top, {}, problem);
}

bool loadRtInfoFile(const QString& path, RtInfo* info) {
    QJsonObject top;
    if (!readJsonObjectFile(path, &top)) return false;
    readRtInfoJson(top, info);
    return true;
}
