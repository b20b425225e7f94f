// The downloader of the high-quality sound library. Until the web client exists it never
// transfers anything: a started download stays pending until it is stopped.
#ifndef LUMETTO_AUDIO_SOUND_DOWNLOAD_H
#define LUMETTO_AUDIO_SOUND_DOWNLOAD_H

#include <QString>
#include <QStringList>

#include <functional>

class SoundDownload {
public:
    class SoundDownloadListener {
    public:
        virtual ~SoundDownloadListener() = default;
        virtual void onSoundDownloadProgress(const QString& text, int value, int max) = 0;
        virtual void onSoundDownloadCompleted() = 0;
    };
    // A listener that calls two functions.
    class ListenerFunctions : public SoundDownloadListener {
    public:
        std::function<void(const QString&, int, int)> progress;
        std::function<void()> completed;
        void onSoundDownloadProgress(const QString& text, int value, int max) override {
            if (progress) progress(text, value, max);
        }
        void onSoundDownloadCompleted() override {
            if (completed) completed();
        }
    };

    static SoundDownload* getInstance();

    void startDownload() { downloading_ = true; }
    void stopDownload() { downloading_ = false; }
    bool isDownloading() const { return downloading_; }
    bool hasPendingFiles() const { return !pendingFiles_.isEmpty(); }
    void setListener(SoundDownloadListener* listener) { listener_ = listener; }
    SoundDownloadListener* listener() const { return listener_; }

    // The files still to fetch; set by the version check.
    void setPendingFiles(const QStringList& files) { pendingFiles_ = files; }

private:
    SoundDownload() = default;
    bool downloading_ = false;
    QStringList pendingFiles_;
    SoundDownloadListener* listener_ = nullptr;
};

#endif
