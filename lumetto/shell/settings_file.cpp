/*
 * Moves the settings between the program and one JSON file. Loading first reads the whole object
 * and returns before touching a setting when that fails; then the plain values are taken key by
 * key, and the same root is passed to each settings singleton and the staff setting. Saving goes
 * the other way: toJson gathers them into one object and write puts it in the file. Both steps can
 * be called alone, so the object can be built and compared without writing.
 */
#include "shell/settings_file.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

#include "audio/audio_setting.h"
#include "audio/piano_setting.h"
#include "shell/rt_setting.h"
#include "views/print_setting.h"
#include "views/staff_setting.h"

namespace {

// A present, non-null value replaces `field`: its integer value, 0 when it is no integer.
void readIntKey(const QJsonObject& root, const char* key, int* field) {
    const QJsonValue value = root.value(key);
    if (!value.isUndefined() && !value.isNull()) *field = value.toInt();
}

// A value that is no number leaves the field alone. The clamp runs on the double because casting
// one outside int's range is undefined: a Volume of 1e12 becomes 127, and 63.9 becomes 63.
void readBoundedKey(const QJsonObject& object, const char* key, int low, int high, int* field) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return;
    const double v = value.toDouble();
    // A NaN would pass through the clamp unchanged and reach the cast, so it is kept out here.
    if (!std::isnan(v)) *field = static_cast<int>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
}

void readBoolKey(const QJsonObject& object, const char* key, bool* field) {
    if (object.value(key).isBool()) *field = object.value(key).toBool();
}

}  // namespace

SettingsFile::SettingsFile(QString appFolder) : appFolder_(std::move(appFolder)) {}

QString SettingsFile::path() const { return appFolder_ + "/settings/generalsetting.json"; }

bool SettingsFile::load(Values* values, StaffSetting* staff, JsonFileRead* outcome) const {
    QJsonObject root;
    if (!readJsonObjectFile(path(), &root, outcome)) return false;
    readIntKey(root, "intro", &values->introIndex);
    readIntKey(root, "language", &values->language);
    // A missing or mistyped "countIn" gives an empty object, so the four reads below find nothing
    // and keep their fields.
    const QJsonObject countIn = root.value("countIn").toObject();
    readBoundedKey(countIn, "MetronomeSound", 0, 2, &values->metronomeSound);
    readBoundedKey(countIn, "Volume", 0, 127, &values->countInVolume);
    readBoolKey(countIn, "MetronomeToEnd", &values->metronomeToEnd);
    readBoolKey(countIn, "LoopMetronomeToEnd", &values->loopMetronomeToEnd);
    const QJsonValue mode = root.value("practice").toObject().value("Mode");
    // toInt gives 0 for a fraction, so 21.5 fails the comparison; 13 passes it but is no shown
    // mode. Both keep the present mode.
    if (mode.isDouble() && mode.toDouble() == mode.toInt() && isShownPracticeMode(mode.toInt()))
        values->practiceMode = mode.toInt();
    RtSetting::instance()->readJson(root);
    PrintSetting::instance()->readJson(root);
    PianoSetting::instance()->readJson(root);
    AudioSetting::instance()->readJson(root);
    staff->readJson(root);
    return true;
}

bool SettingsFile::save(const Values& values, const StaffSetting& staff, QString* problem) const {
    return write(toJson(values, staff), problem);
}

// Starts from an empty object, not from the file, so a key that no setting writes is not carried
// over.
QJsonObject SettingsFile::toJson(const Values& values, const StaffSetting& staff) const {
    QJsonObject root;
    // Wider than int, so that the largest index does not overflow.
    root["intro"] = static_cast<double>(static_cast<qint64>(values.introIndex) + 1);
    root["language"] = values.language;
    root["countIn"] = QJsonObject{{"MetronomeSound", values.metronomeSound},
                                  {"Volume", values.countInVolume},
                                  {"MetronomeToEnd", values.metronomeToEnd},
                                  {"LoopMetronomeToEnd", values.loopMetronomeToEnd}};
    root["practice"] = QJsonObject{{"Mode", values.practiceMode}};
    RtSetting::instance()->writeJson(root);
    PrintSetting::instance()->writeJson(root);
    PianoSetting::instance()->writeJson(root);
    AudioSetting::instance()->writeJson(root);
    staff.writeJson(root);
    return root;
}

bool SettingsFile::write(const QJsonObject& root, QString* problem) const {
    return writeJsonObjectFile(path(), root, {}, problem);
}
