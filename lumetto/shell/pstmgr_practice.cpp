// Practice: the practice, play and edit modes, the level and the practice sound; the end of a
// run with its saved track, its replay and its score.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "notarix.h"
#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "views/piano.h"

namespace {

const char16_t* u16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// The engine's edit mode for the units digit of a practice mode.
int editModeFor(int choice) {
    switch (choice) {
        case 0: return 1;
        case 1: return 7;
        default: return 0;
    }
}

// The engine's score as shown: truncated toward zero, 0 when nothing was there to score.
int shownScore(float score, int expected) {
    if (expected <= 0 || !std::isfinite(score)) return 0;
    return static_cast<int>(std::clamp(score, 0.0f, 100.0f));
}

}  // namespace

void PstMgr::reopenSong() {
    if (songOpen_) onMidiFileOpen(songPath_, false, 0, -1);
}

void PstMgr::setRtMode(int p_nRtMode, bool p_bSetMode, bool p_bReopen) {
    if (p_bSetMode) practiceMode_ = p_nRtMode;
    RtSetting::instance()->setPlayMode(p_nRtMode / 10);
    RtSetting::instance()->setRtEditMode(editModeFor(p_nRtMode <= 9 ? -1 : p_nRtMode % 10));
    if (p_nRtMode <= 9 || p_bReopen) reopenSong();
}

// The page's play and edit choices are also the practice mode's, which practice starts with.
void PstMgr::setPlayMode(int p_nMode, bool p_bReOpen) {
    if (p_nMode == 1 || p_nMode == 2) practiceMode_ = p_nMode * 10 + practiceMode_ % 10;
    RtSetting::instance()->setPlayMode(p_nMode);
    if (p_bReOpen) reopenSong();
}

int PstMgr::getPlayMode() const { return RtSetting::instance()->playMode(); }

void PstMgr::setRtEditMode(int p_nMode, bool p_bReOpen) {
    if (p_nMode >= 0 && p_nMode <= 2 && practiceMode_ >= 10) practiceMode_ = practiceMode_ / 10 * 10 + p_nMode;
    RtSetting::instance()->setRtEditMode(editModeFor(p_nMode));
    if (p_bReOpen) reopenSong();
}

int PstMgr::getRtEditMode() const { return RtSetting::instance()->rtEditMode(); }

void PstMgr::setRTLevel(int p_level) { RtSetting::instance()->setLevel(p_level, false); }

int PstMgr::getRTLevel() const { return RtSetting::instance()->level(); }

void PstMgr::setRTSound(int p_soundType) {
    const bool mute = p_soundType == 0;
    setMute(0, mute);
    setMute(1, mute);
    RtSetting::instance()->setSound(p_soundType);
}

int PstMgr::getRTSound() const { return RtSetting::instance()->sound(); }

void PstMgr::setTimeForMatch(int p_idx) { RtSetting::instance()->setTimeForMatch(p_idx); }
void PstMgr::setDelayForMatch(int p_idx) { RtSetting::instance()->setDelayForMatch(p_idx); }
void PstMgr::setQuantizing(int p_idx) { RtSetting::instance()->setQuantizing(p_idx); }
void PstMgr::setDuration(int p_idx) { RtSetting::instance()->setDuration(p_idx); }
int PstMgr::getTimeForMatch() const { return RtSetting::instance()->timeForMatch(); }
int PstMgr::getDelayForMatch() const { return RtSetting::instance()->delayForMatch(); }
int PstMgr::getQuantizing() const { return RtSetting::instance()->quantizing(); }
int PstMgr::getDuration() const { return RtSetting::instance()->duration(); }

void PstMgr::applyPracticeMode(int rtMode, int level, bool isReplay) {
    setRtMode(rtMode, false, false);
    RtSetting::instance()->setLevel(level, isReplay);
    if (rtMode / 10 != 2) NX_SetRtOverWritePlayState(0);
    else NX_SetRtOverWritePlayState(isReplay ? 2 : 1);
}

QString PstMgr::practiceTrackPathFor(const QString& songPath) const {
    const QString name = QFileInfo(songPath).fileName();
    return appFolder_ + "/midi/" + name.left(std::max(0, name.size() - 3)) + "_rt.rtm";
}

void PstMgr::savePracticeTrack() {
    practiceTrackPath_ = practiceTrackPathFor(songPath_);
    QDir().mkpath(QFileInfo(practiceTrackPath_).path());
    // A run that saves nothing must not replay and score the run before it.
    QFile::remove(practiceTrackPath_);
    NX_SaveNewTrackToMIDI(u16(practiceTrackPath_), false);
}

void PstMgr::finishRTPlay() {
    const int tempo = SQ_GetCurBpm();
    const int tempoDelta = tempoChange_;
    const int keyDelta = songOpen_ ? keyShift_ : 0;
    // A key still down ends where the run stopped, not at the song's end where the saved run
    // would close it.
    if (const Piano* piano = Piano::instance())
        for (const int key : piano->keysDown()) NX_NotifyNoteEvent(0, key, false, piano->playTime());
    savePracticeTrack();
    const QString trackPath = practiceTrackPath_;
    onMidiFileOpen(trackPath, true, practiceMode_, RtSetting::instance()->level());
    runResultShown_ = songOpen_;
    setBpmDelta(tempoDelta);

    int total = 0;
    int matched = 0;
    int wrongPitch = 0;
    int wrongRhythm = 0;
    const float score = NX_EvaluateRtScore1(&total, &matched, &wrongPitch, &wrongRhythm);

    RtInfo info;
    info.score = shownScore(score, total);
    info.total = total;
    info.matched = matched;
    info.wrongPitch = wrongPitch;
    info.wrongRhythm = wrongRhythm;
    info.tempo = tempo;
    info.tempoDelta = tempoDelta;
    info.level = RtSetting::instance()->level();
    info.keyDelta = keyDelta;
    // A song opened from disk is not the list song whose record the manager still holds.
    info.title = getCurSongLabel();
    info.composer = getCurSongComposer();
    // Kept in no language's words; the history shows it in the interface language's form.
    info.time = QDateTime::currentDateTime().toString(Qt::ISODate);
    info.mode = practiceMode_;
    setPracticeResult(info, trackPath, total <= 0);

    invokeMain("showScoreDlg");
    if (!staffMenuPinned_) pinStaffMenu();
    invokeMain("initStaffPianoBoardState");
}

void PstMgr::setScoreValues(int p_score, int p_correct, int p_rhythm, int p_pitch) {
    resultUnscored_ = false;
    curRtInfo_.score = p_score;
    curRtInfo_.matched = p_correct;
    curRtInfo_.wrongRhythm = p_rhythm;
    curRtInfo_.wrongPitch = p_pitch;
}
