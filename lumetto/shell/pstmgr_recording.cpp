// Output recording: the record button, the temporary WAV the engine writes, its playback and
// its saving as an MP3 named after the song.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariant>

#include <unistd.h>

#include "cast/cast_manager.h"
#include "shell/pstmgr.h"
#include "base/save_notices.h"
#include "base/shell_launcher.h"
#include "shell/title_file_name.h"
#include "sonteq_encode.h"

namespace {

const char* const kRecordImage = "../image/StaffMenu/record.png";
const char* const kRecordStopImage = "../image/StaffMenu/recordstop.png";
const char* const kRecordPlayEndImage = "../image/StaffMenu/bluePlay.png";
// Numbered names tried before saving gives up.
constexpr int kMaxNumberedNames = 100000;

// An MP3 being written is named so (title, process) until it is whole; a run killed meanwhile
// leaves only such a hidden part, which the next save clears.
const char* const kPartPattern = ".%1.%2.part";

const char16_t* u16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// Bytes written to learn whether the folder takes data: an empty file fits on a full disk.
constexpr int kWriteProbeBytes = 4096;

// Why no file can be written in the folder (a full disk among others); empty when one can.
QString folderWriteProblem(const QString& folder) {
    QTemporaryFile probe(folder + "/.write-test-XXXXXX");
    if (!probe.open()) return probe.errorString();
    const QByteArray block(kWriteProbeBytes, '\0');
    if (probe.write(block) != block.size() || !probe.flush()) return probe.errorString();
    return QString();
}

// Why the file cannot be read; empty when it can.
QString readProblem(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

// Parts left by an earlier save that did not end.
void removeStaleParts(const QString& folder) {
    const QStringList parts = QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& name : parts) QFile::remove(folder + "/" + name);
}

// The written file's data on the disk before its name says it is whole.
bool syncFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

}  // namespace

void PstMgr::showRecording(bool on) {
    if (recordButton_ != nullptr) recordButton_->setProperty("imgPath", QString(on ? kRecordStopImage : kRecordImage));
}

void PstMgr::recordStart(bool startPlayback) {
    if (!songOpen_ || recording_) return;
    // A running count-in or start delay is already on its way to playback.
    const bool startsPlayback = !playing_ && startPlayback && runningTransportTimers().isEmpty();
    if (startsPlayback) playPause();
    const QString temp = recordTempPath();
    QDir().mkpath(recordFolder_);
    if (recordPlayer_) recordPlayer_->setFile(QString());
    QFile::remove(temp);
    // The engine's file takes its first bytes only later: a full disk shows here or not at all.
    QString problem = folderWriteProblem(recordFolder_);
    if (!problem.isEmpty() || SQ_RecordStart(u16(temp), 1) != 0) {
        if (problem.isEmpty() && SQ_GetRecordError() != 0) problem = qt_error_string(SQ_GetRecordError());
        // Playback started for the recording ends with it, count-in and all.
        if (startsPlayback && !stopTransportTimers(true) && playing_) pausePlay();
        showNotice(recordingFailedText(temp, problem, language_));
        return;
    }
    recording_ = true;
    showRecording(true);
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", false);
}

void PstMgr::recordStop() {
    if (!recording_) return;
    recording_ = false;
    SQ_RecordStop();
    // The take is cut short where the engine could not write on (a full disk).
    if (const int error = SQ_GetRecordError())
        showNotice(recordingFailedText(recordTempPath(), qt_error_string(error), language_));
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
    const QString base = recordFolder_ + "/" + titleFileName(getCurSongLabel());
    auto fail = [&](const QString& path, const QString& problem) {
        showNotice(saveFailedText(SavedFile::Recording, path, problem, language_));
        return QString();
    };
    if (!QFileInfo(temp).isFile()) return fail(base + ".mp3", readProblem(temp));
    removeStaleParts(recordFolder_);
    // Encoded under a hidden name, then renamed: the final name only ever holds a whole file.
    const QString partPath = recordFolder_ + "/" +
                             QString::fromLatin1(kPartPattern)
                                 .arg(QFileInfo(base).fileName(), QString::number(QCoreApplication::applicationPid()));
    if (SQ_EncodeMp3(u16(temp), u16(partPath)) != 0 || !syncFile(partPath)) {
        QString problem = readProblem(temp);
        if (problem.isEmpty()) problem = folderWriteProblem(recordFolder_);
        QFile::remove(partPath);
        return fail(base + ".mp3", problem);
    }
    // A rename never replaces a file: a name taken meanwhile moves on to the next number.
    QString target = base + ".mp3";
    for (int n = 1;; ++n) {
        if (!QFileInfo::exists(target)) {
            QFile renamed(partPath);
            if (renamed.rename(target)) break;
            if (!QFileInfo::exists(target)) {
                QFile::remove(partPath);
                return fail(target, renamed.errorString());
            }
        }
        if (n > kMaxNumberedNames) {
            QFile::remove(partPath);
            return fail(target, QString());
        }
        target = base + QString::asprintf("_%d.mp3", n);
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
