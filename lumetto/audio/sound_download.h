// The downloader of the high-quality sound library, as the sound settings start, stop and watch
// it. One instance per process; the web download (library/sound_library_download.h) is the one
// made on first use, and tests may put another in its place.
#ifndef LUMETTO_AUDIO_SOUND_DOWNLOAD_H
#define LUMETTO_AUDIO_SOUND_DOWNLOAD_H

#include <QString>

#include <functional>

class SoundDownload {
public:
    class SoundDownloadListener {
    public:
        virtual ~SoundDownloadListener() = default;
        virtual void onDownloadEvent1() {}
        virtual void onDownloadEvent2() {}
        // The current file's status text and bytes; ("", 0, 0) when a run stops or ends.
        virtual void onSoundDownloadProgress(const QString& text, int value, int max) = 0;
        virtual void onSoundDownloadCompleted() = 0;
        // The server stopped answering and the run ended; what is missing stays pending.
        virtual void onSoundDownloadStalled() {}
    };
    // A listener that calls the functions it is given.
    class ListenerFunctions : public SoundDownloadListener {
    public:
        std::function<void(const QString&, int, int)> progress;
        std::function<void()> completed;
        std::function<void()> stalled;
        void onSoundDownloadProgress(const QString& text, int value, int max) override {
            if (progress) progress(text, value, max);
        }
        void onSoundDownloadCompleted() override {
            if (completed) completed();
        }
        void onSoundDownloadStalled() override {
            if (stalled) stalled();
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
    virtual bool hasPendingFiles() const = 0;
    virtual void setListener(SoundDownloadListener* listener) = 0;
    virtual SoundDownloadListener* listener() const = 0;
};

#endif
