// A sound library download that transfers nothing: a start leaves it running until a stop, and
// the files still to fetch are set by the test.
#ifndef LUMETTO_TESTS_STUB_SOUND_DOWNLOAD_H
#define LUMETTO_TESTS_STUB_SOUND_DOWNLOAD_H

#include "audio/sound_download.h"

class StubSoundDownload : public SoundDownload {
public:
    // Puts a new stub in place of the process's download and gives it.
    static StubSoundDownload* install() {
        auto* stub = new StubSoundDownload;
        SoundDownload::replaceInstance(stub);
        return stub;
    }
    void setLocations(const QString&, const QString&) override {}
    void startDownload() override { downloading_ = true; }
    void stopDownload() override { downloading_ = false; }
    bool isDownloading() const override { return downloading_; }
    bool hasPendingFiles() const override { return pending_; }
    void setListener(SoundDownloadListener* listener) override { listener_ = listener; }
    SoundDownloadListener* listener() const override { return listener_; }
    void setPendingFiles(bool pending) { pending_ = pending; }

private:
    bool downloading_ = false;
    bool pending_ = false;
    SoundDownloadListener* listener_ = nullptr;
};

#endif
