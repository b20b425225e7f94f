/*
 * Lets hosts and clients find each other over UDP. A client announces itself to the host port and
 * passes what it hears to a callback; a host answers incoming datagrams with a broadcast to the
 * client port. Each answer runs on a sending thread owned by the receiver, which stops the
 * previous one first. Waits are cut into slices so that a stop is noticed soon.
 */
#include "cast/cast_discovery.h"

#include <QUdpSocket>

#include <cstring>

#include "cast/cast_frame.h"

std::string broadcastAddressFor(const std::string& ip) {
    const size_t dot = ip.rfind('.');
    if (dot == std::string::npos) return std::string();
    // Replaces the last of the four numbers by 255, which fits a network whose first three numbers
    // are fixed. Text without a dot gives "", and nothing is sent to it.
    return ip.substr(0, dot + 1) + "255";
}

QStringList ownAddressesFrom(const QList<QHostAddress>& addresses) {
    QStringList kept;
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        const QString text = address.toString();
        if (text == QLatin1String("127.0.0.1") || text.startsWith(QLatin1String("169"))) continue;
        // Prepending reverses the order: the last address of the system's list comes first.
        kept.prepend(text);
    }
    return kept;
}

std::string datagramText(const QByteArray& datagram) {
    const int size = std::min(datagram.size(), kMaxDatagramText);
    const char* data = datagram.constData();
    // The text ends at the first NUL or at kMaxDatagramText, whichever comes first, so a datagram
    // without a terminator is still read within bounds.
    const void* nul = std::memchr(data, '\0', static_cast<size_t>(size));
    return std::string(data, nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : static_cast<size_t>(size));
}

SendUdpThread::SendUdpThread(const std::string& message, QString address, quint16 port, bool repeat)
    : address_(std::move(address)), port_(port), repeat_(repeat) {
    // An empty message leaves the datagram empty instead of a lone NUL, and run() then sends
    // nothing.
    if (!message.empty()) {
        datagram_ = QByteArray::fromStdString(message);
        datagram_.append('\0');
    }
}

void SendUdpThread::run() {
    if (datagram_.isEmpty()) return;
    QUdpSocket socket;
    const QHostAddress destination(address_);
    while (!stop_) {
        // An address that did not parse is skipped; a repeating sender keeps its rhythm without
        // sending.
        if (!destination.isNull()) {
            socket.writeDatagram(datagram_, destination, port_);
            for (int waited = 0; socket.bytesToWrite() > 0 && waited < 30000 && !stop_; waited += kWaitSliceMs)
                socket.waitForBytesWritten(kWaitSliceMs);
        }
        if (!repeat_) return;
        for (int slept = 0; slept < kAnnouncePeriodMs && !stop_; slept += kWaitSliceMs) msleep(kWaitSliceMs);
    }
}

RecvUdpThread::RecvUdpThread(bool isHost, QString bindAddress, std::function<std::string()> announcement,
                             std::function<std::string()> broadcastAddress, Receive receive)
    : isHost_(isHost),
      bindAddress_(std::move(bindAddress)),
      announcement_(std::move(announcement)),
      broadcastAddress_(std::move(broadcastAddress)),
      receive_(std::move(receive)) {}

RecvUdpThread::~RecvUdpThread() { stopCastThread(announcer_); }

void RecvUdpThread::announce(quint16 port) {
    // The assignment below destroys the old sender, and a QThread must not be destroyed while it
    // runs.
    stopCastThread(announcer_);
    // Text and address are asked for at each announcement, so a change since the last one is
    // picked up.
    announcer_ = std::make_unique<SendUdpThread>(announcement_(), QString::fromStdString(broadcastAddress_()), port,
                                                 false);
    announcer_->start();
}

// Calls the announcement, address and receive callbacks on this thread, so they must be fit for
// use outside their owner's thread.
void RecvUdpThread::run() {
    QUdpSocket socket;
    const quint16 port = isHost_ ? kHostUdpPort : kClientUdpPort;
    socket.bind(QHostAddress(bindAddress_), port);
    // Sent after the bind, so that the socket is already in place for a host's quick answer.
    if (!isHost_) announce(kHostUdpPort);
    // Set one gap into the past, so the first datagram is answered without delay.
    int64_t lastReply = castSteadyMs() - kMinReplyGapMs;
    while (!stop_) {
        // Pending datagrams are checked first, since waitForReadyRead waits for new ones.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(kWaitSliceMs)) continue;
        while (socket.hasPendingDatagrams() && !stop_) {
            QByteArray datagram(4096, '\0');
            QHostAddress sender;
            const qint64 size = socket.readDatagram(datagram.data(), datagram.size(), &sender);
            if (size < 1) continue;
            datagram.truncate(static_cast<int>(size));
            if (isHost_) {
                // A burst of datagrams is answered once: no storm of broadcasts.
                if (castSteadyMs() - lastReply >= kMinReplyGapMs) {
                    lastReply = castSteadyMs();
                    announce(kClientUdpPort);
                }
            } else {
                bool ok = false;
                // A sender with no IPv4 form is passed on as an empty address.
                const quint32 v4 = sender.toIPv4Address(&ok);
                receive_(datagramText(datagram), ok ? QHostAddress(v4).toString().toStdString() : std::string());
            }
        }
    }
    // Stopped here as well as in the destructor, so no announcement outlasts the receiving loop.
    stopCastThread(announcer_);
}

namespace {

// Atomic because threads may be counted from different places at once; it only goes up.
std::atomic<int> g_threadsLeftRunning{0};

}  // namespace

int castThreadsLeftRunning() { return g_threadsLeftRunning.load(); }

void countCastThreadLeftRunning() { ++g_threadsLeftRunning; }
