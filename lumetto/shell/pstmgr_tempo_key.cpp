// Tempo change and key shift of the open song, and the name of the key it is played in.
#include <algorithm>

#include "notarix.h"
#include "base/music_names.h"
#include "cast/cast_manager.h"
#include "shell/pstmgr.h"
#include "views/staff_image.h"

namespace {

constexpr int kMinBpm = 25;
constexpr int kMaxBpm = 300;

}  // namespace

int PstMgr::setBpmDelta(int delta) {
    const int current = SQ_GetCurBpm();
    // The current tempo already holds the old change.
    const int tempo = current - tempoChange_ + delta;
    if (tempo < kMinBpm || tempo > kMaxBpm || delta == tempoChange_) return current;
    tempoChange_ = delta;
    SQ_SetBpmDelta(delta);
    if (castMode == 1) CastManager::instance()->sendTempo(tempoChange_);
    emit tempoKeyChanged();
    return tempo;
}

int PstMgr::getOriginBpm() const { return SQ_GetCurBpm() - tempoChange_; }

int PstMgr::getCurBpm() const { return SQ_GetCurBpm(); }

QString PstMgr::setKeyShift(int shift, bool onlyStaff, bool updateStaff, bool temporary, bool force) {
    shift = std::clamp(shift, -kMaxKeyShift, kMaxKeyShift);
    // Nothing to change: the score is in that key, and the stored shift is that one or stays.
    if (!force && shift == shownKeyShift_ && (temporary || shift == keyShift_)) return balanceText_;
    if (!onlyStaff) SQ_SetKeyShift(shift);
    return showKeyShift(shift, NX_SetTransposeTone(shift), updateStaff, temporary);
}

QString PstMgr::showKeyShift(int shift, int key, bool updateStaff, bool temporary) {
    if (!temporary) keyShift_ = shift;
    shownKeyShift_ = shift;
    if (!playing_ && updateStaff) redrawStaffImage(currentTime_);
    QString shown = keySignatureName(currentTime_);
    int minor = 0;
    int songKey = 0;
    int maleKey = 0;
    int femaleKey = 0;
    if (shown.isEmpty() && NX_GetBallanceInfo(&minor, &songKey, &maleKey, &femaleKey))
        shown = keyNameText(key, minor != 0, language_);
    if (!shown.isEmpty()) balanceText_ = shown;
    emit tempoKeyChanged();
    return balanceText_;
}

QString PstMgr::keySignatureName(int timeMs) const {
    int key = 0;
    int minor = 0;
    return NX_GetKeySignatureAt(timeMs, &key, &minor) ? keyNameText(key, minor != 0, language_) : QString();
}

void PstMgr::followKeySignature() {
    const QString shown = keySignatureName(currentTime_);
    if (shown.isEmpty() || shown == balanceText_) return;
    balanceText_ = shown;
    emit tempoKeyChanged();
}

QStringList PstMgr::getKeyNames() const {
    QStringList names;
    for (bool minor : {false, true})
        for (int key = -7; key <= 7; ++key) names << keyNameText(key, minor, language_);
    return names;
}

int PstMgr::getShownKeyShift() const { return replayedRun_ && songOpen_ ? shownKeyShift_ : getKeyShift(); }

// A replayed run steps from the key it shows and leaves the song's own shift as it was.
int PstMgr::increaseKeyShift(bool p_up) {
    setKeyShift(getShownKeyShift() + (p_up ? 1 : -1), false, true, replayedRun_.has_value(), false);
    return getShownKeyShift();
}

int PstMgr::setOriginKeyShift() {
    setKeyShift(0, false, true, replayedRun_.has_value(), false);
    return getShownKeyShift();
}
