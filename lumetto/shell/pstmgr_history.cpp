// Practice history: keeping, discarding and removing results, each a track file and an info
// file in "RTPlay/".
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/pstmgr.h"
#include "shell/rt_info_file.h"
#include "base/save_notices.h"
#include "shell/title_file_name.h"

namespace {

constexpr int kMaxNumberedNames = 100000;

}  // namespace

void PstMgr::initPracticeHistory() {
    rtFolder_ = appFolder_ + "/RTPlay/";
    QDir().mkpath(rtFolder_);
    rtInfoModel_.setLocale(QLocale(static_cast<QLocale::Language>(language_)));
    rtInfoModel_.loadFolder(rtFolder_);
}

QString PstMgr::makeHistoryTrackName() const {
    // Named for the song the result was played on, which may no longer be open.
    const QString base = rtFolder_ + titleFileName(curRtInfo_.title);
    QString track = base + "_rt.rtm";
    for (int n = 1; QFileInfo::exists(track); ++n) {
        if (n > kMaxNumberedNames) return QString();
        track = base + "_rt_" + QString::number(n) + ".rtm";
    }
    return track;
}

bool PstMgr::isHistoryFile(const QString& path) const {
    return !path.isEmpty() &&
           QDir::cleanPath(QFileInfo(path).absolutePath()) == QDir::cleanPath(QDir(rtFolder_).absolutePath());
}

void PstMgr::addCurRtHistory() {
    // A result goes into the history once; a replayed entry is in it already.
    if (practiceTrackPath_.isEmpty() || !curRtInfo_.path.isEmpty() || isHistoryFile(practiceTrackPath_)) return;
    const QString track = makeHistoryTrackName();
    if (track.isEmpty()) return;
    const QString source = practiceTrackPath_;
    practiceTrackPath_ = track;
    curRtInfo_.path = track;
    const QString info = track.left(track.size() - 4) + ".rti";
    QString problem;
    const bool infoSaved = saveRtInfoFile(curRtInfo_, info, &problem);
    // A failed copy keeps the run's track where it was.
    QFile copied(source);
    if (copied.copy(track)) QFile::remove(source);
    else if (infoSaved) showNotice(saveFailedText(SavedFile::PracticeResult, track, copied.errorString(), language_));
    if (!infoSaved) showNotice(saveFailedText(SavedFile::PracticeResult, info, problem, language_));
    rtInfoModel_.addInfo(curRtInfo_, track);
}

void PstMgr::deleteCurRtFile() {
    if (practiceTrackPath_.isEmpty() || isHistoryFile(practiceTrackPath_)) return;
    QFile::remove(practiceTrackPath_);
}
