// The one owner of every casting thread: discovery, the host's listener and client connections,
// and a client's connection to its host. Made on the GUI thread; received messages reach the
// command processing there, in arrival order.
#ifndef LUMETTO_CAST_CAST_MANAGER_H
#define LUMETTO_CAST_CAST_MANAGER_H

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "cast/cast_discovery.h"
#include "cast/cast_inbox.h"
#include "cast/cast_message.h"
#include "cast/process_command.h"

// 0 no casting, 1 this device is the cast host, 2 a cast client.
extern std::atomic<int> castMode;
// Set when a device list changed; the cast timer rebuilds the list model and clears it.
extern std::atomic<bool> castListDirty;

constexpr quint16 kCastTcpPort = 7101;
constexpr int kDefaultHostMode = 2;
constexpr int kMaxCastClients = 16;
// Connections that have not yet sent their device info, at most; a further one closes the
// oldest of them, so that a crowd of silent connections cannot keep a device out.
constexpr int kMaxUnidentifiedClients = 16;
// Received messages waiting for the GUI thread, at most; at most this many from one address.
constexpr size_t kCastInboxCapacity = 256;
constexpr size_t kCastInboxPerSource = 8;

class SendUdpThread;
class RecvUdpThread;
class TCPHostThread;
class HostRecvTcpThread;
class ClientRecvTcpThread;

// What the host tells a newly connected client and its periodic Seek; kept by the GUI thread.
struct CastHostState {
    CastSyncSetting setting;
    bool songOpen = false;
    int position = 0;          // ms, at positionClock
    int64_t positionClock = 0; // cast clock
    bool playing = false;
    int bpmDelta = 0;
    int songNo = -1;
    std::string title;
    std::string composer;
};

class CastManager : public QObject {
    Q_OBJECT
public:
    static CastManager* instance();
    ~CastManager() override;

    // The own address the announcements and the host's listener use.
    void setMyIp(const std::string& ip);
    std::string myIp() const;
    std::string broadcastAddress() const { return broadcastAddressFor(myIp()); }

    void setCastMode(bool isHost);
    void stopAll();
    void connectToHost(const std::string& address);
    void disconnectFromHost();
    std::string currentHostAddress() const;

    // Queues text on every client connection; messages that cannot be framed are not sent.
    void broadcastMessage(const std::string& text, bool needRecv = false);
    // Hands text to the connection to the host, which writes it.
    void sendToHost(const std::string& text);

    int hostMode() const { return hostMode_.load(); }
    void setHostMode(int mode);

    void sendOpenMidi(int songNo, std::string title, std::string composer);
    void sendPlay(int position);
    void sendPause(int position);
    void sendSeek(int position);
    void sendTempo(int bpmDelta);
    void sendSimpleSetting(std::string name, int value);
    // GUI thread: a Seek with the host's position as it is now.
    void sendPeriodicSeek();
    // Any thread: has the GUI thread send the periodic Seek (once, however often asked before).
    void requestPeriodicSeek();

    // The host's position seekPos at its clock deviceTime64, moved on to now.
    int hostPositionNow(int64_t deviceTime64, int seekPos) const;

    void setHostState(const CastHostState& state);
    CastHostState hostState() const;
    // GUI thread: the host's state as it is now, for the periodic Seek; without one, the stored
    // state moved on by the clock.
    void setHostStateSource(std::function<CastHostState()> source) { hostStateSource_ = std::move(source); }
    // The state push for a new client, in order; songs only when one is open.
    std::vector<std::string> hostStatePush() const;

    // Mutes or restores the speaker (GUI thread).
    void setSpeakerMuteHook(std::function<void(bool)> hook) { speakerMute_ = std::move(hook); }
    // Sees each message sent to the clients or to the host (tests).
    void setSentTap(std::function<void(const std::string&)> tap) { sentTap_ = std::move(tap); }

    int connectionCount() const;
    // The connections whose client has sent its device info.
    int identifiedConnections() const;
    bool hasClientConnection() const;
    // Built for this device's own address.
    std::string deviceInfoText(bool isHost) const;

    // From the network threads: hand a received text to the GUI thread. Malformed texts and
    // commands from peers that may not command are dropped here; the rest wait in a bounded
    // inbox. With stop, a message waits for room (the chosen host's); without, it may be dropped.
    void deliver(std::string text, std::string source, CastOrigin origin,
                 const std::atomic<bool>* stop = nullptr);
    const CastInbox& inbox() const { return inbox_; }
    // From a client connection's end, on the GUI thread: the messages it left handled, the host
    // mode it set back to the default, the speaker back and the lists refreshed.
    void clientConnectionEnded();
    void setCurrentHostAddress(const std::string& address);
    void setClockOffset(int64_t offset) { clockOffset_ = offset; }

    // Accepted by the listener from peer (its address); false when refused: the clients that
    // sent their device info fill every place, or the user dropped that address. A second
    // connection from one address replaces the first.
    bool addConnection(intptr_t socketDescriptor, const std::string& peer);
    // GUI thread: closes the connections from ip, lists it no longer and refuses it until the
    // host role starts again.
    void dropClient(const std::string& ip);

private:
    CastManager();
    void stopHostConnections();
    void removeConnection(uint64_t id);
    // With listLock_ held for writing: stops the connections from peer and keeps them until
    // their threads end.
    void retireConnectionsFrom(const std::string& peer);
    void drainInbox();
    // Hands at most max waiting messages to the command processing (GUI thread).
    void handleInbox(size_t max);
    // The host's position moved on by the clock to now.
    static int positionNow(const CastHostState& state, int64_t now);

    mutable std::mutex valueMutex_;
    std::string myIp_;
    std::string hostAddress_;
    CastHostState hostState_;

    std::unique_ptr<RecvUdpThread> hostReceiver_;
    std::unique_ptr<SendUdpThread> hostAnnouncer_;
    std::unique_ptr<RecvUdpThread> clientReceiver_;
    std::unique_ptr<TCPHostThread> listener_;
    std::unique_ptr<ClientRecvTcpThread> client_;

    mutable std::shared_mutex listLock_;
    std::vector<std::shared_ptr<HostRecvTcpThread>> connections_;
    // Replaced or dropped connections until their threads end; guarded by listLock_.
    std::vector<std::shared_ptr<HostRecvTcpThread>> retiring_;
    std::vector<std::string> refused_;
    uint64_t nextConnectionId_ = 1;

    CastInbox inbox_{kCastInboxCapacity, kCastInboxPerSource};
    std::atomic<bool> drainPending_{false};
    std::atomic<bool> periodicSeekPending_{false};
    std::function<CastHostState()> hostStateSource_;

    std::atomic<int> hostMode_{kDefaultHostMode};
    std::atomic<int64_t> clockOffset_{0};
    std::function<void(bool)> speakerMute_;
    std::function<void(const std::string&)> sentTap_;
};

#endif
