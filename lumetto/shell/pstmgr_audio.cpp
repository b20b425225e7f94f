// The manager's sound side: it forwards to the sound engine, the mixer and the high-quality
// library's download, and keeps what is the main window's: notices and the must-close count.
#include <QCoreApplication>

#include "audio/audio_setting.h"
#include "audio/mac_address.h"
#include "base/app_globals.h"
#include "base/msgbox_responder.h"
#include "shell/pstmgr.h"

// Builds the sound engine control, the high-quality download control and the silent output, and
// wires them to the manager through hooks. The other methods forward to these parts or to the
// mixer, so createSoundParts() has to come before those that use the parts. A change of sound
// library goes through restartSoundEngine(), which stops an open song, restarts the engine and
// opens the song again. Notices from the parts meet in showNotice(), which holds them until
// setMainObject() gives it a page.
void PstMgr::createSoundParts() {
    const auto language = [this] { return language_; };
    const auto notice = [this](const QString& text) { showNotice(text); };
    soundEngine_ = std::make_unique<SoundEngineControl>(appFolder_, &PstMgr::onEngineMessage, language);
    SoundEngineControl::Hooks engineHooks;
    engineHooks.loadFxPrograms = [this] { initFxPrograms(); };
    // A started engine is given the metronome block again, with the count-in volume as its
    // velocity, but only while metronomeHeld_ is set.
    engineHooks.started = [this] {
        if (!metronomeHeld_) return;
        metronome_.velocity = static_cast<uint8_t>(countInVolume_);
        SQ_SetMetronomeInfo(&metronome_);
    };
    engineHooks.startSilentOutput = [this] { return startSilentOutput(); };
    // The engine completes the recording's file only when it is stopped.
    engineHooks.closing = [this] {
        if (recording_) recordStop();
    };
    engineHooks.notice = notice;
    engineHooks.criticalBox = [](const QString& title, const QString& text) { showCriticalBox(title, text); };
    // Off the GUI thread, which takes closes and signals meanwhile.
    engineHooks.runEngineSteps = [this](std::function<void()> steps) { return engineWork_.run(std::move(steps)); };
    // The hooks go in before the sound files are installed, so that they are in place for whatever
    // the install has to report.
    soundEngine_->setHooks(std::move(engineHooks));
    soundEngine_->installSoundFiles();
    // The download works in the engine's own sound folder, so the engine control has to exist
    // first.
    soundDownload_ = std::make_unique<SoundDownloadControl>(
        soundEngine_->soundRootDir(), language,
        SoundDownloadControl::Hooks{[this](bool high) { restartSoundEngine(high); }, notice});
    // The first hook looks for the main page when it is called, not now, so a page that is set
    // later counts.
    silentOutput_ = std::make_unique<SilentOutput>(
        language, SilentOutput::Hooks{[this] { return mainObject() != nullptr; }, notice});
}

void PstMgr::exposeAudioModels(QQmlContext* context) { mixer_.exposeModels(context); }

// --- start-up and shutdown

int PstMgr::startSoundEngine(bool high) { return soundEngine_->start(high); }

bool PstMgr::reinitSoundEngine(bool high) { return soundEngine_->reinit(high); }

int PstMgr::setAudioDeviceRaw(int type, bool afterRestart) { return soundEngine_->setAudioDeviceRaw(type, afterRestart); }

int PstMgr::restartSoundEngine(bool high) {
    // Both flags are read before anything is stopped: the restart can end the take through the
    // closing hook, and recording_ would then no longer tell that there was one.
    const bool songWasOpen = songOpen_;
    const bool wasRecording = recording_;
    // A hook, when set, takes the place of the manager's own method. The second branch asks for
    // the open song again, because it is also reached when no song is open.
    if (songWasOpen && hooks_.stopAndRewind) hooks_.stopAndRewind();
    else if (songWasOpen) stopAndRewind();
    soundEngine_->restart(high);
    // A quit came while the engine started: the program ends with the start.
    if (soundEngine_->startCutShort()) return 0;
    // Posted only after a start that was not cut short, and before the song is opened again.
    postHeldEvents();
    // The song comes back from songPath_ at its beginning, since it was rewound above; the hook
    // and the own method get the same arguments.
    if (songWasOpen && hooks_.midiFileOpen) hooks_.midiFileOpen(songPath_, false, 0, -1);
    else if (songWasOpen) onMidiFileOpen(songPath_, false, 0, -1);
    soundEngine_->restoreKeyboardProgram();
    // The take that the restart ended is complete: offer it as a stopped recording is offered.
    if (wasRecording) invokeMain("showRecordDialog");
    // 1 tells that the start was not cut short, 0 above that it was. Neither says whether a song
    // was open.
    return 1;
}

void PstMgr::closeSoundEngine() { soundEngine_->close(); }

// --- channel messages

void PstMgr::onChannelReverbChanged(int wParam, int lParam) { mixer_.onChannelReverbChanged(wParam, lParam); }

void PstMgr::onChannelVolumeChanged(int wParam, int lParam) { mixer_.onChannelVolumeChanged(wParam, lParam); }

void PstMgr::onChannelProgramChanged(int wParam, int lParam) { mixer_.onChannelProgramChanged(wParam, lParam); }

// --- notices

QString PstMgr::getMacAddress() const { return macAddress(); }

