#include "shell/rt_setting.h"

#include "notarix.h"

namespace {

constexpr int kLevelTable[3] = {8, 16, 32};

}  // namespace

RtSetting* RtSetting::instance() {
    static RtSetting* const setting = new RtSetting;
    return setting;
}

int RtSetting::levelUnit(int index) { return isLevelIndex(index) ? kLevelTable[index] : 0; }

void RtSetting::setPlayMode(int mode) {
    if (mode == 0) {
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

void RtSetting::setTimeForMatch(int index) {
    if (!isLevelIndex(index)) return;
    timeForMatch_ = index;
    NX_SetTimeForMatch(levelUnit(index));
}

void RtSetting::setDelayForMatch(int index) {
    if (!isLevelIndex(index)) return;
    delayForMatch_ = index;
    NX_SetDelayForMatch(levelUnit(index));
}

void RtSetting::setQuantizing(int index) {
    if (!isLevelIndex(index)) return;
    quantizing_ = index;
    NX_SetQuantizingUnit(levelUnit(index));
}

void RtSetting::setDuration(int index) {
    if (!isLevelIndex(index)) return;
    duration_ = index;
    NX_SetDurationUnit(levelUnit(index));
}

void RtSetting::setLevel(int level, bool noStore) {
    if (!isLevelIndex(level)) return;
    if (!noStore) level_ = level;
    const int unit = levelUnit(level);
    NX_SetTimeForMatch(unit);
    NX_SetDelayForMatch(unit);
    NX_SetQuantizingUnit(unit);
    NX_SetDurationUnit(unit);
}
