// Finding casting devices: own addresses, the broadcast address and the UDP announcers and
// receivers. Each thread makes and uses its own socket.
#ifndef LUMETTO_CAST_CAST_DISCOVERY_H
#define LUMETTO_CAST_CAST_DISCOVERY_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

constexpr quint16 kHostUdpPort = 7001;
constexpr quint16 kClientUdpPort = 7002;
constexpr int kAnnouncePeriodMs = 2000;
// A host answers announcements at most once in this time.
constexpr int kMinReplyGapMs = 100;
// A received datagram's text is at most this long.
constexpr int kMaxDatagramText = 4095;

// "10.0.0.5" gives "10.0.0.255"; a text without "." gives "".
std::string broadcastAddressFor(const std::string& ip);
// IPv4 addresses other than 127.0.0.1 and "169..." ones, in the reverse of the given order.
QStringList ownAddressesFrom(const QList<QHostAddress>& addresses);
// The text of a datagram: up to its first NUL, at most kMaxDatagramText bytes.
std::string datagramText(const QByteArray& datagram);
// Threads that a stop gave up waiting for, since the program started.
int castThreadsLeftRunning();
void countCastThreadLeftRunning();

// Stops a thread: sets its flag, waits up to 10 s and deletes it unless it still runs.
template <typename T>
void stopCastThread(std::unique_ptr<T>& thread) {
    if (!thread) return;
    thread->requestStop();
    if (!thread->wait(10000)) {
        // A running thread is never deleted.
        (void)thread.release();
        countCastThreadLeftRunning();
        return;
    }
    thread.reset();
}

// Sends one datagram (the message and a NUL), or repeats it every 2000 ms until stopped.
class SendUdpThread : public QThread {
public:
    SendUdpThread(const std::string& message, QString address, quint16 port, bool repeat);
    void requestStop() { stop_ = true; }

protected:
    void run() override;

private:
    QByteArray datagram_;
    QString address_;
    quint16 port_;
    bool repeat_;
    std::atomic<bool> stop_{false};
};

// Receives datagrams. A host answers each with one announcement (a burst within kMinReplyGapMs
// once); a client announces itself once
// and hands every text with its source address to receive.
class RecvUdpThread : public QThread {
public:
    using Receive = std::function<void(const std::string& text, const std::string& source)>;
    // announcement: the DeviceInfo to send, built when needed.
    RecvUdpThread(bool isHost, QString bindAddress, std::function<std::string()> announcement,
                  std::function<std::string()> broadcastAddress, Receive receive);
    ~RecvUdpThread() override;
    void requestStop() { stop_ = true; }

protected:
    void run() override;

private:
    void announce(quint16 port);

    bool isHost_;
    QString bindAddress_;
    std::function<std::string()> announcement_;
    std::function<std::string()> broadcastAddress_;
    Receive receive_;
    std::unique_ptr<SendUdpThread> announcer_;
    std::atomic<bool> stop_{false};
};

#endif
