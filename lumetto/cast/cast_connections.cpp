/*
 * Carries the TCP traffic of both sides of a cast. The listener passes accepted descriptors to the
 * manager; a host-side thread then checks its client's opening device info, answers it, pushes the
 * host's state and alternates between its queue and incoming frames. The client side connects,
 * measures the clock offset with device-info exchanges, then reads the host's messages while it
 * sends its outbox and keep-alives. Other threads hand texts over through mutex-guarded queues,
 * and each run ends by its stop flag or a lost connection.
 */
#include "cast/cast_connections.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cast/cast_drops.h"
#include "cast/cast_frame.h"
#include "cast/cast_manager.h"

namespace {

constexpr int kConnectWaitMs = 30000;
// An idle poll on the host takes about 11 ms (1 ms waiting, 10 ms asleep), so this comes to
// roughly 2.2 seconds.
constexpr int kIdleSeekPolls = 200;
// An idle poll on the client takes about 2 ms, so this comes to roughly 6 seconds.
constexpr int kKeepAlivePolls = 3000;
// Bytes read ahead from a socket: two whole frames.
constexpr qint64 kSocketReadBuffer = 2 * (kMaxCastFrameText + 2);
// Replies logged after a message that asks for them, at most.
constexpr int kMaxFeedbackFrames = 16;

// Hands accepted sockets over as descriptors, so that each connection thread makes its own.
class DescriptorServer : public QTcpServer {
public:
    // Filled inside waitForNewConnection and emptied by the same thread, so it needs no lock. One
    // wait may accept several sockets.
    std::vector<qintptr> pending;

protected:
    void incomingConnection(qintptr handle) override { pending.push_back(handle); }
};

// The dotted address of an accepted socket's peer, "" when unknown.
std::string peerOf(qintptr handle) {
    // Large enough for any address family, since the peer's family is not known before the call.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(static_cast<int>(handle), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    bool ok = false;
    // Succeeds for plain IPv4 and for IPv4 mapped into IPv6, so both come out as the same dotted
    // text.
    const quint32 v4 = peer.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString().toStdString() : peer.toString().toStdString();
}

bool connected(const QTcpSocket& socket) { return socket.state() == QAbstractSocket::ConnectedState; }

// Numbers the logged replies across all client threads, hence atomic.
std::atomic<int> feedbackCount{0};

// A TCP connection to address:port made within kConnectWaitMs, waiting in slices that look at
// stop; the descriptor, or -1.
int connectSliced(const QString& address, quint16 port, const std::atomic<bool>& stop) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    // Takes numeric IPv4 addresses only; a host name fails here at once, without a lookup that
    // could block.
    if (inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr) != 1) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) return fd;
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error is final.
    if (errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    for (int waited = 0; waited < kConnectWaitMs && !stop.load(); waited += kWaitSliceMs) {
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, kWaitSliceMs);
        // An interrupted poll just uses up its slice; other poll errors end the attempt.
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // The socket also becomes ready when the connection was refused, so SO_ERROR decides
        // between success and failure.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
        break;
    }
    ::close(fd);
    return -1;
}

}  // namespace

void TCPHostThread::run() {
    DescriptorServer server;
    const QHostAddress address = address_.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(address_);
    if (!server.listen(address, kCastTcpPort)) {
        qWarning() << "cast: cannot listen on" << address_ << server.errorString();
        return;
    }
    while (!stop_) {
        bool timedOut = false;
        // A timeout only gives the loop a chance to look at stop_; any other failure ends the
        // listener.
        if (!server.waitForNewConnection(kWaitSliceMs, &timedOut) && !timedOut) break;
        for (qintptr handle : server.pending) {
            // A descriptor the manager does not take is still owned here. Wrapping it in a socket
            // and aborting closes it at once.
            if (!manager_->addConnection(handle, peerOf(handle))) {
                QTcpSocket refused;
                refused.setSocketDescriptor(handle);
                refused.abort();
            }
        }
        server.pending.clear();
    }
    server.close();
}

// Called from other threads; run() writes the text later. A full queue makes room by dropping its
// oldest position update, which newer ones outdate, whatever kind of text is arriving.
void HostRecvTcpThread::enqueue(const std::string& text, bool needRecv) {
    // The tab is part of the comparison, so a message type that merely begins with the same
    // letters is not taken for a position update.
    const bool position = text.compare(0, castmsg::kSeek.size() + 1, castmsg::kSeek + '\t') == 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.size() >= kMaxQueuedPerClient) {
        const auto oldest = std::find_if(queue_.begin(), queue_.end(), [](const Item& i) { return i.positionUpdate; });
        if (oldest == queue_.end()) {
            // Nothing in the queue may be dropped, so the new text is discarded and the client
            // given up. stop_ is set as well so that a read or write in progress can end; lagging_
            // remains to tell run() why.
            lagging_ = true;
            stop_ = true;
            return;
        }
        queue_.erase(oldest);
    }
    queue_.push_back({text, needRecv, position});
}

