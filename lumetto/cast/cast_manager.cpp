/*
 * Runs the casting session: starts and stops the network threads for the host or client role,
 * keeps the host's client connections and passes messages both ways. Received texts enter through
 * deliver, wait in inbox_ and reach ProcessCommand in batches through queued drainInbox calls.
 * Outgoing texts are enqueued on each client connection or on the one to the host; play, pause,
 * seek and tempo first update hostState_, from which hostStatePush builds the current state.
 * listLock_ guards connections_, retiring_ and refused_, and valueMutex_ guards the addresses and
 * hostState_.
 */
#include "cast/cast_manager.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>

#include "audio/mac_address.h"
#include "cast/cast_clock.h"
#include "cast/cast_connections.h"
#include "cast/cast_drops.h"
#include "cast/cast_frame.h"

#include <algorithm>

namespace {
// Received messages the GUI thread handles before it lets other events in.
constexpr size_t kInboxBatch = 64;
}  // namespace

std::atomic<int> castMode{0};
std::atomic<bool> castListDirty{true};

CastManager* CastManager::instance() {
    // Static destruction does not delete what a pointer points to, so threads still running at
    // exit are not stopped from here; that takes a call of stopAll.
    static CastManager* manager = new CastManager;
    return manager;
}

CastManager::CastManager() { castMode = 0; }

CastManager::~CastManager() { stopAll(); }

void CastManager::setMyIp(const std::string& ip) {
    {
        std::lock_guard<std::mutex> lock(valueMutex_);
        myIp_ = ip;
    }
    // Passed on after the lock is released: valueMutex_ is not recursive, so a call back to myIp
    // under it would block.
    ProcessCommand::instance()->setOwnAddress(ip);
}

std::string CastManager::myIp() const {
    std::lock_guard<std::mutex> lock(valueMutex_);
    return myIp_;
}

std::string CastManager::currentHostAddress() const {
    std::lock_guard<std::mutex> lock(valueMutex_);
    return hostAddress_;
}

void CastManager::setCurrentHostAddress(const std::string& address) {
    {
        std::lock_guard<std::mutex> lock(valueMutex_);
        hostAddress_ = address;
    }
    ProcessCommand::instance()->setConnectedHost(address);
}

std::string CastManager::deviceInfoText(bool isHost) const {
    CastDeviceInfo info;
    info.ip = myIp();
    info.isHost = isHost;
    const QString mac = macAddress();
    info.name = mac.isEmpty() ? std::string("unknown") : mac.toStdString();
    info.state = "-";
    info.time64 = castClockNow();
    return writeDeviceInfo(info);
}

void CastManager::setCastMode(bool isHost) {
    stopAll();
    {
        std::unique_lock<std::shared_mutex> lock(listLock_);
        refused_.clear();
    }
    const QString bind = QString::fromStdString(myIp());
    // The receivers call these when they need the values, so they see the address of that moment.
    // The repeating announcer gets a text built once, below.
    auto announcement = [this] { return deviceInfoText(true); };
    auto broadcast = [this] { return broadcastAddress(); };
    if (isHost) {
        listener_ = std::make_unique<TCPHostThread>(this, bind);
        listener_->start();
        // Bound to any address: one bound to the broadcast address hears no subnet broadcasts.
        hostReceiver_ = std::make_unique<RecvUdpThread>(true, QStringLiteral("0.0.0.0"), announcement, broadcast,
                                                        nullptr);
        hostReceiver_->start();
        hostAnnouncer_ = std::make_unique<SendUdpThread>(deviceInfoText(true), QString::fromStdString(broadcast()),
                                                         kClientUdpPort, true);
        hostAnnouncer_->start();
    } else {
        clientReceiver_ = std::make_unique<RecvUdpThread>(
            false, QStringLiteral("0.0.0.0"), announcement, broadcast,
            [this](const std::string& text, const std::string& source) {
                deliver(text, source, CastOrigin::Announcement);
            });
        clientReceiver_->start();
    }
}

// The stops run one after another and each may wait up to 10 s, so the caller can be blocked for
// longer than that.
void CastManager::stopAll() {
    stopCastThread(clientReceiver_);
    stopCastThread(hostReceiver_);
    stopCastThread(hostAnnouncer_);
    stopHostConnections();
    stopCastThread(client_);
    setCurrentHostAddress(std::string());
}

