// The manager's casting: the roles, what a host tells its clients and what a client does with
// the host's commands.
#include <QVariant>
#include <QVariantList>

#include "cast/cast_clock.h"
#include "cast/cast_manager.h"
#include "cast/process_command.h"
#include "shell/pstmgr.h"
#include "sonteq.h"
#include "views/staff_image.h"

namespace {
constexpr int kCastTimerMs = 1000;
}  // namespace

// The manager as the command processing sees it.
class PstMgr::CastListeners : public ProcessCommand::OnCastingListener, public ProcessCommand::OnSettingListener {
public:
    explicit CastListeners(PstMgr* manager) : manager_(manager) {}
    void onHostListChanged() override { manager_->onHostListChanged(); }
    void onClientListChanged() override { manager_->onClientListChanged(); }
    void onHostConnected(int value) override { manager_->onHostConnected(value); }
    void onHostDisconnected() override { manager_->onHostDisconnected(); }
    StaffSetting& castStaffSetting() override { return manager_->staffSetting(); }
    void redrawCastStaff() override {
        if (manager_->staffImage() != nullptr) manager_->staffImage()->UpdateStaffImage(-1, true);
    }
    void setCastKeyShift(int shift) override { manager_->setKeyShift(shift, false, true); }
    void setCastHostMode(int mode) override { CastManager::instance()->setHostMode(mode); }

private:
    PstMgr* manager_;
};

void PstMgr::initCastListeners() {
    CastManager* cast = CastManager::instance();
    cast->setSpeakerMuteHook([this](bool mute) { setSpeakerMute(mute); });
    cast->setHostStateSource([this] {
        updateCastHostState();
        return CastManager::instance()->hostState();
    });
    castListeners_ = std::make_shared<CastListeners>(this);
    ProcessCommand::instance()->registerListeners(this, castListeners_.get(), castListeners_.get());
    pendingSync_.reset();
    castTimer_.setInterval(kCastTimerMs);
    connect(&castTimer_, &QTimer::timeout, this, &PstMgr::updateCastTimerCallBack, Qt::UniqueConnection);
    // A new client hears of a new song at once, not only at the next refresh.
    connect(this, &PstMgr::songChanged, this, [this] {
        if (castMode == 1) updateCastHostState();
    });
    castTimer_.start();
}

void PstMgr::stopCasting() {
    castTimer_.stop();
    CastManager* cast = CastManager::instance();
    cast->stopAll();
    cast->setSpeakerMuteHook(nullptr);
    cast->setHostStateSource(nullptr);
    ProcessCommand::instance()->unregisterListeners();
    castMode = 0;
}

bool PstMgr::isClientMode() const { return castMode == 2; }

int PstMgr::getHostMode() const { return CastManager::instance()->hostMode(); }

void PstMgr::clearCastDeviceLists() {
    ProcessCommand* processor = ProcessCommand::instance();
    if (castMode != 2) processor->clearClientList();
    if (castMode != 1) processor->clearHostList();
}

void PstMgr::setCastHost() {
    if (!castTimer_.isActive()) castTimer_.start();
    if (castMode != 1) {
        castMode = 1;
        updateCastHostState();
        CastManager::instance()->setCastMode(true);
        clearCastDeviceLists();
    }
    castListDirty = true;
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
}

void PstMgr::setCastClient() {
    if (!castTimer_.isActive()) castTimer_.start();
    if (castMode != 2) {
        if (castMode == 1) CastManager::instance()->disconnectFromHost();
        castMode = 2;
        CastManager::instance()->setCastMode(false);
        clearCastDeviceLists();
    }
    castListDirty = true;
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", false);
}

void PstMgr::setCastGeneral() {
    if (castTimer_.isActive()) castTimer_.stop();
    if (castMode == 1 || castMode == 2) {
        CastManager::instance()->disconnectFromHost();
        castMode = 0;
        CastManager::instance()->stopAll();
        clearCastDeviceLists();
    }
    castListDirty = true;
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
}

void PstMgr::setMyIp(QString ipString) {
    CastManager* cast = CastManager::instance();
    const std::string ip = ipString.toStdString();
    if (ip == cast->myIp()) return;
    cast->setMyIp(ip);
    if (castMode == 1 || castMode == 2) {
        cast->setCastMode(castMode == 1);
        clearCastDeviceLists();
        castListDirty = true;
    }
}

void PstMgr::setHostMode(int hostType) { CastManager::instance()->setHostMode(hostType); }

int PstMgr::connectTcpHost(int p_idx) {
    const std::vector<CastDeviceRecord> hosts = ProcessCommand::instance()->hostList();
    if (p_idx < 0 || static_cast<size_t>(p_idx) >= hosts.size()) return 0;
    CastManager* cast = CastManager::instance();
    const std::string ip = hosts[static_cast<size_t>(p_idx)].ip;
    castListDirty = true;
    if (ip == cast->currentHostAddress()) {
        cast->disconnectFromHost();
        return 1;
    }
    cast->connectToHost(ip);
    return 0;
}