// Locked because run() writes the record. Until the client has identified itself, only the address
// has been filled in.
CastDeviceInfo HostRecvTcpThread::device() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_;
}

// Goes through a fixed opening (device info in, answer out, second exchange, state push) before it
// serves the queue. The order must match the client's run(), which waits for a reply after each
// device info it sends.
void HostRecvTcpThread::run() {
    QTcpSocket socket;
    // What the client sends beyond a few frames waits in the system's buffers, not here.
    socket.setReadBufferSize(kSocketReadBuffer);
    if (!socket.setSocketDescriptor(descriptor_)) return;
    SocketByteStream stream(&socket);
    const auto now = [] { return castSteadyMs(); };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the first read, so a connection that never identifies itself still has an
        // address in its record.
        device_.ip = peer_;
    }
    // A client opens with its device info within the first wait, or is closed.
    CastFrameRead first = readCastFrame(stream, true, now, stop_);
    if (first.status != CastFrameRead::Message) {
        socket.abort();
        return;
    }
    Json::Value body;
    std::optional<CastDeviceInfo> info;
    if (parseCastMessage(first.text, &body) == castmsg::kDeviceInfo) info = readDeviceInfo(body);
    if (!info) {
        countDroppedCastMessage("a connection that did not open with its device info");
        socket.abort();
        return;
    }
    // The address seen on the socket replaces whatever the message gave.
    info->ip = peer_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device_ = *info;
    }
    // Raised before the count is taken, so that the count can include this client. The comparison
    // is strict: exactly kMaxCastClients may stay.
    identified_ = true;
    if (manager_->identifiedConnections() > kMaxCastClients) {
        socket.abort();
        return;
    }
    manager_->deliver(first.text, peer_, CastOrigin::ClientConnection);
    // The client reads the host's clock from this text, so it is asked for anew for each reply
    // instead of being reused.
    if (!writeCastFrame(&socket, manager_->deviceInfoText(true), stop_)) return;
    // Second round of the client's clock exchange. Here only a broken connection ends the run; a
    // missing message does not.
    if (readCastFrame(stream, true, now, stop_).status == CastFrameRead::Broken) return;
    if (!writeCastFrame(&socket, manager_->deviceInfoText(true), stop_)) return;
    for (const std::string& text : manager_->hostStatePush()) {
        if (!writeCastFrame(&socket, text, stop_)) return;
    }
    // Holds the queue back for about half a second after the state push, in slices so that a stop
    // is noticed. Texts that arrive meanwhile stay queued.
    for (int slept = 0; slept < 500 && !stop_; slept += kWaitSliceMs) msleep(kWaitSliceMs);

    int idle = 0;
    // Queued texts come before reading: each pass writes one item, and the socket is read only
    // when the queue is empty.
    while (!stop_ && !lagging_) {
        Item item;
        bool haveItem = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!queue_.empty()) {
                // Taken out under the lock but written after it is released, so a slow client does
                // not block the threads that call enqueue.
                item = std::move(queue_.front());
                queue_.pop_front();
                haveItem = true;
            }
        }
        if (!haveItem) {
            // Incoming and outgoing messages do not reset idle, so it counts all quiet polls since
            // the last periodic request, not one unbroken silence.
            if (idle > kIdleSeekPolls) {
                manager_->requestPeriodicSeek();
                idle = 0;
                continue;
            }
            // Buffered bytes are checked first, because waitForReadyRead waits for new data and
            // would overlook what has already arrived.
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1)) {
                // A closed connection ends the loop only once its remaining bytes have been read.
                if (!connected(socket) && socket.bytesAvailable() == 0) break;
                ++idle;
                msleep(10);
                continue;
            }
            const CastFrameRead read = readCastFrame(stream, true, now, stop_);
            // Data has begun to arrive, so anything short of a whole message, a timeout included,
            // closes the client.
            if (read.status != CastFrameRead::Message) break;
            manager_->deliver(read.text, peer_, CastOrigin::ClientConnection);
            continue;
        }
        // A client that does not take what is written is closed.
        if (!writeCastFrame(&socket, item.text, stop_) || !connected(socket)) break;
        // The replies are read here only to be logged and do not reach the manager. Reading stops
        // after kMaxFeedbackFrames or once nothing more comes within 1 ms.
        if (item.needRecv) {
            int replies = 0;
            do {
                const CastFrameRead reply = readCastFrame(stream, true, now, stop_);
                if (reply.status == CastFrameRead::Broken) break;
                qCDebug(castFrames).noquote() << "HostRecvTcpThread" << ++feedbackCount
                                              << " feedBack : " << QString::fromStdString(reply.text);
            } while (!stop_ && ++replies < kMaxFeedbackFrames &&
                     (socket.bytesAvailable() > 0 || socket.waitForReadyRead(1)));
        }
    }
    if (lagging_) qWarning() << "cast: closed a client that did not keep up:" << QString::fromStdString(peer_);
    socket.abort();
}

