// A practice result as the JSON object "RtInfo" and as its ".rti" file.
#ifndef LUMETTO_SHELL_RT_INFO_FILE_H
#define LUMETTO_SHELL_RT_INFO_FILE_H

#include <QJsonObject>
#include <QString>

#include "shell/rt_info.h"

// Puts the object "RtInfo" into parent; total and selected are not stored.
void writeRtInfoJson(const RtInfo& info, QJsonObject* parent);
// Reads every key of parent's "RtInfo" into info: a missing or mistyped number gives 0, a
// missing text an empty one. total and selected are left alone.
void readRtInfoJson(const QJsonObject& parent, RtInfo* info);
// False, with the save-file warning, when the file cannot be written.
bool saveRtInfoFile(const RtInfo& info, const QString& path, QString* problem = nullptr);
// False, with the warning and info unchanged, when the file cannot be read as a JSON object.
bool loadRtInfoFile(const QString& path, RtInfo* info);

#endif