void PstMgr::dropCastClient(QString ip) {
    if (castMode != 1 || ip.isEmpty()) return;
    CastManager::instance()->dropClient(ip.toStdString());
}

void PstMgr::updateCastHostState() {
    CastHostState state;
    state.setting.lyricColor = static_cast<int32_t>(StaffSetting::toCastColor(staffSetting_.lyricColor()));
    state.setting.tickColor = static_cast<int32_t>(StaffSetting::toCastColor(staffSetting_.tickColor()));
    state.setting.melody1 = staffSetting_.melody1();
    state.setting.melody2 = staffSetting_.melody2();
    state.songOpen = songOpen_;
    state.position = currentTime_;
    state.positionClock = castClockNow();
    state.playing = playing_;
    state.bpmDelta = tempoChange_;
    state.songNo = getCurSongNo();
    state.title = getCurSongTitle().toStdString();
    state.composer = getCurComposerArtist().toStdString();
    CastManager::instance()->setHostState(state);
}

void PstMgr::updateCastTimerCallBack() {
    if (castMode == 1) updateCastHostState();
    if (!castListDirty.exchange(false)) return;
    ProcessCommand* processor = ProcessCommand::instance();
    if (castMode == 1)
        hostClientModel_.rebuild(processor->clientList(), true, CastManager::instance()->currentHostAddress());
    else if (castMode == 2)
        hostClientModel_.rebuild(processor->hostList(), false, CastManager::instance()->currentHostAddress());
}

QVariantMap PstMgr::castDriveState() const {
    CastManager* cast = CastManager::instance();
    const auto devices = [](const std::vector<CastDeviceRecord>& list) {
        QVariantList rows;
        for (const CastDeviceRecord& device : list)
            rows.append(QVariantMap{{"name", QString::fromStdString(device.name)},
                                    {"ip", QString::fromStdString(device.ip)}});
        return rows;
    };
    return {{"castMode", castMode.load()},
            {"hostMode", cast->hostMode()},
            {"myIp", QString::fromStdString(cast->myIp())},
            {"hostAddress", QString::fromStdString(cast->currentHostAddress())},
            {"hosts", devices(ProcessCommand::instance()->hostList())},
            {"clients", devices(ProcessCommand::instance()->clientList())},
            {"speakerVolume", SQ_GetSpeakerVolume()}};
}

// --- a client following its host

void PstMgr::onRemoteOpenSong(int songNo, const QByteArray& title, const QByteArray& composer) {
    if (castMode != 2) return;
    SongItem song;
    song.setFnum1(QString::number(songNo));
    song.setFtit1(QString::fromUtf8(title));
    song.setFtit2(QString::fromUtf8(composer));
    showLoadingPopup();
    if (downloadSongMidi(song.getFnum1()) != 1) {
        hideLoadingPopup(1);
        return;
    }
    openListSong(song);
    hideLoadingPopup(0);
    invokeMain("setStaffBoardSongInfo");
}

void PstMgr::onRemoteSyncSong(std::unique_ptr<CastSyncRecord> record) { pendingSync_ = std::move(record); }

void PstMgr::onRemotePlay() {
    if (pendingSync_)
        pendingSync_->isPlaying = true;
    else if (songOpen_ && !playing_)
        startPlay();
}

void PstMgr::onRemotePause() {
    if (pendingSync_)
        pendingSync_->isPlaying = false;
    else
        pausePlay();
}

void PstMgr::onRemoteStop() {
    if (songOpen_) stopAndRewind();
}

void PstMgr::onRemoteTempo(int delta) {
    setBpmDelta(delta);
    if (pendingSync_) pendingSync_->tempoDelta = delta;
}

void PstMgr::onRemoteSeek(const CastSeekRecord& record) {
    if (record.seekPos < 0) return;
    if (pendingSync_) {
        pendingSync_->deviceTime64 = record.deviceTime64;
        pendingSync_->seekPos = record.seekPos;
        return;
    }
    const int position = CastManager::instance()->hostPositionNow(record.deviceTime64, record.seekPos);
    seek(position, false);
    if (!playing_) redrawStaffImage(position);
}

void PstMgr::onHostConnected(int) {
    if (songOpen_) stopAndRewind();
}

void PstMgr::onHostDisconnected() {
    if (songOpen_) stopAndRewind();
}

void PstMgr::syncAfterSongLoaded(bool) {
    if (castMode != 2) return;
    CastManager* cast = CastManager::instance();
    if (!pendingSync_) {
        cast->sendToHost(writeOpenMidi({songOpen_ ? getCurSongNo() : -1, std::string(), std::string()}));
        return;
    }
    const std::unique_ptr<CastSyncRecord> record = std::move(pendingSync_);
    seek(cast->hostPositionNow(record->deviceTime64, record->seekPos), false);
    if (record->isPlaying && !playing_) startPlay();
    setBpmDelta(record->tempoDelta);
}
