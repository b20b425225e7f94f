// The manager's sound side: engine start, restart and shutdown, engine messages, the audio
// device, the mixer, the instrument picker and the high-quality library state.
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QQmlContext>
#include <QSettings>

#include "audio/audio_notices.h"
#include "audio/audio_setting.h"
#include "audio/channel_table.h"
#include "audio/mac_address.h"
#include "audio/piano_setting.h"
#include "audio/sound_download.h"
#include "audio/sound_download_view.h"
#include "audio/sound_lib.h"
#include "notarix.h"
#include "base/app_globals.h"
#include "base/file_utils.h"
#include "base/msgbox_responder.h"
#include "shell/pstmgr.h"

namespace {

const char* const kEngineIni = "/Sonteq.ini";
const char* const kGeneralSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct DeviceEntry {
    int type;
    const char* name;
};
// By list index.
constexpr DeviceEntry kDevices[] = {{1, "MME"}, {3, "WASAPI"}, {4, "Dravik"}};

const char16_t* u16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

void copyWhenMissing(const QString& source, const QString& target) {
    if (QFileInfo::exists(target)) return;
    copyUserFile(source, target);
}

// Critical boxes for the SQ_Init failures that have a text.
void reportInitFailure(int result) {
    const char* text = nullptr;
    switch (result) {
        case -2: text = "obmap.db파일이 파괴되었습니다."; break;
        case -3: text = "Sound Library가 설치되지 않았습니다."; break;
        case -4: text = "Asio 드라이버가 설치되지 않았습니다."; break;
        case -8: text = "악보그리기 엔진 초기화 실패."; break;
        default: return;
    }
    showCriticalBox(QStringLiteral("오류"), QString::fromUtf8(text));
}


}  // namespace

QString PstMgr::getSoundRootDir() const { return appFolder_ + "/soundlib"; }

void PstMgr::exposeAudioModels(QQmlContext* context) {
    context->setContextProperty("instrumentModel", &instrListModel_);
    context->setContextProperty("instrumentFamilyModel", &instrFamilyModel_);
    context->setContextProperty("instrSubFamilyModel", &instrSubFamilyModel_);
    context->setContextProperty("instrNameModel", &instrNameModel_);
}

void PstMgr::installSoundFiles() const {
    const QString root = getSoundRootDir();
    QDir().mkpath(root);
    copyWhenMissing(kGeneralSoundFont, root + "/obfont.dat");
    copyWhenMissing(":/svresources/Sound/obmap.db", root + "/obmap.db");
    copyWhenMissing(":/svresources/Sound/Sonteq.ini", appFolder_ + kEngineIni);
    copyWhenMissing(":/svresources/Sound/Orbisyn.ini", appFolder_ + "/Orbisyn.ini");
}

// --- start-up and shutdown

int PstMgr::startSoundEngine(bool high) {
    const QString root = getSoundRootDir();
    QString database = root + "/obfont.dat";
    OBAPI_Command(33, high ? 0 : 1);
    OBAPI_Command(14, 3);
    if (high && SQ_IsSoundInstalled(0, u16(root)) != 0) {
        database = root + "/obmap.db";
        OBAPI_Command(33, 0);
        AudioSetting::instance()->setHalvorn(true);
    } else {
        AudioSetting::instance()->setHalvorn(false);
    }
    SQ_SetDbFile(u16(database));

    SoundEngineConfig config{512, 8, 7, 0, 0, 0, 0, 0, 0, 48000};
    {
        QSettings ini(appFolder_ + kEngineIni, QSettings::IniFormat);
        ini.beginGroup("Setting");
        config.frameLength = ini.value("FrameLen", 512).toInt();
        config.samplingRate = ini.value("SamplingRate", 48000).toInt();
        ini.setValue("FrameLen", config.frameLength);
        ini.setValue("SamplingRate", config.samplingRate);
        config.channelEffect = ini.value("UseChannelEffect", 0).toInt();
        config.preBufferCount = std::max(ini.value("NumPreBuffer", 8).toInt(), 2);
        ini.setValue("NumPreBuffer", config.preBufferCount);
        ini.endGroup();
    }

    const int result = SQ_Init(&config);
    SQ_TceUIInit(0);
    if (result == 0) {
        SQ_GetTceParametersFromFile(u16(appFolder_));
        SQ_SetMicMixEnable(1);
        SQ_AddMidiInMsgCb(NX_GetMidiMsgCbFunc());
        readEngineSettings();
        loadSoundLibrary();
        initFxPrograms();
        reloadChannelInfo();
        buildSoundLibTree();
    } else {
        reportInitFailure(result);
    }
    if (metronomeHeld_) {
        metronome_.velocity = static_cast<uint8_t>(countInVolume_);
        SQ_SetMetronomeInfo(&metronome_);
    }
    SQ_NotifyMidiInMsg(0, 0);
    return result;
}