void ClientRecvTcpThread::enqueue(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    outbox_.push_back(text);
}

bool ClientRecvTcpThread::writePending(QTcpSocket& socket) {
    std::deque<std::string> items;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes the whole outbox in one swap, so that enqueue is not held up while the texts are
        // written.
        items.swap(outbox_);
    }
    for (const std::string& text : items) {
        // A failed write counts as the end only if the connection is gone; otherwise the next text
        // is tried.
        if (!writeCastFrame(&socket, text, stop_) && !connected(socket)) return false;
    }
    return true;
}

// Connects, exchanges device info up to twice, then serves the connection until it breaks or is
// stopped. Each outcome, a failed connect included, reaches the closing calls at the end.
void ClientRecvTcpThread::run() {
    QTcpSocket socket;
    socket.setReadBufferSize(kSocketReadBuffer);
    SocketByteStream stream(&socket);
    const auto now = [] { return castSteadyMs(); };
    // Connected here in slices: a timed-out waitForConnected would drop the attempt.
    const int descriptor = connectSliced(address_, kCastTcpPort, stop_);
    // A descriptor the socket did not take over still belongs to this method.
    if (descriptor >= 0 && !socket.setSocketDescriptor(descriptor)) ::close(descriptor);

    // False when no connection was made; both the exchanges and the main loop are then skipped.
    bool synced = connected(socket);
    for (CastClockRecord* record : {&record1_, &record2_}) {
        if (!synced || stop_) break;
        const int64_t first = castClockNow();
        record->localTimes.push_back(static_cast<double>(first));
        writeCastFrame(&socket, manager_->deviceInfoText(false), stop_);
        record->localTimes.push_back(static_cast<double>(castClockNow()));
        const CastFrameRead reply = readCastFrame(stream, true, now, stop_);
        record->localTimes.push_back(static_cast<double>(castClockNow()));
        Json::Value body;
        if (reply.status == CastFrameRead::Message && parseCastMessage(reply.text, &body) == castmsg::kDeviceInfo) {
            // Uses the readings just before the request and just after the reply, which enclose
            // the host's own. Without a valid device info the record keeps its offset of 0.
            if (auto info = readDeviceInfo(body)) record->compute(first, info->time64, castClockNow());
        }
        synced = connected(socket);
    }
    if (synced && !stop_) {
        // If the first exchange failed this passes 0, so the host's clock is taken as equal to the
        // local one.
        manager_->setClockOffset(record1_.offset);
        manager_->setCurrentHostAddress(address_.toStdString());
        castListDirty = true;
        bool open = true;
        while (open && !stop_) {
            // Starts again after each batch of data, so keep-alives go out only after an unbroken
            // silence.
            int idle = 0;
            while (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1)) {
                if (idle > kKeepAlivePolls) {
                    writeCastFrame(&socket, manager_->deviceInfoText(false), stop_);
                    idle = 0;
                }
                // The outbox is also emptied on every quiet poll, so a queued text need not wait
                // for the host to send something.
                if (!writePending(socket) || !connected(socket) || stop_) {
                    open = false;
                    break;
                }
                ++idle;
                msleep(1);
            }
            if (!open || stop_) break;
            CastFrameRead read = readCastFrame(stream, false, now, stop_);
            // Delivers the frames one after another until a read yields none. Only Broken then
            // ends the connection; other results lead back to waiting.
            while (read.status == CastFrameRead::Message) {
                qCDebug(castFrames).noquote() << "READ::::" << QString::fromStdString(read.text);
                manager_->deliver(read.text, address_.toStdString(), CastOrigin::ChosenHost, &stop_);
                read = readCastFrame(stream, false, now, stop_);
            }
            if (read.status == CastFrameRead::Broken || !writePending(socket)) break;
        }
    }
    socket.abort();
    // The address is cleared before the manager is told of the end, so it no longer names this
    // host by then.
    manager_->setCurrentHostAddress(std::string());
    manager_->clientConnectionEnded();
}
