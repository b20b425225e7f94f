#include "cast/cast_connections.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cast/cast_frame.h"
#include "cast/cast_manager.h"

namespace {

constexpr int kConnectWaitMs = 30000;
constexpr int kIdleSeekPolls = 200;
constexpr int kKeepAlivePolls = 3000;

// Hands accepted sockets over as descriptors, so that each connection thread makes its own.
class DescriptorServer : public QTcpServer {
public:
    std::vector<qintptr> pending;

protected:
    void incomingConnection(qintptr handle) override { pending.push_back(handle); }
};

std::string peerText(const QTcpSocket& socket) {
    bool ok = false;
    const quint32 v4 = socket.peerAddress().toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString().toStdString() : socket.peerAddress().toString().toStdString();
}

bool connected(const QTcpSocket& socket) { return socket.state() == QAbstractSocket::ConnectedState; }

std::atomic<int> feedbackCount{0};

// A TCP connection to address:port made within kConnectWaitMs, waiting in slices that look at
// stop; the descriptor, or -1.
int connectSliced(const QString& address, quint16 port, const std::atomic<bool>& stop) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr) != 1) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) return fd;
    if (errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    for (int waited = 0; waited < kConnectWaitMs && !stop.load(); waited += kWaitSliceMs) {
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, kWaitSliceMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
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
        if (!server.waitForNewConnection(kWaitSliceMs, &timedOut) && !timedOut) break;
        for (qintptr handle : server.pending) {
            if (!manager_->addConnection(handle)) {
                QTcpSocket refused;
                refused.setSocketDescriptor(handle);
                refused.abort();
            }
        }
        server.pending.clear();
    }
    server.close();
}

void HostRecvTcpThread::enqueue(const std::string& text, bool needRecv) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({text, needRecv});
}

CastDeviceInfo HostRecvTcpThread::device() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_;
}

void HostRecvTcpThread::run() {
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(descriptor_)) return;
    SocketByteStream stream(&socket);
    const auto now = [] { return castSteadyMs(); };
    const std::string peer = peerText(socket);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device_.ip = peer;
    }
    CastFrameRead first = readCastFrame(stream, true, now, stop_);
    if (first.status != CastFrameRead::Message) return;
    manager_->deliver(first.text, peer, CastOrigin::ClientConnection);
    Json::Value body;
    if (parseCastMessage(first.text, &body) == castmsg::kDeviceInfo) {
        if (auto info = readDeviceInfo(body)) {
            info->ip = peer;
            std::lock_guard<std::mutex> lock(mutex_);
            device_ = *info;
        }
    }
    if (!writeCastFrame(&socket, manager_->deviceInfoText(true), stop_)) return;
    if (readCastFrame(stream, true, now, stop_).status == CastFrameRead::Broken) return;
    if (!writeCastFrame(&socket, manager_->deviceInfoText(true), stop_)) return;
    for (const std::string& text : manager_->hostStatePush()) {
        if (!writeCastFrame(&socket, text, stop_)) return;
    }
    for (int slept = 0; slept < 500 && !stop_; slept += kWaitSliceMs) msleep(kWaitSliceMs);

    int idle = 0;
    while (!stop_) {
        Item item;
        bool haveItem = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!queue_.empty()) {
                item = std::move(queue_.front());
                queue_.pop_front();
                haveItem = true;
            }
        }
        if (!haveItem) {
            if (idle > kIdleSeekPolls) {
                manager_->sendPeriodicSeek();
                idle = 0;
                continue;
            }
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1)) {
                if (!connected(socket) && socket.bytesAvailable() == 0) break;
                ++idle;
                msleep(10);
                continue;
            }
            const CastFrameRead read = readCastFrame(stream, true, now, stop_);
            if (read.status != CastFrameRead::Message) break;
            manager_->deliver(read.text, peer, CastOrigin::ClientConnection);
            continue;
        }
        writeCastFrame(&socket, item.text, stop_);
        if (!connected(socket)) break;
        if (item.needRecv) {
            do {
                const CastFrameRead reply = readCastFrame(stream, true, now, stop_);
                if (reply.status == CastFrameRead::Broken) break;
                qDebug().noquote() << "HostRecvTcpThread" << ++feedbackCount
                                   << " feedBack : " << QString::fromStdString(reply.text);
            } while (!stop_ && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(1)));
        }
    }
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
        items.swap(outbox_);
    }
    for (const std::string& text : items) {
        if (!writeCastFrame(&socket, text, stop_) && !connected(socket)) return false;
    }
    return true;
}

void ClientRecvTcpThread::run() {
    QTcpSocket socket;
    SocketByteStream stream(&socket);
    const auto now = [] { return castSteadyMs(); };
    // Connected here in slices: a timed-out waitForConnected would drop the attempt.
    const int descriptor = connectSliced(address_, kCastTcpPort, stop_);
    if (descriptor >= 0 && !socket.setSocketDescriptor(descriptor)) ::close(descriptor);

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
            if (auto info = readDeviceInfo(body)) record->compute(first, info->time64, castClockNow());
        }
        synced = connected(socket);
    }
    if (synced && !stop_) {
        manager_->setClockOffset(record1_.offset);
        manager_->setCurrentHostAddress(address_.toStdString());
        castListDirty = true;
        bool open = true;
        while (open && !stop_) {
            int idle = 0;
            while (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1)) {
                if (idle > kKeepAlivePolls) {
                    writeCastFrame(&socket, manager_->deviceInfoText(false), stop_);
                    idle = 0;
                }
                if (!writePending(socket) || !connected(socket) || stop_) {
                    open = false;
                    break;
                }
                ++idle;
                msleep(1);
            }
            if (!open || stop_) break;
            CastFrameRead read = readCastFrame(stream, false, now, stop_);
            while (read.status == CastFrameRead::Message) {
                qDebug().noquote() << "READ::::" << QString::fromStdString(read.text);
                manager_->deliver(read.text, std::string(), CastOrigin::ChosenHost);
                read = readCastFrame(stream, false, now, stop_);
            }
            if (read.status == CastFrameRead::Broken || !writePending(socket)) break;
        }
    }
    socket.abort();
    manager_->setCurrentHostAddress(std::string());
    manager_->clientConnectionEnded();
}