void PstMgr::readEngineSettings() {
    QSettings ini(appFolder_ + kEngineIni, QSettings::IniFormat);
    soundLib_ = ini.value("Setting/SoundLib", "Halvorn_Volume").toString();
}

void PstMgr::loadSoundLibrary() {
    {
        QSettings ini(appFolder_ + kEngineIni, QSettings::IniFormat);
        ini.setValue("Setting/SoundLib", soundLib_);
    }
    SQ_SetCallback(&PstMgr::onEngineMessage);
    const int result = SQ_LoadSoundLib(u16(soundLib_));
    qDebug() << "g_strSoundLib" << soundLib_;
    onSoundLibLoaded(result);
}

void PstMgr::onSoundLibLoaded(int result) {
    if (result < 0) return;
    if (SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1) == 0) return;
    if (!startSilentOutput()) showCriticalBox(QStringLiteral("오유"), QStringLiteral("오디오 출력장치 설정 실패!"));
}

bool PstMgr::reinitSoundEngine(bool high) {
    closeSoundEngine();
    if (startSoundEngine(high) != 0) return false;
    return setAudioDeviceRaw(SQ_DEVICE_REOPEN, true) == 0;
}

int PstMgr::setAudioDeviceRaw(int type, bool afterRestart) {
    const int result = SQ_SetAudioDevice(type, 0, 2, afterRestart ? 0 : -1, -1);
    SQ_SetMicMixEnable(1);
    return result;
}

int PstMgr::restartSoundEngine(bool high) {
    const bool songWasOpen = songOpen_;
    const bool wasRecording = recording_;
    if (songWasOpen && hooks_.stopAndRewind) hooks_.stopAndRewind();
    else if (songWasOpen) stopAndRewind();
    // The start records the library it really loaded.
    if (!reinitSoundEngine(high) && high) {
        reinitSoundEngine(false);
        AudioSetting::instance()->setHalvorn(false);
    }
    if (songWasOpen && hooks_.midiFileOpen) hooks_.midiFileOpen(songPath_, false, 0, -1);
    else if (songWasOpen) onMidiFileOpen(songPath_, false, 0, -1);
    PianoSetting::instance()->setInstrumentNo(PianoSetting::instance()->instrumentNo());
    SQ_SetChannelProgram(1, 0, 1, 15, SQ_KEYBOARD_PORT);
    // The take that the restart ended is complete: offer it as a stopped recording is offered.
    if (wasRecording) invokeMain("showRecordDialog");
    return 1;
}

void PstMgr::closeSoundEngine() {
    // The engine completes the recording's file only when it is stopped.
    if (recording_) recordStop();
    SQ_CloseAudioDevice();
    SQ_Terminate();
}

// --- channel messages

namespace {

// Channel and port of a channel message; false outside the table.
bool tableCell(int wParam, int* channel, int* port) {
    *channel = wParam & 0xFF;
    *port = (wParam >> 8) & 0xFF;
    return *channel < kChannels && *port < kTablePorts;
}

}  // namespace

