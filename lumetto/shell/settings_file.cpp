#include "shell/settings_file.h"

#include <QJsonValue>

#include "audio/audio_setting.h"
#include "audio/piano_setting.h"
#include "views/staff_setting.h"

namespace {

// A present, non-null value replaces `field`: its integer value, 0 when it is no integer.
void readIntKey(const QJsonObject& root, const char* key, int* field) {
    const QJsonValue value = root.value(key);
    if (!value.isUndefined() && !value.isNull()) *field = value.toInt();
}

}  // namespace

SettingsFile::SettingsFile(QString appFolder) : appFolder_(std::move(appFolder)) {}

QString SettingsFile::path() const { return appFolder_ + "/settings/generalsetting.json"; }

bool SettingsFile::load(Values* values, StaffSetting* staff, JsonFileRead* outcome) const {
    QJsonObject root;
    if (!readJsonObjectFile(path(), &root, outcome)) return false;
    readIntKey(root, "intro", &values->introIndex);
    readIntKey(root, "language", &values->language);
    PianoSetting::instance()->readJson(root);
    AudioSetting::instance()->readJson(root);
    staff->readJson(root);
    return true;
}

bool SettingsFile::save(const Values& values, const StaffSetting& staff, QString* problem) const {
    return write(toJson(values, staff), problem);
}

QJsonObject SettingsFile::toJson(const Values& values, const StaffSetting& staff) const {
    QJsonObject root;
    // Wider than int, so that the largest index does not overflow.
    root["intro"] = static_cast<double>(static_cast<qint64>(values.introIndex) + 1);
    root["language"] = values.language;
    PianoSetting::instance()->writeJson(root);
    AudioSetting::instance()->writeJson(root);
    staff.writeJson(root);
    return root;
}

bool SettingsFile::write(const QJsonObject& root, QString* problem) const {
    return writeJsonObjectFile(path(), root, {}, problem);
}