void CastManager::stopHostConnections() {
    // Both lists are emptied under the lock and waited for outside it, so that users of listLock_
    // are not held up meanwhile.
    std::vector<std::shared_ptr<HostRecvTcpThread>> stopping;
    {
        std::unique_lock<std::shared_mutex> lock(listLock_);
        stopping.swap(connections_);
        stopping.insert(stopping.end(), retiring_.begin(), retiring_.end());
        retiring_.clear();
    }
    // All are asked to stop before the first wait, so they wind down side by side.
    for (auto& connection : stopping) connection->requestStop();
    for (auto& connection : stopping) {
        // The heap copy below is not freed; it keeps the reference count above zero after stopping
        // goes out of scope.
        if (!connection->wait(10000)) {
            // Never deleted while it runs.
            new std::shared_ptr<HostRecvTcpThread>(connection);
        }
    }
    stopCastThread(listener_);
}

// The caller holds listLock_ exclusively. retiring_ keeps a reference until removeConnection or
// stopHostConnections takes it over; without it, erasing the entry could destroy a thread that
// still runs.
void CastManager::retireConnectionsFrom(const std::string& peer) {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->peer() == peer) {
            (*it)->requestStop();
            retiring_.push_back(*it);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

bool CastManager::addConnection(intptr_t socketDescriptor, const std::string& peer) {
    std::shared_ptr<HostRecvTcpThread> connection;
    {
        std::unique_lock<std::shared_mutex> lock(listLock_);
        if (std::find(refused_.begin(), refused_.end(), peer) != refused_.end()) return false;
        // One connection per address: the newer one takes the place of the older.
        retireConnectionsFrom(peer);
        const auto unidentified = [](const std::shared_ptr<HostRecvTcpThread>& c) { return !c->identified(); };
        const auto waiting = std::count_if(connections_.begin(), connections_.end(), unidentified);
        // Only identified connections count here: 5 connections of which 2 are unidentified
        // compare 3 with kMaxCastClients. The peer's older connection was retired above, so a
        // returning client does not compete with itself.
        if (static_cast<int>(connections_.size() - static_cast<size_t>(waiting)) >= kMaxCastClients) return false;
        if (waiting >= kMaxUnidentifiedClients) {
            // New connections are appended, so the first unidentified one is the oldest. It gives
            // way to the newcomer, so peers that never identify themselves cannot block new ones.
            const auto oldest = std::find_if(connections_.begin(), connections_.end(), unidentified);
            (*oldest)->requestStop();
            retiring_.push_back(*oldest);
            connections_.erase(oldest);
        }
        connection = std::make_shared<HostRecvTcpThread>(this, socketDescriptor, nextConnectionId_++, peer);
        connections_.push_back(connection);
    }
    const uint64_t id = connection->id();
    // Connected before the start, so that even a run that ends at once is noticed. The lambda
    // holds the id instead of a pointer, and removeConnection looks it up again.
    connect(connection.get(), &QThread::finished, this, [this, id] { removeConnection(id); }, Qt::QueuedConnection);
    connection->start();
    return true;
}

void CastManager::dropClient(const std::string& ip) {
    // Handled before the address is refused, because handleInbox skips messages from refused
    // sources. The DISCONNECTED update below thus follows what the client had already sent.
    handleInbox(kCastInboxCapacity);
    {
        std::unique_lock<std::shared_mutex> lock(listLock_);
        if (std::find(refused_.begin(), refused_.end(), ip) == refused_.end()) refused_.push_back(ip);
        // Once retired, the connection is no longer current for removeConnection, which then sends
        // no second DISCONNECTED update.
        retireConnectionsFrom(ip);
    }
    CastDeviceInfo gone;
    gone.ip = ip;
    gone.state = "DISCONNECTED";
    ProcessCommand::instance()->updateDeviceList(gone, false);
    castListDirty = true;
}

// On the GUI thread once a connection's run has ended. A replaced or dropped connection leaves
// the client list alone: its address is listed for the newer connection, or already gone.
void CastManager::removeConnection(uint64_t id) {
    std::shared_ptr<HostRecvTcpThread> gone;
    bool current = false;
    {
        std::unique_lock<std::shared_mutex> lock(listLock_);
        for (auto* list : {&connections_, &retiring_}) {
            for (auto it = list->begin(); it != list->end(); ++it) {
                if ((*it)->id() == id) {
                    gone = *it;
                    current = list == &connections_;
                    list->erase(it);
                    break;
                }
            }
            if (gone) break;
        }
    }
    // Not found when stopHostConnections has already taken it out of the lists.
    if (!gone) return;
    // QThread emits finished shortly before the thread really ends; the wait covers that rest, as
    // gone may hold the last reference.
    gone->wait();
    if (!current) return;
    // What the client sent before it went comes first.
    handleInbox(kCastInboxCapacity);
    CastDeviceInfo device = gone->device();
    device.state = "DISCONNECTED";
    if (!device.ip.empty()) ProcessCommand::instance()->updateDeviceList(device, false);
    castListDirty = true;
}

int CastManager::connectionCount() const {
    std::shared_lock<std::shared_mutex> lock(listLock_);
    return static_cast<int>(connections_.size());
}

void CastManager::connectToHost(const std::string& address) {
    // The old connection ends first, so there is at most one connection to a host, and the caller
    // may wait for it.
    stopCastThread(client_);
    client_ = std::make_unique<ClientRecvTcpThread>(this, QString::fromStdString(address));
    client_->start();
}

void CastManager::disconnectFromHost() { stopCastThread(client_); }

int CastManager::identifiedConnections() const {
    std::shared_lock<std::shared_mutex> lock(listLock_);
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(),
                                          [](const std::shared_ptr<HostRecvTcpThread>& c) { return c->identified(); }));
}

