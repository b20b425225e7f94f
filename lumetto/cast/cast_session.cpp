/*
 * Runs casting for the application: it switches between host, client and no casting, keeps the
 * device list model fresh from a timer, and passes received transport commands on to the callbacks
 * given to start. That call comes first, as it stores the callbacks and gives CastManager and
 * ProcessCommand their ways back into this object; stop takes these away again. Mode changes and
 * list callbacks only raise castListDirty, and refresh lowers it and rebuilds the model for the
 * current castMode.
 */
#include "cast/cast_session.h"

#include <QVariantList>

#include <string>
#include <utility>
#include <vector>

#include "cast/cast_message.h"
#include "cast/process_command.h"
#include "sonteq.h"

namespace {
constexpr int kCastTimerMs = 1000;
}  // namespace

// The session as the command processing sees it.
class CastSession::Listeners : public ProcessCommand::OnCastingListener, public ProcessCommand::OnSettingListener {
public:
    explicit Listeners(CastSession* session) : session_(session) {}
    void onHostListChanged() override { castListDirty = true; }
    void onClientListChanged() override { castListDirty = true; }
    void onHostConnected(int value) override {
        if (session_->commands_.hostConnected) session_->commands_.hostConnected(value);
    }
    void onHostDisconnected() override {
        if (session_->commands_.hostDisconnected) session_->commands_.hostDisconnected();
    }
    // Dereferenced without a test, unlike the optional callbacks: the owner must supply
    // staffSetting, and it must outlive the registration.
    StaffSetting& castStaffSetting() override { return *session_->owner_.staffSetting; }
    void redrawCastStaff() override {
        if (session_->owner_.redrawStaff) session_->owner_.redrawStaff();
    }
    void setCastKeyShift(int shift) override {
        if (session_->owner_.setKeyShift) session_->owner_.setKeyShift(shift);
    }
    void setCastHostMode(int mode) override { CastManager::instance()->setHostMode(mode); }

private:
    CastSession* session_;
};

CastSession::CastSession(QObject* parent) : QObject(parent) {}

CastSession::~CastSession() = default;

void CastSession::start(Owner owner, Commands commands) {
    owner_ = std::move(owner);
    commands_ = std::move(commands);
    CastManager* cast = CastManager::instance();
    cast->setSpeakerMuteHook([this](bool mute) {
        if (owner_.setSpeakerMute) owner_.setSpeakerMute(mute);
    });
    // Asks the owner first and then reads the stored state back, so a periodic Seek carries the
    // present position and not that of the last timer tick.
    cast->setHostStateSource([this] {
        updateHostState();
        return CastManager::instance()->hostState();
    });
    listeners_ = std::make_unique<Listeners>(this);
    ProcessCommand::instance()->registerListeners(this, listeners_.get(), listeners_.get());
    pendingSync_.reset();
    timer_.setInterval(kCastTimerMs);
    // A second start would otherwise connect refresh twice and run it twice per tick.
    connect(&timer_, &QTimer::timeout, this, &CastSession::refresh, Qt::UniqueConnection);
    timer_.start();
}

void CastSession::stop() {
    timer_.stop();
    CastManager* cast = CastManager::instance();
    // Casting is stopped while the hooks are still in place. They go afterwards, because they hold
    // this pointer and the manager could call them later.
    cast->stopAll();
    cast->setSpeakerMuteHook(nullptr);
    cast->setHostStateSource(nullptr);
    ProcessCommand::instance()->unregisterListeners();
    castMode = 0;
}

bool CastSession::isClient() const { return castMode == 2; }

int CastSession::hostMode() const { return CastManager::instance()->hostMode(); }

void CastSession::clearDeviceLists() {
    ProcessCommand* processor = ProcessCommand::instance();
    // Empties the list that the present role fills, so that it starts afresh: mode 1 clears the
    // clients, mode 2 the hosts, mode 0 both.
    if (castMode != 2) processor->clearClientList();
    if (castMode != 1) processor->clearHostList();
}

void CastSession::becomeHost() {
    if (!timer_.isActive()) timer_.start();
    if (castMode != 1) {
        castMode = 1;
        // Stored before the host role starts, so the first client can be told the current song and
        // position.
        updateHostState();
        CastManager::instance()->setCastMode(true);
        clearDeviceLists();
    }
    castListDirty = true;
}

void CastSession::becomeClient() {
    if (!timer_.isActive()) timer_.start();
    if (castMode != 2) {
        if (castMode == 1) CastManager::instance()->disconnectFromHost();
        castMode = 2;
        CastManager::instance()->setCastMode(false);
        clearDeviceLists();
    }
    castListDirty = true;
}

void CastSession::becomeGeneral() {
    if (timer_.isActive()) timer_.stop();
    if (castMode == 1 || castMode == 2) {
        CastManager::instance()->disconnectFromHost();
        // Must precede clearDeviceLists, which reads castMode and empties both lists only at 0.
        castMode = 0;
        CastManager::instance()->stopAll();
        clearDeviceLists();
    }
    castListDirty = true;
}

