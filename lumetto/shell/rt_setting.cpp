/*
 * Holds the practice settings and passes them to the score engine through the NX_ calls. A unit is
 * stored as an index, either a table entry or kByLevel, and becomes a note-value denominator only
 * when it is sent. Each table setter sends its own unit and setLevel() sends all four. readJson()
 * only fills the fields, so what it read reaches the engine with a later call of those setters.
 */
#include "shell/rt_setting.h"

#include <QJsonValue>

#include "notarix.h"

namespace {

constexpr int kLevelTable[3] = {8, 16, 32};

void readUnit(const QJsonObject& practice, const char* key, int* field) {
    const QJsonValue value = practice.value(key);
    if (!value.isDouble()) return;
    const double v = value.toDouble();
    // The exact comparison refuses 3 and 1.5 alike, so the cast loses nothing.
    if (v == 0 || v == 1 || v == 2 || v == RtSetting::kByLevel) *field = static_cast<int>(v);
}

}  // namespace

RtSetting* RtSetting::instance() {
    static RtSetting* const setting = new RtSetting;
    return setting;
}

int RtSetting::levelUnit(int index) { return isLevelIndex(index) ? kLevelTable[index] : 0; }

void RtSetting::setPlayMode(int mode) {
    if (mode == 0) {
        // rtEditMode_ keeps its value here, so a later practice mode gives the engine the chosen
        // edit mode again.
        NX_SetRtEditMode(0);
        NX_SetRtOverWritePlayState(0);
        NX_SetStaffViewMode(3, true);
    } else {
        NX_SetRtEditMode(rtEditMode_);
        NX_SetRtOverWritePlayState(mode == 1 ? 0 : 1);
    }
    playMode_ = mode;
}

void RtSetting::setRtEditMode(int mode) {
    rtEditMode_ = mode;
    NX_SetRtEditMode(mode);
}

bool RtSetting::chooseUnit(int index, int* stored) {
    if (!isLevelIndex(index) && index != kByLevel) return false;
    *stored = index;
    return true;
}

void RtSetting::setTimeForMatch(int index) {
    // With level_ at 1, index 2 sends 32 and kByLevel sends 16.
    if (chooseUnit(index, &timeForMatch_)) NX_SetTimeForMatch(unitOf(index, level_));
}

void RtSetting::setDelayForMatch(int index) {
    if (chooseUnit(index, &delayForMatch_)) NX_SetDelayForMatch(unitOf(index, level_));
}

void RtSetting::setQuantizing(int index) {
    if (chooseUnit(index, &quantizing_)) NX_SetQuantizingUnit(unitOf(index, level_));
}

void RtSetting::setDuration(int index) {
    if (chooseUnit(index, &duration_)) NX_SetDurationUnit(unitOf(index, level_));
}

void RtSetting::setLevel(int level, bool noStore) {
    if (!isLevelIndex(level)) return;
    if (!noStore) level_ = level;
    // Uses the parameter, not level_: after a noStore call, a table setter given kByLevel goes by
    // the stored level again.
    NX_SetTimeForMatch(unitOf(timeForMatch_, level));
    NX_SetDelayForMatch(unitOf(delayForMatch_, level));
    NX_SetQuantizingUnit(unitOf(quantizing_, level));
    NX_SetDurationUnit(unitOf(duration_, level));
}

void RtSetting::writeJson(QJsonObject& root) const {
    // Starts from the object already in root, so its other keys survive; being a copy, it must be
    // put back at the end.
    QJsonObject practice = root.value("practice").toObject();
    practice["TimeForMatch"] = timeForMatch_;
    practice["DelayForMatch"] = delayForMatch_;
    practice["Quantizing"] = quantizing_;
    practice["Duration"] = duration_;
    root["practice"] = practice;
}

void RtSetting::readJson(const QJsonObject& root) {
    const QJsonObject practice = root.value("practice").toObject();
    readUnit(practice, "TimeForMatch", &timeForMatch_);
    readUnit(practice, "DelayForMatch", &delayForMatch_);
    readUnit(practice, "Quantizing", &quantizing_);
    readUnit(practice, "Duration", &duration_);
}
