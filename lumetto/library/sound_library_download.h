// The sound library's web download: the server's version and file list, a comparison with the
// files in the library folder by name and length, and one transfer after another of the files
// that are missing or differ, reported to one listener. Files arrive in a staging folder beside
// the library and replace the installed ones only when every file of the run arrived whole
// (its listed length, and its checksum where the list gives one); a run with a failed file
// leaves the installed library as it was and keeps the files that did arrive for the next run.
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
        qint64 length = -1;  // -1: the list gives none
        QString lastModified;
        QByteArray name;  // comparison key: "\sub\file" below the library folder, UTF-8
        QByteArray sha256;  // lower-case hex from the list's "sha256", empty without one
    };
    // Listed paths begin with this folder of the server.
    static constexpr const char* kFilesFolder = "_snd_src/_files";
    static constexpr int kFilesFolderLength = 15;
    // A server that sends nothing for this long ends the run as stalled.
    static constexpr int kStallTimeoutMs = 30000;
    // The most a file without a listed length may bring.
    static constexpr qint64 kUnlistedFileLimit = qint64(1) << 31;
    // A file may take this long, and a listed one as long again as it needs at the slowest rate,
    // but never longer than the ceiling, whatever length the list gives.
    static constexpr int kFileTimeBaseMs = 60000;
    static constexpr qint64 kSlowestBytesPerSecond = 16 * 1024;
    static constexpr int kFileTimeCeilingMs = 60 * 60 * 1000;
    // The staging folder of a library folder.
    static QString stagingFolderOf(const QString& libraryFolder) { return libraryFolder + ".staging"; }

    SoundLibraryDownload();
    ~SoundLibraryDownload() override;

    void setLocations(const QString& serverRoot, const QString& libraryFolder) override;
    void startDownload() override;
    void stopDownload() override;
    bool isDownloading() const override { return downloading_; }
    bool hasPendingFiles() const override;
    void setListener(SoundDownloadListener* listener) override { listener_ = listener; }
    SoundDownloadListener* listener() const override { return listener_; }

    void setStallTimeout(int ms) { stallTimer_.setInterval(ms); }
    // The longest the version or the list request may take however much it moves.
    void setRequestTimeLimit(int ms) { client_->setRequestTimeLimit(ms); }
    void setUnlistedFileLimit(qint64 bytes) { unlistedFileLimit_ = bytes; }
    // The time every file may take besides what its length needs at the slowest rate.
    void setFileTimeBase(int ms) { fileTimeBaseMs_ = ms; }
    // How long a file of that listed length (-1: none listed) may take, at most the ceiling.
    int fileTimeLimit(qint64 length) const;
    int serverVersion() const { return serverVersion_; }
    const QList<FileEntry>& pendingFiles() const { return pending_; }

public slots:
    void downloadProgress(qint64 progress, qint64 max) override;
    void downloadFinished() override;

protected:
    void timerEvent(QTimerEvent*) override {}

private:
    // The listed entries, or false when the list has no "rows" or a path too short to be one.
    bool readList(const QString& text, QList<FileEntry>* listed);
    // The files below `folder` by comparison key.
    static std::map<QByteArray, FileEntry> scanFiles(const QString& folder);
    // Where a listed path goes below `folder` (the library or its staging folder); empty when it
    // would leave that folder.
    QString localPathFor(const QString& listedPath, const QString& folder) const;
    // Whether the file at `path` is the listed one: its length and, where listed, its checksum.
    static bool isWhole(const FileEntry& entry, const QString& path, SoundDownload::FailedFile* failure);
    // The file that has just ended: checked, and noted as failed when it did not arrive whole.
    void checkArrivedFile();
    // Moves every staged file of the run into the library; false (noting the files) on a failure.
    bool installStagedFiles();
    void startFile();
    // The current file could not be started: noted, and the next one follows.
    void passOverFile(const FileEntry& entry);
    // The current file has ended (or could not start): the next one, or the end of the run.
    void nextFile();
    void postNextFile();
    // Every file has had its turn: the files go in place and the listener hears of the end.
    void endRun();
    void endFailedRun();
    void report(const QString& text, qint64 value, qint64 max);
    // Nothing came for the stall time-out, or a request or file ran past its time limit: the run
    // ends as after a stop, and the listener hears why.
    void endStalledRun();

    QList<FileEntry> pending_;     // listed files that differ from the installed ones
    QList<FileEntry> transfers_;   // those of them not yet staged whole: fetched in this run
    QList<FailedFile> failed_;
    int currentIndex_ = 0;
    int serverVersion_ = -1;
    bool downloading_ = false;
    QString statusText_;
    SoundDownloadListener* listener_ = nullptr;
    std::unique_ptr<DownloadFile> client_;
    QTimer stallTimer_;
    QString serverRoot_;
    QString libraryFolder_;
    QString stagingFolder_;
    // Tells a posted step of an earlier run from one of this run.
    unsigned run_ = 0;
    qint64 unlistedFileLimit_ = kUnlistedFileLimit;
    int fileTimeBaseMs_ = kFileTimeBaseMs;
};

#endif
