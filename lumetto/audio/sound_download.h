// The downloader of the high-quality sound library, as the sound settings start, stop and watch
// it. One instance per process; the web download (library/sound_library_download.h) is the one
// made on first use, and tests may put another in its place.
#ifndef LUMETTO_AUDIO_SOUND_DOWNLOAD_H
#define LUMETTO_AUDIO_SOUND_DOWNLOAD_H

#include <QList>
#include <QString>

#include <functional>

class SoundDownload {
public:
    // A file of a run that did not arrive whole, and why.
    struct FailedFile {
        enum class Why {
            ServerAnswer,   // an HTTP error status (status) or no answer at all (status 0)
            LongerThanListed,
            LongerThanAllowed,  // no length listed, and more than any library file may be
            ShorterThanListed,
            ChecksumDiffers,
            NotWritten,     // the file could not be written or put in place on this machine
            NoList,         // the server's file list could not be read (no file name)
            Compressed,     // sent compressed, which no request asks for
            TooManyRedirects,   // a redirect past the redirect rule's count (status: that count)
            RedirectToHttp,     // a redirect from https down to http
            RedirectOffTheWeb,  // a redirect to an address that is not http(s)
        };
        QString name;  // "\sub\file" as listed
        Why why = Why::ServerAnswer;
        int status = 0;
    };
    class SoundDownloadListener {
    public:
        virtual ~SoundDownloadListener() = default;
        virtual void onDownloadEvent1() {}
        virtual void onDownloadEvent2() {}
        // The current file's status text and bytes; ("", 0, 0) when a run stops or ends.
        virtual void onSoundDownloadProgress(const QString& text, qint64 value, qint64 max) = 0;
        virtual void onSoundDownloadCompleted() = 0;
        // The server stopped answering and the run ended; what is missing stays pending.
        virtual void onSoundDownloadStalled() {}
        // The run ended with files that did not arrive whole: the installed library is as it
        // was, the files that did arrive wait for the next run.
        virtual void onSoundDownloadFailed(const QList<FailedFile>&) {}
    };
    // A listener that calls the functions it is given.
    class ListenerFunctions : public SoundDownloadListener {
    public:
        std::function<void(const QString&, qint64, qint64)> progress;
        std::function<void()> completed;
        std::function<void()> stalled;
        std::function<void(const QList<FailedFile>&)> failed;
        void onSoundDownloadProgress(const QString& text, qint64 value, qint64 max) override {
            if (progress) progress(text, value, max);
        }
        void onSoundDownloadCompleted() override {
            if (completed) completed();
        }
        void onSoundDownloadStalled() override {
            if (stalled) stalled();
        }
        void onSoundDownloadFailed(const QList<FailedFile>& files) override {
            if (failed) failed(files);
        }
    };

    virtual ~SoundDownload() = default;

    static SoundDownload* getInstance();
    // Deletes the instance; the next getInstance makes a new one.
    static void destroyInstance();
    static bool hasInstance();
    // Puts `download` in place of the instance (deleting the one there) and owns it.
    static void replaceInstance(SoundDownload* download);

    // Where the files come from (a web root ending in "/") and the folder they go into.
    virtual void setLocations(const QString& serverRoot, const QString& libraryFolder) = 0;
    virtual void startDownload() = 0;
    virtual void stopDownload() = 0;
    virtual bool isDownloading() const = 0;
    // Whether a listed file is still missing from the installed library (an update that has not
    // arrived leaves the installed files in use).
    virtual bool hasPendingFiles() const = 0;
    virtual void setListener(SoundDownloadListener* listener) = 0;
    virtual SoundDownloadListener* listener() const = 0;
};

#endif