void PstMgr::onChannelReverbChanged(int wParam, int lParam) {
    int channel = 0, port = 0;
    if (!tableCell(wParam, &channel, &port)) return;
    channelTable[static_cast<size_t>(port)][static_cast<size_t>(channel)].reverb = lParam;
    instrListModel_.refresh();
}

void PstMgr::onChannelVolumeChanged(int wParam, int lParam) {
    int channel = 0, port = 0;
    if (!tableCell(wParam, &channel, &port)) return;
    channelTable[static_cast<size_t>(port)][static_cast<size_t>(channel)].volume = lParam;
    instrListModel_.refresh();
}

void PstMgr::onChannelProgramChanged(int wParam, int lParam) {
    int channel = 0, port = 0;
    if (!tableCell(wParam, &channel, &port)) return;
    ChannelProgramCell& cell = channelTable[static_cast<size_t>(port)][static_cast<size_t>(channel)];
    cell.name = programNameForCode(lParam);
    cell.volume = SQ_GetChannelVolume(channel, port) & 0xFF;
    instrListModel_.refresh();
}

// --- notices

QString PstMgr::getMacAddress() const { return macAddress(); }

void PstMgr::showNotice(const QString& text) {
    if (mainObject_ == nullptr) {
        if (!pendingNotices_.contains(text)) pendingNotices_ << text;
        return;
    }
    ++noticeCount_;
    mainObject_->setProperty("noticeString", text);
    mainObject_->setProperty("mustNotice", noticeCount_);
}

void PstMgr::setMainObject(QObject* p_object) {
    mainObject_ = p_object;
    if (mainObject_ == nullptr || pendingNotices_.isEmpty()) return;
    // One notice for all that came before the page.
    const QString text = pendingNotices_.join(QStringLiteral("\n\n"));
    pendingNotices_.clear();
    showNotice(text);
}

void PstMgr::notifyMustClose() {
    ++mustCloseCount_;
    if (mainObject_ != nullptr) mainObject_->setProperty("mustClose", mustCloseCount_);
}

// --- audio device

int PstMgr::setAudioDeviceFromIdx(int p_index) {
    const int type = p_index >= 0 && p_index <= 2 ? kDevices[p_index].type : SQ_DEVICE_MME;
    const int answer = setAudioDeviceType(type);
    for (int i = 0; i <= 2; ++i)
        if (kDevices[i].type == answer) return i;
    return answer;
}

int PstMgr::getAudioType() const {
    const int type = AudioSetting::instance()->audioType();
    for (int i = 0; i <= 2; ++i)
        if (kDevices[i].type == type) return i;
    return 0;
}

int PstMgr::setAudioDeviceType(int type) {
    const int current = SQ_GetAudioDevice();
    if (type == current) return current;
    if (type == SQ_DEVICE_ASIO && SQ_IsAsioInstalled() == 0) {
        showNotice(audioNoticeText(AudioNotice::AsioMissing, language_));
        return current;
    }
    // WASAPI needs no version check here: every system this runs on has it.
    const int result = SQ_SetAudioDevice(type, 0, 2, -1, -1);
    SQ_SetMicMixEnable(1);
    if (result != 0) {
        showNotice(audioNoticeText(AudioNotice::DeviceFailed, language_));
        SQ_SetAudioDevice(current, 0, 2, -1, -1);
        SQ_SetMicMixEnable(1);
        return current;
    }
    const char* name = "";
    for (const DeviceEntry& device : kDevices)
        if (device.type == type) name = device.name;
    showNotice(deviceSetNoticeText(QString::fromLatin1(name), language_));
    AudioSetting::instance()->setAudioType(type);
    return type;
}

