// The sound library's web download: the server's version and file list, a comparison with the
// files in the library folder by name and length, and one transfer after another of the files
// that are missing or differ, reported to one listener.
#ifndef LUMETTO_LIBRARY_SOUND_LIBRARY_DOWNLOAD_H
#define LUMETTO_LIBRARY_SOUND_LIBRARY_DOWNLOAD_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>

#include "audio/sound_download.h"
#include "library/download_file.h"

class SoundLibraryDownload : public PProgressBar, public SoundDownload {
    Q_OBJECT
public:
    struct FileEntry {
        QString path;  // as listed, or the full local path of a found file
        int length = -1;
        QString lastModified;
        QByteArray name;  // comparison key: "\sub\file" below the library folder, UTF-8
    };
    // Listed paths begin with this folder of the server.
    static constexpr const char* kFilesFolder = "_snd_src/_files";
    static constexpr int kFilesFolderLength = 15;
    // A server that sends nothing for this long ends the run as stalled.
    static constexpr int kStallTimeoutMs = 30000;

    SoundLibraryDownload();
    ~SoundLibraryDownload() override;

    void setLocations(const QString& serverRoot, const QString& libraryFolder) override;
    void startDownload() override;
    void stopDownload() override;
    bool isDownloading() const override { return downloading_; }
    bool hasPendingFiles() const override { return !pending_.isEmpty(); }
    void setListener(SoundDownloadListener* listener) override { listener_ = listener; }
    SoundDownloadListener* listener() const override { return listener_; }

    void setStallTimeout(int ms) { stallTimer_.setInterval(ms); }
    int serverVersion() const { return serverVersion_; }
    const QList<FileEntry>& pendingFiles() const { return pending_; }

public slots:
    void downloadProgress(int progress, int max) override;
    void downloadFinished() override;

protected:
    void timerEvent(QTimerEvent*) override {}

private:
    // The listed entries, or false when the list has no "rows" or a path too short to be one.
    bool readList(const QString& text, QList<FileEntry>* listed);
    void scanLocalFiles();
    // Where a listed path goes; empty when it would leave the library folder.
    QString localPathFor(const QString& listedPath) const;
    void startFile();
    // The current file has ended (or could not start): the next one, or the end of the run.
    void nextFile();
    void postNextFile();
    // Every file has had its turn: the closing report and the completion.
    void endRun();
    void report(const QString& text, int value, int max);
    // Nothing came for the stall time-out: the run ends as after a stop, and the listener hears why.
    void endStalledRun();

    QList<FileEntry> pending_;
    int currentIndex_ = 0;
    int serverVersion_ = -1;
    bool downloading_ = false;
    std::map<QByteArray, FileEntry> localIndex_;
    QString statusText_;
    SoundDownloadListener* listener_ = nullptr;
    std::unique_ptr<DownloadFile> client_;
    QTimer stallTimer_;
    QString serverRoot_;
    QString libraryFolder_;
    // Tells a posted step of an earlier run from one of this run.
    unsigned run_ = 0;
};

#endif
