// Output recording: the record button, the temporary WAV the engine writes, its playback and
// its saving as an MP3 named after the song.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>

#include "cast/cast_manager.h"
#include "shell/pstmgr.h"
#include "shell/shell_launcher.h"
#include "shell/title_file_name.h"
#include "sonteq_encode.h"

namespace {

const char* const kRecordImage = "../image/StaffMenu/record.png";
const char* const kRecordStopImage = "../image/StaffMenu/recordstop.png";
const char* const kRecordPlayEndImage = "../image/StaffMenu/bluePlay.png";
// Numbered names tried before saving gives up.
constexpr int kMaxNumberedNames = 100000;

const char16_t* u16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

}  // namespace

void PstMgr::showRecording(bool on) {
    if (recordButton_ != nullptr) recordButton_->setProperty("imgPath", QString(on ? kRecordStopImage : kRecordImage));
}

void PstMgr::recordStart(bool startPlayback) {
    if (!songOpen_ || recording_) return;
    // A running count-in or start delay is already on its way to playback.
    if (!playing_ && startPlayback && runningTransportTimers().isEmpty()) playPause();
    const QString temp = recordTempPath();
    QDir().mkpath(recordFolder_);
    if (recordPlayer_) recordPlayer_->setFile(QString());
    QFile::remove(temp);
    SQ_RecordStart(u16(temp), 1);
    recording_ = true;
    showRecording(true);
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", false);
}

void PstMgr::recordStop() {
    if (!recording_) return;
    recording_ = false;
    SQ_RecordStop();
    showRecording(false);
    if (playing_) pausePlay();
    if (castMode != 2 && timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
}

void PstMgr::record() {
    if (recording_) recordStop();
    else recordStart(true);
}

QString PstMgr::saveRecordFile() {
    // The engine completes the WAV header only when it stops.
    recordStop();
    const QString temp = recordTempPath();
    if (!QFileInfo(temp).isFile()) return QString();
    const QString base = recordFolder_ + "/" + titleFileName(getCurSongLabel());
    QString target = base + ".mp3";
    for (int n = 1; QFileInfo::exists(target); ++n) {
        if (n > kMaxNumberedNames) return QString();
        target = base + QString::asprintf("_%d.mp3", n);
    }
    if (SQ_EncodeMp3(u16(temp), u16(target)) != 0) {
        QFile::remove(target);
        return QString();
    }
    openExternalUrl(QUrl::fromLocalFile(recordFolder_));
    return target;
}

void PstMgr::deleteRecordTempFile() {
    if (recordPlayer_) {
        if (recordPlayer_->state() == RecordPlayer::State::Playing) recordPlayer_->pause();
        recordPlayer_->setFile(QString());
    }
    QFile::remove(recordTempPath());
}

void PstMgr::playRecordFile(QObject* p_button) {
    if (!recordPlayer_) {
        recordPlayer_ = recordPlayerFactory_ ? recordPlayerFactory_() : makeMediaRecordPlayer();
        if (!recordPlayer_) return;
        recordPlayButton_ = p_button;
        recordPlayer_->setStatusHandler([this](int status) { stopRecordFile(status); });
    }
    switch (recordPlayer_->state()) {
        case RecordPlayer::State::Playing: recordPlayer_->pause(); break;
        case RecordPlayer::State::Paused: recordPlayer_->play(); break;
        case RecordPlayer::State::Stopped:
            recordPlayer_->setFile(recordTempPath());
            recordPlayer_->setVolume(100);
            recordPlayer_->play();
            break;
    }
}

void PstMgr::pauseRecordFile() {
    if (recordPlayer_ && recordPlayer_->state() == RecordPlayer::State::Playing) recordPlayer_->pause();
}

void PstMgr::stopRecordFile(int status) {
    if (status == RecordPlayer::kEndOfMedia && recordPlayButton_ != nullptr)
        recordPlayButton_->setProperty("imgPath", QString(kRecordPlayEndImage));
}

void PstMgr::addRecordingDriveState(QVariantMap* state) const {
    state->insert("recording", recording_);
    QVariantList rows;
    for (int row = 0; row < rtInfoModel_.rowCount(); ++row) {
        const RtInfo& info = rtInfoModel_.infoAt(row);
        rows.append(QVariantMap{{"score", info.score},
                                {"title", info.title},
                                {"level", info.level},
                                {"mode", info.mode},
                                {"selected", info.selected},
                                {"path", rtInfoModel_.trackFileAt(row)}});
    }
    state->insert("historyRows", rows);
}