// A thread that has ended stays in client_ until it is stopped or replaced, so the pointer alone
// does not prove a connection.
bool CastManager::hasClientConnection() const { return client_ != nullptr && client_->isRunning(); }

void CastManager::broadcastMessage(const std::string& text, bool needRecv) {
    if (text.empty()) return;
    // Checked once here instead of failing in writeCastFrame for each client: 32767 bytes pass,
    // 32768 do not.
    if (text.size() > static_cast<size_t>(kMaxCastFrameText)) {
        qWarning() << "cast: message of" << text.size() << "bytes not sent";
        return;
    }
    if (sentTap_) sentTap_(text);
    // A shared lock is enough, as the list itself is not changed. sentTap_ has already run,
    // outside the lock.
    std::shared_lock<std::shared_mutex> lock(listLock_);
    for (auto& connection : connections_) connection->enqueue(text, needRecv);
}

void CastManager::sendToHost(const std::string& text) {
    if (sentTap_) sentTap_(text);
    if (client_ != nullptr) client_->enqueue(text);
}

// With stop given, a full inbox makes the caller wait for room; without it, the message is dropped
// and counted. Parsing happens here on the calling thread, so malformed texts never take up room
// in the inbox.
void CastManager::deliver(std::string text, std::string source, CastOrigin origin, const std::atomic<bool>* stop) {
    if (text.empty()) return;
    Json::Value body;
    const std::string type = parseCastMessage(text, &body);
    if (type.empty()) {
        countDroppedCastMessage("malformed");
        return;
    }
    // Other origins may only describe a device; commands are taken from the chosen host alone.
    if (origin != CastOrigin::ChosenHost && type != castmsg::kDeviceInfo) {
        countDroppedCastMessage("a command from a peer that is not the chosen host");
        return;
    }
    CastDelivery item{std::move(text), std::move(source), origin, type == castmsg::kSeek};
    const bool queued = stop != nullptr ? inbox_.put(std::move(item), *stop) : inbox_.offer(std::move(item));
    if (!queued) {
        // With stop given, false means the thread is ending, which is not counted as a drop.
        if (stop == nullptr) countDroppedCastMessage("more than the inbox holds");
        return;
    }
    // Only the first message since the last drain posts a call: ten messages arriving before it
    // runs share one.
    if (!drainPending_.exchange(true))
        QMetaObject::invokeMethod(this, [this] { drainInbox(); }, Qt::QueuedConnection);
}

void CastManager::handleInbox(size_t max) {
    for (const CastDelivery& item : inbox_.take(max)) {
        // Messages that a dropped client got into the inbox late are skipped here. The lock ends
        // before onCommandReceive, so handling a command can use methods that take listLock_.
        if (item.origin == CastOrigin::ClientConnection) {
            std::shared_lock<std::shared_mutex> lock(listLock_);
            if (std::find(refused_.begin(), refused_.end(), item.source) != refused_.end()) continue;
        }
        ProcessCommand::instance()->onCommandReceive(item.text, item.source, item.origin);
    }
}

void CastManager::drainInbox() {
    // Cleared before taking, so a message that arrives during the batch posts a new call. Cleared
    // afterwards, it could leave such a message waiting with no call to handle it.
    drainPending_ = false;
    handleInbox(kInboxBatch);
    // The rest goes into a new queued call, so other events get their turn: 150 messages take
    // three calls of 64, 64 and 22.
    if (inbox_.size() > 0 && !drainPending_.exchange(true))
        QMetaObject::invokeMethod(this, [this] { drainInbox(); }, Qt::QueuedConnection);
}

void CastManager::clientConnectionEnded() {
    // Posted, so that the inbox, the mode and the mute callback are handled on this object's
    // thread, whichever thread reports the end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // What the host sent before the end comes first; its host mode ends with it.
            handleInbox(kCastInboxCapacity);
            hostMode_ = kDefaultHostMode;
            if (speakerMute_) speakerMute_(false);
            castListDirty = true;
        },
        Qt::QueuedConnection);
}