void PstMgr::setupBrannick() {
    if (driverInstall_ != nullptr) return;  // one install at a time
    // The installer puts the driver beside itself: it runs from a folder of its own under the
    // data folder, so nothing is written beside the program.
    const QString source = QCoreApplication::applicationDirPath() + "/brannick";
    const QString folder = appFolderPath + "/Brannick";
    const QString program = folder + "/brannick";
    const auto failed = [this] { showNotice(audioNoticeText(AudioNotice::AsioInstallFailed, language_)); };
    if (!QFileInfo(source).isExecutable() || !QDir().mkpath(folder)) {
        failed();
        return;
    }
    QFile::remove(program);
    if (!QFile::copy(source, program)) {
        failed();
        return;
    }
    auto* process = new QProcess(this);
    driverInstall_ = process;
    process->setWorkingDirectory(folder);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int, QProcess::ExitStatus status) {
                // The installer says nothing through its exit code: the registered driver tells.
                const bool installed = status == QProcess::NormalExit && SQ_IsAsioInstalled() != 0;
                showNotice(audioNoticeText(installed ? AudioNotice::AsioInstalled : AudioNotice::AsioInstallFailed,
                                           language_));
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        failed();
        process->deleteLater();
    });
    process->start(program, QStringList());
}

// --- mixer

void PstMgr::setChannelVolume(int idx, int volume, bool p_fromAudioSetting) {
    const InstrListItem* row = instrListModel_.item(idx);
    if (row != nullptr && row->volume == volume) return;
    SQ_SetChannelVolume(volume & 0xFF, idx, 0);
    if (p_fromAudioSetting) instrListModel_.setVolume(idx, volume);
}

void PstMgr::setChannelReverb(int idx, int reverb) {
    const InstrListItem* row = instrListModel_.item(idx);
    if (row != nullptr && row->reverb == reverb) return;
    SQ_SetChannelFxLevel(2, reverb & 0xFF, idx, 0);
}

int PstMgr::getChannelVolume(int idx) const { return SQ_GetChannelVolume(idx, 0) & 0xFF; }

void PstMgr::setAllMute(bool p_flag) {
    for (int channel = 0; channel < kChannels; ++channel) SQ_SetChannelMute(p_flag ? 1 : 0, channel, 0);
    instrListModel_.setAllMuteState(!p_flag);
}

void PstMgr::setMute(int idx, bool p_flag) {
    AudioSetting::instance()->setHandMuted(idx != 0, p_flag);
    SQ_SetChannelMute(p_flag ? 1 : 0, idx, 0);
    instrListModel_.setMuteState(idx, !p_flag);
}

bool PstMgr::getMuteState(int idx) const { return SQ_GetChannelMute(idx, 0) != 0; }

void PstMgr::changeChannelProgram(int channelNo, int instrIdx) {
    if (instrIdx <= 0 || channelNo < 0 || channelNo >= static_cast<int>(channelInfoLists[0].size())) return;
    const SoundLibInstrument* record = soundLibInstrument(instrIdx - 1);
    if (record == nullptr) return;
    SQ_SetChannelProgram(record->drumKit != 0 ? 1 : 0, record->bank, record->program, channelNo, 0);
}

void PstMgr::setPianoProgram(int instrIdx) { PianoSetting::instance()->setInstrumentNo(instrIdx); }

QString PstMgr::getPianoProgram() const {
    const int n = PianoSetting::instance()->instrumentNo();
    return soundLibProgramName(n == 0 ? 0 : n - 1);
}

void PstMgr::setPianoVolume(int vol) { PianoSetting::instance()->setVolume(vol, countInTimer_.isActive()); }

int PstMgr::getPianoVolume() const { return PianoSetting::instance()->volume(); }

void PstMgr::setMasterVolume(int p_masterVol) {
    const int value = static_cast<int>(p_masterVol * 127 / 100.0 + 0.5);
    AudioSetting::instance()->mMasterVolume = value;
    SQ_SetMasterVolume(value & 0xFF);
}

int PstMgr::getMasterVolume() const {
    return static_cast<int>(AudioSetting::instance()->mMasterVolume * 100 / 127.0 + 0.5);
}

void PstMgr::setBothHandVolume(int volume1, int volume2) {
    if (volume1 >= 0 && volume1 <= 127) setChannelVolume(0, volume1, true);
    if (volume2 >= 0 && volume2 <= 127) setChannelVolume(1, volume2, true);
}

