// The TCP side of casting: the host's listener, one thread per client on the host, and a
// client's connection to its host. Each thread makes and uses its own sockets.
#ifndef LUMETTO_CAST_CAST_CONNECTIONS_H
#define LUMETTO_CAST_CAST_CONNECTIONS_H

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "cast/cast_clock.h"
#include "cast/cast_message.h"

class CastManager;

class TCPHostThread : public QThread {
public:
    TCPHostThread(CastManager* manager, QString address) : manager_(manager), address_(std::move(address)) {}
    void requestStop() { stop_ = true; }

protected:
    void run() override;

private:
    CastManager* manager_;
    QString address_;
    std::atomic<bool> stop_{false};
};

// Messages waiting to be written to one client, at most; past that the oldest Seek goes, and a
// client that still does not keep up is closed.
constexpr size_t kMaxQueuedPerClient = 256;

class HostRecvTcpThread : public QThread {
public:
    HostRecvTcpThread(CastManager* manager, intptr_t socketDescriptor, uint64_t id, std::string peer)
        : manager_(manager), descriptor_(socketDescriptor), id_(id), peer_(std::move(peer)) {}
    void requestStop() { stop_ = true; }
    void enqueue(const std::string& text, bool needRecv);
    uint64_t id() const { return id_; }
    // The client's address as the listener saw it.
    const std::string& peer() const { return peer_; }
    // Set once the client has opened with its device info.
    bool identified() const { return identified_.load(); }
    // The client's values from its first announcement, once the run has ended.
    CastDeviceInfo device() const;

protected:
    void run() override;

private:
    struct Item {
        std::string text;
        bool needRecv;
        bool positionUpdate;
    };
    CastManager* manager_;
    intptr_t descriptor_;
    uint64_t id_;
    const std::string peer_;
    std::atomic<bool> stop_{false};
    // Set when the queue overflowed: the run ends.
    std::atomic<bool> lagging_{false};
    std::atomic<bool> identified_{false};
    mutable std::mutex mutex_;
    std::deque<Item> queue_;
    CastDeviceInfo device_;
};

class ClientRecvTcpThread : public QThread {
public:
    ClientRecvTcpThread(CastManager* manager, QString address) : manager_(manager), address_(std::move(address)) {}
    void requestStop() { stop_ = true; }
    QString address() const { return address_; }
    // Written by this thread on its socket.
    void enqueue(const std::string& text);

protected:
    void run() override;

private:
    bool writePending(class QTcpSocket& socket);

    CastManager* manager_;
    QString address_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::deque<std::string> outbox_;
    CastClockRecord record1_;
    CastClockRecord record2_;
};

#endif