void CastManager::setHostMode(int mode) {
    // Out-of-range values become 2: both -1 and 7 do.
    if (mode < 0 || mode > 3) mode = 2;
    if (mode == hostMode_.load()) return;
    hostMode_ = mode;
    // Which mode mutes depends on castMode: mode 1 mutes here when castMode is 1, mode 0 when it
    // is not.
    if (castMode == 1) {
        broadcastMessage(writeHostMode(mode));
        if (speakerMute_) speakerMute_(mode == 1);
    } else if (speakerMute_) {
        speakerMute_(mode == 0);
    }
}

void CastManager::sendOpenMidi(int songNo, std::string title, std::string composer) {
    // Leaves hostState_ alone; the song kept there comes through setHostState.
    broadcastMessage(writeOpenMidi({songNo, std::move(title), std::move(composer)}), true);
}

void CastManager::sendPlay(int position) {
    // One time goes into both the state and the message, so a later hostStatePush counts from the
    // same point as the clients that got this Play.
    const int64_t now = castClockNow();
    {
        std::lock_guard<std::mutex> lock(valueMutex_);
        hostState_.position = position;
        hostState_.positionClock = now;
        hostState_.playing = true;
    }
    broadcastMessage(writePlay({now, position, false}));
}

void CastManager::sendPause(int position) {
    const int64_t now = castClockNow();
    {
        std::lock_guard<std::mutex> lock(valueMutex_);
        // A negative position keeps the stored one, while the message carries -1: for -5 the state
        // is unchanged and -1 is sent.
        if (position >= 0) hostState_.position = position;
        hostState_.positionClock = now;
        hostState_.playing = false;
    }
    broadcastMessage(writePlay({now, position < 0 ? -1 : position, true}));
}

void CastManager::sendSeek(int position) {
    const int64_t now = castClockNow();
    {
        std::lock_guard<std::mutex> lock(valueMutex_);
        hostState_.position = position;
        // Moves together with position, since positionNow counts on from the pair; playing stays
        // as it was.
        hostState_.positionClock = now;
    }
    broadcastMessage(writeSeek(now, position));
}

void CastManager::sendTempo(int bpmDelta) {
    {
        std::lock_guard<std::mutex> lock(valueMutex_);
        hostState_.bpmDelta = bpmDelta;
    }
    broadcastMessage(writeTempo(bpmDelta));
}

void CastManager::sendSimpleSetting(std::string name, int value) {
    // In host mode 3 simple settings are not sent at all.
    if (hostMode_.load() == 3) return;
    broadcastMessage(writeSimpleSetting(name, value));
}

int CastManager::positionNow(const CastHostState& state, int64_t now) {
    if (!state.playing) return state.position;
    // The offset is 0 because both times come from this device's own clock.
    return hostPositionAt(state.positionClock, state.position, 0, now);
}

void CastManager::sendPeriodicSeek() {
    // A hostStateSource_, when set, takes the place of the stored state.
    const CastHostState state = hostStateSource_ ? hostStateSource_() : hostState();
    if (!state.songOpen) return;
    const int64_t now = castClockNow();
    broadcastMessage(writeSeek(now, positionNow(state, now)));
}

void CastManager::requestPeriodicSeek() {
    // While one request is queued, further ones are ignored, so a busy GUI thread sends one Seek
    // afterwards, not a backlog.
    if (periodicSeekPending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a request made during the sending posts another.
            periodicSeekPending_ = false;
            sendPeriodicSeek();
        },
        Qt::QueuedConnection);
}

int CastManager::hostPositionNow(int64_t deviceTime64, int seekPos) const {
    // With no connection object there is no host clock to count on from, so the position is
    // returned unchanged.
    if (client_ == nullptr) return seekPos;
    return hostPositionAt(deviceTime64, seekPos, clockOffset_.load(), castClockNow());
}

void CastManager::setHostState(const CastHostState& state) {
    std::lock_guard<std::mutex> lock(valueMutex_);
    hostState_ = state;
}

CastHostState CastManager::hostState() const {
    std::lock_guard<std::mutex> lock(valueMutex_);
    return hostState_;
}

std::vector<std::string> CastManager::hostStatePush() const {
    // One copy is used throughout, so the messages agree with each other. Without an open song the
    // result has two messages, with one it has five, and the song itself comes last.
    const CastHostState state = hostState();
    std::vector<std::string> push{writeSyncSetting(state.setting), writeHostMode(hostMode_.load())};
    if (state.songOpen) {
        const int64_t now = castClockNow();
        push.push_back(writeTempo(state.bpmDelta));
        push.push_back(writeSyncMidi({now, positionNow(state, now), state.bpmDelta, state.playing}));
        push.push_back(writeOpenMidi({state.songNo, state.title, state.composer}));
    }
    return push;
}