void PstMgr::setSpeakerMute(bool p_mute) {
    if (p_mute) {
        // A second mute keeps the volume remembered by the first.
        if (!speakerMuted_) speakerVolume_ = SQ_GetSpeakerVolume();
        speakerMuted_ = true;
        SQ_SetSpeakerVolume(0);
    } else {
        speakerMuted_ = false;
        SQ_SetSpeakerVolume(speakerVolume_);
    }
}

// --- instrument picker

void PstMgr::updateSubInstrListModel(int idx) {
    selInstrFamily_ = idx;
    instrSubFamilyModel_.fill(idx);
}

void PstMgr::updateInstrNameListModel(int subFamily) { instrNameModel_.fill(selInstrFamily_, subFamily); }

// --- high-quality library

bool PstMgr::isSoundDownloading() const { return SoundDownload::getInstance()->isDownloading(); }

bool PstMgr::isHighSoundInstall() const {
    SoundDownload* download = SoundDownload::getInstance();
    if (download->isDownloading()) return false;
    if (SQ_IsSoundInstalled(0, u16(getSoundRootDir())) == 0) return false;
    return !download->hasPendingFiles();
}

bool PstMgr::isHalvorn() const { return AudioSetting::instance()->isHalvorn(); }

int PstMgr::onHighSoundSelected() {
    SoundDownload* download = SoundDownload::getInstance();
    if (download->isDownloading()) return -1;
    if (SQ_IsSoundInstalled(0, u16(getSoundRootDir())) != 0 && !download->hasPendingFiles())
        restartSoundEngine(true);
    else
        download->startDownload();
    return 0;
}

int PstMgr::onGeneralSoundSelected() { return restartSoundEngine(false); }

void PstMgr::stopDownLoad() { SoundDownload::getInstance()->stopDownload(); }

void PstMgr::setSoundDownloadProgBar(QObject* p_progressbar, QObject* p_logText, QObject* p_highSound,
                                     QObject* p_generalSound) {
    progressBar_ = p_progressbar;
    logText_ = p_logText;
    highSoundButton_ = p_highSound;
    generalSoundButton_ = p_generalSound;
    downloadListener_.progress = [this](const QString& text, int value, int max) {
        onSoundDownloadProgress(text, value, max);
    };
    downloadListener_.completed = [this] { onSoundDownloadCompleted(); };
    downloadListener_.stalled = [this] { onSoundDownloadStalled(); };
    downloadListener_.failed = [this](const QList<SoundDownload::FailedFile>& failed) { onSoundDownloadFailed(failed); };
    SoundDownload::getInstance()->setListener(&downloadListener_);
}

void PstMgr::onSoundDownloadProgress(const QString& text, int value, int max) {
    showSoundDownloadProgress(progressBar_, logText_, text, value, max);
}

void PstMgr::onSoundDownloadCompleted() {
    const QString done = audioNoticeText(AudioNotice::DownloadCompleted, language_);
    showSoundDownloadEnd(progressBar_, logText_, true, done);
    // The user chose the high-quality library to get it: it is now the one in use.
    if (SQ_IsSoundInstalled(0, u16(getSoundRootDir())) != 0) restartSoundEngine(true);
    showSoundLibraryChoice(highSoundButton_, generalSoundButton_, isHalvorn());
    showNotice(done);
}

void PstMgr::onSoundDownloadStalled() {
    showSoundDownloadEnd(progressBar_, logText_, false, soundDownloadFailedLine(language_));
    showSoundLibraryChoice(highSoundButton_, generalSoundButton_, isHalvorn());
    showNotice(audioNoticeText(AudioNotice::DownloadStalled, language_));
}

void PstMgr::onSoundDownloadFailed(const QList<SoundDownload::FailedFile>& failed) {
    showSoundDownloadEnd(progressBar_, logText_, false, soundDownloadFailedLine(language_));
    showSoundLibraryChoice(highSoundButton_, generalSoundButton_, isHalvorn());
    showNotice(soundDownloadFailureText(failed, language_));
}