void PstMgr::showNotice(const QString& text) {
    if (mainObject_ == nullptr) {
        // Without a page the text waits, and an equal text that already waits is not added twice.
        if (!pendingNotices_.contains(text)) pendingNotices_ << text;
        return;
    }
    // The count makes each notice a change for the page. If the same text comes twice,
    // noticeString stays as it was, but mustNotice goes from 1 to 2 and the page is told.
    ++noticeCount_;
    // The text is set before the count, so that a page that reacts to mustNotice already reads the
    // new text.
    mainObject_->setProperty("noticeString", text);
    mainObject_->setProperty("mustNotice", noticeCount_);
}

void PstMgr::setMainObject(QObject* p_object) {
    // Null is allowed: later notices then wait again until the next page is set.
    mainObject_ = p_object;
    if (mainObject_ == nullptr || pendingNotices_.isEmpty()) return;
    // One notice for all that came before the page.
    const QString text = pendingNotices_.join(QStringLiteral("\n\n"));
    // The list is emptied before the joined text is shown. Three waiting notices become one text
    // with blank lines between them, and noticeCount_ goes up by one, not by three.
    pendingNotices_.clear();
    showNotice(text);
}

void PstMgr::notifyMustClose() {
    // Counted for the same reason as the notices: a second request gives mustClose a new value,
    // where a plain flag would stay true and go unnoticed.
    ++mustCloseCount_;
    if (mainObject_ != nullptr) mainObject_->setProperty("mustClose", mustCloseCount_);
}

// --- audio device

int PstMgr::setAudioDeviceFromIdx(int p_index) { return soundEngine_->setAudioDeviceFromIdx(p_index); }

int PstMgr::getAudioType() const { return soundEngine_->audioTypeIndex(); }

int PstMgr::setAudioDeviceType(int type) { return soundEngine_->setAudioDeviceType(type); }

void PstMgr::setupBrannick() {
    // Made on the first call and kept, so later calls run the same object. It asks for the
    // language through a function and so follows a change of it.
    if (asioDriverInstall_ == nullptr)
        asioDriverInstall_ = std::make_unique<AsioDriverInstall>(
            QCoreApplication::applicationDirPath() + "/brannick", appFolderPath, [this] { return language_; },
            [this](const QString& text) { showNotice(text); });
    asioDriverInstall_->run();
}

// --- mixer

void PstMgr::setChannelVolume(int idx, int volume, bool p_fromAudioSetting) {
    mixer_.setChannelVolume(idx, volume, p_fromAudioSetting);
}

void PstMgr::setChannelReverb(int idx, int reverb) { mixer_.setChannelReverb(idx, reverb); }

int PstMgr::getChannelVolume(int idx) const { return mixer_.channelVolume(idx); }

void PstMgr::setAllMute(bool p_flag) { mixer_.setAllMute(p_flag); }

void PstMgr::setMute(int idx, bool p_flag) { mixer_.setMute(idx, p_flag); }

bool PstMgr::getMuteState(int idx) const { return mixer_.muteState(idx); }

void PstMgr::changeChannelProgram(int channelNo, int instrIdx) { mixer_.changeChannelProgram(channelNo, instrIdx); }

void PstMgr::setPianoProgram(int instrIdx) { mixer_.setPianoProgram(instrIdx); }

QString PstMgr::getPianoProgram() const { return mixer_.pianoProgram(); }

// The mixer is told whether a count-in is running, because updateCountIn() restores the keyboard
// volume itself when the count ends.
void PstMgr::setPianoVolume(int vol) { mixer_.setPianoVolume(vol, countInTimer_.isActive()); }

int PstMgr::getPianoVolume() const { return mixer_.pianoVolume(); }

void PstMgr::setMasterVolume(int p_masterVol) { mixer_.setMasterVolume(p_masterVol); }

int PstMgr::getMasterVolume() const { return mixer_.masterVolume(); }

void PstMgr::setBothHandVolume(int volume1, int volume2) { mixer_.setBothHandVolume(volume1, volume2); }

// --- high-quality library

bool PstMgr::isSoundDownloading() const { return soundDownload_->isDownloading(); }

bool PstMgr::isHighSoundInstall() const { return soundDownload_->isHighSoundInstalled(); }

bool PstMgr::isHalvorn() const { return AudioSetting::instance()->isHalvorn(); }

// Unlike the general library below, this choice does not restart the engine here: the download
// control does that through the hook it got in createSoundParts().
int PstMgr::onHighSoundSelected() { return soundDownload_->onHighSoundSelected(); }

int PstMgr::onGeneralSoundSelected() { return restartSoundEngine(false); }

void PstMgr::stopDownLoad() { soundDownload_->stopDownload(); }

void PstMgr::setSoundDownloadProgBar(QObject* p_progressbar, QObject* p_logText, QObject* p_highSound,
                                     QObject* p_generalSound) {
    soundDownload_->setPageObjects(p_progressbar, p_logText, p_highSound, p_generalSound);
}

void PstMgr::onSoundDownloadProgress(const QString& text, qint64 value, qint64 max) {
    soundDownload_->onProgress(text, value, max);
}

void PstMgr::onSoundDownloadCompleted() { soundDownload_->onCompleted(); }

void PstMgr::onSoundDownloadStalled() { soundDownload_->onStalled(); }

void PstMgr::onSoundDownloadFailed(const QList<SoundDownload::FailedFile>& failed) { soundDownload_->onFailed(failed); }