void CastSession::setMyIp(const QString& ipString) {
    CastManager* cast = CastManager::instance();
    const std::string ip = ipString.toStdString();
    if (ip == cast->myIp()) return;
    cast->setMyIp(ip);
    if (castMode == 1 || castMode == 2) {
        // Enters the same role again, because the announcements and the listener use the own
        // address.
        cast->setCastMode(castMode == 1);
        clearDeviceLists();
        castListDirty = true;
    }
}

void CastSession::setHostMode(int hostType) { CastManager::instance()->setHostMode(hostType); }

// Works as a toggle: choosing the host already connected disconnects it and returns 1. A
// connection attempt returns 0, and so does an index outside the list, so 0 says nothing about
// success.
int CastSession::connectListedHost(int index) {
    const std::vector<CastDeviceRecord> hosts = ProcessCommand::instance()->hostList();
    if (index < 0 || static_cast<size_t>(index) >= hosts.size()) return 0;
    CastManager* cast = CastManager::instance();
    const std::string ip = hosts[static_cast<size_t>(index)].ip;
    castListDirty = true;
    if (ip == cast->currentHostAddress()) {
        cast->disconnectFromHost();
        return 1;
    }
    cast->connectToHost(ip);
    return 0;
}

void CastSession::dropClient(const QString& ip) {
    if (castMode != 1 || ip.isEmpty()) return;
    CastManager::instance()->dropClient(ip.toStdString());
}

void CastSession::updateHostState() {
    if (owner_.hostState) CastManager::instance()->setHostState(owner_.hostState());
}

void CastSession::refresh() {
    if (castMode == 1) updateHostState();
    ProcessCommand* processor = ProcessCommand::instance();
    // Runs before the flag is read, so a list change reported from here shows in the same tick.
    processor->expireDevices();
    // Reads and clears in one step. A change that arrives from another thread during the rebuild
    // raises the flag again and is picked up by the next tick.
    if (!castListDirty.exchange(false)) return;
    if (castMode == 1)
        hostClientModel_.rebuild(processor->clientList(), true, CastManager::instance()->currentHostAddress());
    else if (castMode == 2)
        hostClientModel_.rebuild(processor->hostList(), false, CastManager::instance()->currentHostAddress());
}

void CastSession::onSongChanged() {
    if (castMode == 1) updateHostState();
}

QVariantMap CastSession::driveState() const {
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

void CastSession::customEvent(QEvent* event) {
    // The type test is what makes the downcast valid; other custom events are ignored.
    if (event->type() == Cast_MsgEvent::kType) dispatch(static_cast<Cast_MsgEvent*>(event));
}

void CastSession::dispatch(Cast_MsgEvent* command) {
    const auto call = [](const auto& callback, auto&&... args) {
        if (callback) callback(std::forward<decltype(args)>(args)...);
    };
    switch (command->code) {
        case Cast_MsgEvent::SyncSong:
            // The record moves on to the callback, which may keep it. An event built from a plain
            // code has no record and is skipped.
            if (command->sync) call(commands_.syncSong, std::move(command->sync));
            break;
        case Cast_MsgEvent::OpenSong: call(commands_.openSong, command->value, command->text1, command->text2); break;
        case Cast_MsgEvent::Play: call(commands_.play); break;
        case Cast_MsgEvent::Pause: call(commands_.pause); break;
        case Cast_MsgEvent::Stop: call(commands_.stop); break;
        case Cast_MsgEvent::Tempo: call(commands_.tempo, command->value); break;
        case Cast_MsgEvent::Seek:
            // Passed by reference into the event, which still owns the record.
            if (command->seek) call(commands_.seek, *command->seek);
            break;
        default: break;
    }
}

// While a sync is pending, later commands are folded into it: a held sync with isPlaying true
// followed by holdPlaying(false) ends up paused. False means nothing is held and the caller has to
// act itself.
bool CastSession::holdPlaying(bool playing) {
    if (!pendingSync_) return false;
    pendingSync_->isPlaying = playing;
    return true;
}

bool CastSession::holdSeek(const CastSeekRecord& record) {
    if (!pendingSync_) return false;
    // Time and position change together, since a position only holds at its own clock reading.
    pendingSync_->deviceTime64 = record.deviceTime64;
    pendingSync_->seekPos = record.seekPos;
    return true;
}

void CastSession::holdTempo(int delta) {
    if (pendingSync_) pendingSync_->tempoDelta = delta;
}

void CastSession::reportLoadedSong(int songNo) {
    // Only the song number matters in this report; title and composer go out empty.
    CastManager::instance()->sendToHost(writeOpenMidi({songNo, std::string(), std::string()}));
}
