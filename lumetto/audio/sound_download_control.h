// The sound page's side of the high-quality library download: whether the library is there,
// starting and stopping the download, and what the page and the user see of a run.
#ifndef LUMETTO_AUDIO_SOUND_DOWNLOAD_CONTROL_H
#define LUMETTO_AUDIO_SOUND_DOWNLOAD_CONTROL_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "audio/sound_download.h"

class SoundDownloadControl {
public:
    struct Hooks {
        // Restarts the sound engine on the high-quality (true) or general library.
        std::function<void(bool high)> restartEngine;
        std::function<void(const QString& text)> notice;
    };
    // soundRootDir is where the high-quality library is installed; language gives the
    // interface language (a QLocale::Language number).
    SoundDownloadControl(QString soundRootDir, std::function<int()> language, Hooks hooks);

    bool isDownloading() const;
    // Installed with nothing pending, and no download running.
    bool isHighSoundInstalled() const;
    // Restarts on the installed library, else downloads it; -1 while a download runs.
    int onHighSoundSelected();
    void stopDownload();
    // The page's bar, log line and library buttons; the download reports to this from now on.
    void setPageObjects(QObject* progressBar, QObject* logText, QObject* highSound, QObject* generalSound);

    void onProgress(const QString& text, qint64 value, qint64 max);
    void onCompleted();
    void onStalled();
    void onFailed(const QList<SoundDownload::FailedFile>& failed);

private:
    bool libraryInstalled() const;
    void notice(const QString& text);

    QString soundRootDir_;
    std::function<int()> language_;
    Hooks hooks_;
    SoundDownload::ListenerFunctions listener_;
    QPointer<QObject> progressBar_;
    QPointer<QObject> logText_;
    QPointer<QObject> highSoundButton_;
    QPointer<QObject> generalSoundButton_;
};

#endif
