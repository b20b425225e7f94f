/*
 * Connects the sound settings page with the downloader and the engine. Choosing the high-quality
 * library either restarts the engine with it or starts a download, whose progress and outcome come
 * back through listener_ to the page objects. setPageObjects must therefore run before a download
 * if the page is to follow it.
 */
#include "audio/sound_download_control.h"

#include "audio/audio_notices.h"
#include "audio/audio_setting.h"
#include "audio/sound_download_view.h"
#include "sonteq.h"

SoundDownloadControl::SoundDownloadControl(QString soundRootDir, std::function<int()> language, Hooks hooks)
    : soundRootDir_(std::move(soundRootDir)), language_(std::move(language)), hooks_(std::move(hooks)) {}

bool SoundDownloadControl::libraryInstalled() const {
    // QString holds 16-bit units, so the cast only changes the pointer type; the text is
    // zero-terminated and owned by soundRootDir_, which must not change during the call.
    return SQ_IsSoundInstalled(0, reinterpret_cast<const char16_t*>(soundRootDir_.utf16())) != 0;
}

void SoundDownloadControl::notice(const QString& text) {
    if (hooks_.notice) hooks_.notice(text);
}

bool SoundDownloadControl::isDownloading() const { return SoundDownload::getInstance()->isDownloading(); }

// A running download counts as not installed even when an older library is usable, and so does a
// library with listed files still missing.
bool SoundDownloadControl::isHighSoundInstalled() const {
    SoundDownload* download = SoundDownload::getInstance();
    if (download->isDownloading()) return false;
    if (!libraryInstalled()) return false;
    return !download->hasPendingFiles();
}

// Returns -1 and does nothing while a download runs. A 0 means that the choice was taken up, not
// that the library is ready: it may just have started downloading.
int SoundDownloadControl::onHighSoundSelected() {
    SoundDownload* download = SoundDownload::getInstance();
    if (download->isDownloading()) return -1;
    if (libraryInstalled() && !download->hasPendingFiles()) {
        if (hooks_.restartEngine) hooks_.restartEngine(true);
    } else {
        download->startDownload();
    }
    return 0;
}

void SoundDownloadControl::stopDownload() { SoundDownload::getInstance()->stopDownload(); }

void SoundDownloadControl::setPageObjects(QObject* progressBar, QObject* logText, QObject* highSound,
                                          QObject* generalSound) {
    progressBar_ = progressBar;
    logText_ = logText;
    highSoundButton_ = highSound;
    generalSoundButton_ = generalSound;
    // The functions are filled in before the listener is registered, so the first report already
    // finds them. They capture this and the downloader is given a pointer to a member, so the
    // control has to outlive the registration.
    listener_.progress = [this](const QString& text, qint64 value, qint64 max) { onProgress(text, value, max); };
    listener_.completed = [this] { onCompleted(); };
    listener_.stalled = [this] { onStalled(); };
    listener_.failed = [this](const QList<SoundDownload::FailedFile>& failed) { onFailed(failed); };
    SoundDownload::getInstance()->setListener(&listener_);
}

void SoundDownloadControl::onProgress(const QString& text, qint64 value, qint64 max) {
    showSoundDownloadProgress(progressBar_, logText_, text, value, max);
}

void SoundDownloadControl::onCompleted() {
    const QString done = audioNoticeText(AudioNotice::DownloadCompleted, language_());
    showSoundDownloadEnd(progressBar_, logText_, true, done);
    // The user chose the high-quality library to get it: it is now the one in use.
    if (libraryInstalled() && hooks_.restartEngine) hooks_.restartEngine(true);
    // Read after the restart, so the buttons show the setting as it stands then.
    showSoundLibraryChoice(highSoundButton_, generalSoundButton_, AudioSetting::instance()->isHalvorn());
    notice(done);
}

void SoundDownloadControl::onStalled() {
    showSoundDownloadEnd(progressBar_, logText_, false, soundDownloadFailedLine(language_()));
    // No restart happens here, so the buttons go back to the library that the setting names.
    showSoundLibraryChoice(highSoundButton_, generalSoundButton_, AudioSetting::instance()->isHalvorn());
    notice(audioNoticeText(AudioNotice::DownloadStalled, language_()));
}

void SoundDownloadControl::onFailed(const QList<SoundDownload::FailedFile>& failed) {
    showSoundDownloadEnd(progressBar_, logText_, false, soundDownloadFailedLine(language_()));
    showSoundLibraryChoice(highSoundButton_, generalSoundButton_, AudioSetting::instance()->isHalvorn());
    // The page shows the same short line as for a stall; the notice is built from the list of
    // failed files and so can give the reasons.
    notice(soundDownloadFailureText(failed, language_()));
}
