// Casting over real sockets on the loopback interface of a private network namespace: discovery,
// the host's connections and state push, a client's connection and stopping threads.
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "cast/cast_clock.h"
#include "cast/cast_discovery.h"
#include "cast/cast_drops.h"
#include "cast/cast_frame.h"
#include "cast/cast_manager.h"
#include "cast/cast_message.h"
#include "cast/process_command.h"
#include "cast_namespace.h"
#include "fake_notarix.h"
#include "views/staff_setting.h"

namespace {

class Listeners : public QObject, public ProcessCommand::OnCastingListener, public ProcessCommand::OnSettingListener {
public:
    StaffSetting staff;
    int hostModeReceived = -1;
    void onHostListChanged() override {}
    void onClientListChanged() override {}
    void onHostConnected(int) override {}
    void onHostDisconnected() override {}
    StaffSetting& castStaffSetting() override { return staff; }
    void redrawCastStaff() override {}
    void setCastKeyShift(int) override {}
    void setCastHostMode(int mode) override { hostModeReceived = mode; }
};

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

bool runIp(const QStringList& args) { return QProcess::execute("ip", args) == 0; }

// A scripted peer's frame reads, waiting while the event loop runs.
std::string readFrame(QTcpSocket& socket, int waitMs = kCeilingMs) {
    QElapsedTimer timer;
    timer.start();
    while (socket.bytesAvailable() < 2 && timer.elapsed() < waitMs) {
        if (socket.state() != QAbstractSocket::ConnectedState) break;
        socket.waitForReadyRead(20);
        QCoreApplication::processEvents();
    }
    SocketByteStream stream(&socket);
    std::atomic<bool> stop{false};
    const CastFrameRead read = readCastFrame(stream, false, [] { return castSteadyMs(); }, stop);
    return read.text;
}

std::string typeOf(const std::string& text) {
    Json::Value body;
    const std::string type = parseCastMessage(text, &body);
    return type.size() > castmsg::kPrefix.size() ? type.substr(castmsg::kPrefix.size()) : type;
}

void writeFrame(QTcpSocket& socket, const std::string& text) {
    const std::string frame = encodeCastFrame(text);
    socket.write(frame.data(), static_cast<qint64>(frame.size()));
    socket.waitForBytesWritten(kCeilingMs);
}

std::string clientInfo() { return writeDeviceInfo({"127.0.0.1", false, "cc:dd", "-", 5}); }

// Connects to the host's port, again while it is refused (the host's thread may not listen yet).
bool connectToCast(QTcpSocket& socket) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        socket.connectToHost(QHostAddress::LocalHost, kCastTcpPort);
        if (socket.waitForConnected(kCeilingMs)) return true;
        if (socket.error() != QAbstractSocket::ConnectionRefusedError || timer.elapsed() > kCeilingMs) return false;
        socket.abort();
        QTest::qWait(50);
    }
}

// Connects from a loopback address of its own (the host keeps one connection per address).
bool connectFrom(QTcpSocket& socket, const QString& from) {
    if (!socket.bind(QHostAddress(from))) return false;
    return connectToCast(socket);
}

// Connects and does the client's half of the handshake; the frames the host sent after it.
std::vector<std::string> joinHost(QTcpSocket& socket, int frames, const QString& from = "127.0.0.1") {
    std::vector<std::string> got;
    if (!connectFrom(socket, from)) return got;
    writeFrame(socket, clientInfo());
    got.push_back(readFrame(socket));
    writeFrame(socket, clientInfo());
    for (int i = 1; i < frames; ++i) got.push_back(readFrame(socket));
    return got;
}

// This device as host (mode 1) or client (mode 2) on the loopback address, after settleMs for
// its threads to start.
CastManager* startCasting(int mode, int settleMs) {
    CastManager* cast = CastManager::instance();
    cast->setMyIp("127.0.0.1");
    castMode = mode;
    cast->setCastMode(mode == 1);
    if (settleMs > 0) QTest::qWait(settleMs);
    return cast;
}

// This device as client, once its receiver listens: the client announces itself to the hosts'
// port only after it has bound its own.
CastManager* startClient() {
    QUdpSocket hosts;
    if (!hosts.bind(QHostAddress::AnyIPv4, kHostUdpPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return nullptr;
    CastManager* cast = startCasting(2, 0);
    return hosts.waitForReadyRead(kCeilingMs) ? cast : nullptr;
}

// A host's announcement, or its word that it is gone, from a loopback address of its own.
void announceHost(const QString& from, const std::string& state = "-") {
    QUdpSocket socket;
    socket.bind(QHostAddress(from));
    socket.writeDatagram(QByteArray::fromStdString(writeDeviceInfo({"1.2.3.4", true, "ee", state, 1})) + '\0',
                         QHostAddress::LocalHost, kClientUdpPort);
}

std::vector<std::string> listedHosts() {
    std::vector<std::string> ips;
    for (const CastDeviceRecord& record : ProcessCommand::instance()->hostList()) ips.push_back(record.ip);
    return ips;
}

bool hostListed(const std::string& ip) {
    const std::vector<std::string> ips = listedHosts();
    return std::find(ips.begin(), ips.end(), ip) != ips.end();
}

bool waitClosed(QTcpSocket& socket, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < ms) {
        socket.waitForReadyRead(20);
        socket.readAll();
        QCoreApplication::processEvents();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}

}  // namespace

class CastNetworkTest : public QObject {
    Q_OBJECT
    Listeners listeners_;

private slots:
    void initTestCase() {
        if (!inCastNamespace()) QSKIP("needs the private network namespace of the ctest wrapper");
        ProcessCommand::instance()->registerListeners(&listeners_, &listeners_, &listeners_);
    }
    void cleanup() {
        ProcessCommand::instance()->setClock(nullptr);
        CastManager::instance()->stopAll();
        CastManager::instance()->setHostState(CastHostState());
        castMode = 0;
        ProcessCommand::instance()->clearClientList();
        ProcessCommand::instance()->clearHostList();
    }

    void ownAddressesLeaveOutLoopbackAndLinkLocal() {
        for (const char* address : {"10.77.0.5/24", "169.254.1.2/16", "169.1.2.3/24"})
            QVERIFY(runIp({"addr", "add", address, "dev", "lo"}));
        QCOMPARE(ownAddressesFrom(QNetworkInterface::allAddresses()), QStringList{"10.77.0.5"});
        QCOMPARE(broadcastAddressFor("10.0.0.5"), std::string("10.0.0.255"));
        QCOMPARE(broadcastAddressFor("abc"), std::string());
    }

    void hostAnnouncesAndAnswersADatagram() {
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::AnyIPv4, kClientUdpPort));
        startCasting(1, 0);
        auto next = [&peer](int ms) -> std::optional<CastDeviceInfo> {
            if (!peer.hasPendingDatagrams() && !peer.waitForReadyRead(ms)) return std::nullopt;
            QByteArray datagram(4096, '\0');
            datagram.truncate(static_cast<int>(peer.readDatagram(datagram.data(), datagram.size())));
            Json::Value body;
            if (parseCastMessage(datagramText(datagram), &body) != castmsg::kDeviceInfo) return std::nullopt;
            return readDeviceInfo(body);
        };
        const auto periodic = next(kCeilingMs);
        QVERIFY(periodic.has_value());
        QVERIFY(periodic->isHost);
        QCOMPARE(periodic->ip, std::string("127.0.0.1"));
        QCOMPARE(periodic->state, std::string("-"));
        // The repeated announcement is built once.
        const auto again = next(kCeilingMs);
        QVERIFY(again.has_value());
        QCOMPARE(again->time64, periodic->time64);
        QUdpSocket client;
        client.writeDatagram(QByteArray::fromStdString(clientInfo()) + '\0', QHostAddress::LocalHost, kHostUdpPort);
        // Its answer is built anew; the periodic ones that come first are the same as before.
        std::optional<CastDeviceInfo> reply;
        QElapsedTimer waited;
        waited.start();
        do reply = next(kCeilingMs);
        while (reply.has_value() && reply->time64 == periodic->time64 && waited.elapsed() < kCeilingMs);
        QVERIFY(reply.has_value());
        QVERIFY(reply->isHost);
        QVERIFY(reply->time64 != periodic->time64);
    }

    // A burst of announcements at the host's port is answered once per 100 ms, not once each: a
    // peer cannot turn the host into a source of broadcast storms.
    void aBurstOfAnnouncementsIsAnsweredOnce() {
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::AnyIPv4, kClientUdpPort));
        startCasting(1, 0);
        QVERIFY(peer.waitForReadyRead(kCeilingMs));  // the first periodic announcement
        QTest::qWait(100);
        while (peer.hasPendingDatagrams()) peer.receiveDatagram();
        QUdpSocket client;
        const QByteArray announcement = QByteArray::fromStdString(clientInfo()) + '\0';
        QElapsedTimer burst;
        burst.start();
        for (int i = 0; i < 200; ++i) client.writeDatagram(announcement, QHostAddress::LocalHost, kHostUdpPort);
        QVERIFY2(QTest::qWaitFor([&peer] { return peer.hasPendingDatagrams(); }, kCeilingMs), "the burst is answered");
        QTest::qWait(1000);
        // However slowly the host works through the burst: one reply per 100 ms of it at most,
        // and the periodic ones (every 2 s).
        const qint64 tookMs = burst.elapsed();
        int replies = 0;
        while (peer.hasPendingDatagrams()) {
            peer.receiveDatagram();
            ++replies;
        }
        QVERIFY2(replies <= tookMs / kMinReplyGapMs + tookMs / 2000 + 3, qPrintable(QString::number(replies)));
    }

    void clientAnnouncementsListHostsAndCannotCommand() {
        QVERIFY(startClient() != nullptr);
        QUdpSocket host;
        host.writeDatagram(QByteArray::fromStdString(writeDeviceInfo({"9.9.9.9", true, "ee:ff", "-", 1})) + '\0',
                           QHostAddress("127.0.0.255"), kClientUdpPort);
        host.writeDatagram(QByteArray::fromStdString(writeHostMode(0)) + '\0', QHostAddress("127.0.0.255"),
                           kClientUdpPort);
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->hostList().size(), size_t(1), kCeilingMs);
        // Listed under the datagram's source.
        QCOMPARE(ProcessCommand::instance()->hostList()[0].ip, std::string("127.0.0.1"));
        QTest::qWait(200);
        QCOMPARE(listeners_.hostModeReceived, -1);
    }

    // Forty strangers announce themselves as hosts, then keep silent: the host that keeps
    // announcing is listed once they have gone quiet, and they leave when their time is up.
    void fakeHostsExpireAndTheRealHostIsListed() {
        int64_t now = 0;
        ProcessCommand::instance()->setClock([&now] { return now; });
        QVERIFY(startClient() != nullptr);
        const uint64_t dropped = droppedCastMessages();
        for (int i = 0; i < 40; ++i) announceHost(QString("127.0.4.%1").arg(i + 1));
        announceHost("127.0.0.2");
        // Eight strangers and the host find no place.
        QTRY_COMPARE_WITH_TIMEOUT(droppedCastMessages() - dropped, uint64_t(9), kCeilingMs);
        QCOMPARE(listedHosts().size(), kMaxCastDevices);
        QVERIFY(!hostListed("127.0.0.2"));
        now = kCastDeviceQuietMs + 1;
        announceHost("127.0.0.2");
        QTRY_VERIFY_WITH_TIMEOUT(hostListed("127.0.0.2"), kCeilingMs);
        now = kCastDeviceExpiryMs + 1;
        announceHost("127.0.0.2");
        announceHost("127.0.9.2");  // handled after the host's announcement
        QTRY_VERIFY_WITH_TIMEOUT(hostListed("127.0.9.2"), kCeilingMs);
        ProcessCommand::instance()->expireDevices();
        QCOMPARE(listedHosts(), (std::vector<std::string>{"127.0.0.2", "127.0.9.2"}));
    }

    // A DISCONNECTED sent from the host's own address while the host still announces leaves it
    // listed; once the host has stopped, the same word removes it.
    void aSpoofedDisconnectLeavesAnAnnouncingHost() {
        int64_t now = 0;
        ProcessCommand::instance()->setClock([&now] { return now; });
        QVERIFY(startClient() != nullptr);
        announceHost("127.0.0.2");
        QTRY_COMPARE_WITH_TIMEOUT(listedHosts(), std::vector<std::string>{"127.0.0.2"}, kCeilingMs);
        now = kAnnouncePeriodMs / 2;
        announceHost("127.0.0.2", "DISCONNECTED");
        announceHost("127.0.0.3");  // handled after the DISCONNECTED
        QTRY_COMPARE_WITH_TIMEOUT(listedHosts(), (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}), kCeilingMs);
        now = kCastDeviceQuietMs + 1;
        announceHost("127.0.0.2", "DISCONNECTED");
        QTRY_COMPARE_WITH_TIMEOUT(listedHosts(), std::vector<std::string>{"127.0.0.3"}, kCeilingMs);
    }

    // Each frame written makes a debug line only when its category is turned on: a peer that
    // floods the host does not flood its log.
    void frameLinesAreOffByDefault() {
        static QMutex mutex;
        static QStringList lines;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                QMutexLocker lock(&mutex);
                lines << text;
            });
        const auto written = [] {
            QMutexLocker lock(&mutex);
            return static_cast<int>(lines.filter("WRITE:").size());
        };
        // The last frame's line follows its bytes: waits for the lines looked for, then a while
        // for any more.
        const auto frameLines = [&written](int expected) {
            static_cast<void>(QTest::qWaitFor([&] { return written() >= expected; }, kCeilingMs));
            QTest::qWait(200);
            const int count = written();
            QMutexLocker lock(&mutex);
            lines.clear();
            return count;
        };
        startCasting(1, 200);
        QTcpSocket quiet;
        const size_t quietFrames = joinHost(quiet, 4, "127.0.0.90").size();
        const int quietLines = frameLines(0);
        QLoggingCategory::setFilterRules("lumetto.cast.frames.debug=true");
        QTcpSocket traced;
        const size_t tracedFrames = joinHost(traced, 4, "127.0.0.91").size();
        const int tracedLines = frameLines(4);
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        QCOMPARE(quietFrames, size_t(4));
        QCOMPARE(tracedFrames, size_t(4));
        QCOMPARE(quietLines, 0);
        QCOMPARE(tracedLines, 4);
    }

    // A client that claims to be a host is listed among the host's clients, where it can be
    // dropped, and its word that it is gone does not hide it while it stays connected.
    void aClientClaimingToBeAHostIsAClient() {
        CastManager* cast = startCasting(1, 200);
        QTcpSocket claimer;
        QVERIFY(connectFrom(claimer, "127.0.0.80"));
        const std::string claim = writeDeviceInfo({"127.0.0.80", true, "ab", "-", 5});
        writeFrame(claimer, claim);
        QCOMPARE(typeOf(readFrame(claimer)), std::string("DeviceInfo"));
        writeFrame(claimer, claim);
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->clientList().size(), size_t(1), kCeilingMs);
        QCOMPARE(ProcessCommand::instance()->clientList()[0].ip, std::string("127.0.0.80"));
        QVERIFY(ProcessCommand::instance()->hostList().empty());
        writeFrame(claimer, writeDeviceInfo({"127.0.0.80", true, "ab", "DISCONNECTED", 6}));
        QTest::qWait(300);
        QCOMPARE(ProcessCommand::instance()->clientList().size(), size_t(1));
        cast->dropClient("127.0.0.80");
        QVERIFY(ProcessCommand::instance()->clientList().empty());
        QVERIFY(waitClosed(claimer, kCeilingMs));
    }

    void newClientGetsTheHandshakeAndTheHostState() {
        CastManager* cast = startCasting(1, 200);
        QTcpSocket first;
        const std::vector<std::string> noSong = joinHost(first, 4);
        QCOMPARE(noSong.size(), size_t(4));
        QCOMPARE(typeOf(noSong[0]), std::string("DeviceInfo"));
        QCOMPARE(typeOf(noSong[1]), std::string("DeviceInfo"));
        QCOMPARE(typeOf(noSong[2]), std::string("SyncSetting"));
        QCOMPARE(noSong[3], writeHostMode(2));
        QVERIFY(readFrame(first, 800).empty());
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->clientList().size(), size_t(1), kCeilingMs);

        CastHostState state;
        state.songOpen = true;
        state.position = 1500;
        state.positionClock = castClockNow();
        state.bpmDelta = 3;
        state.songNo = 2200;
        state.title = "Moon River";
        cast->setHostState(state);
        QTcpSocket second;
        const std::vector<std::string> withSong = joinHost(second, 7);
        std::vector<std::string> types;
        for (const std::string& text : withSong) types.push_back(typeOf(text));
        QCOMPARE(types, (std::vector<std::string>{"DeviceInfo", "DeviceInfo", "SyncSetting", "HostMode", "Tempo",
                                                  "SyncMidi", "OpenMidi"}));
        // The idle connections send the position now and then, to every client.
        QCOMPARE(typeOf(readFrame(second)), std::string("Seek"));

        // A client may announce itself but not command.
        writeFrame(second, writeHostMode(0));
        writeFrame(second, writePlay({1, 2, false}));
        QTest::qWait(300);
        QCOMPARE(cast->hostMode(), 2);
        QCOMPARE(listeners_.hostModeReceived, -1);
    }

    void silentAndSurplusClientsAreClosed() {
        CastManager* cast = startCasting(1, 200);
        QTcpSocket silent;
        QVERIFY(connectToCast(silent));
        QVERIFY(waitClosed(silent, kCeilingMs));

        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < kMaxCastClients; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QCOMPARE(joinHost(*clients.back(), 4, QString("127.0.0.%1").arg(10 + i)).size(), size_t(4));
        }
        QCOMPARE(cast->connectionCount(), kMaxCastClients);
        QTcpSocket surplus;
        QVERIFY(connectFrom(surplus, "127.0.0.99"));
        QVERIFY(waitClosed(surplus, kCeilingMs));

        cast->broadcastMessage(writeTempo(5));
        for (auto& client : clients) {
            QCOMPARE(readFrame(*client), writeTempo(5));
            QVERIFY(readFrame(*client, 200).empty());
        }
    }

    // One address holds one slot: each new connection from it replaces the one before, so a
    // single peer can no longer fill every slot; its device stays listed once.
    void oneAddressHoldsOneSlot() {
        CastManager* cast = startCasting(1, 200);
        std::vector<std::unique_ptr<QTcpSocket>> same;
        for (int i = 0; i < kMaxCastClients + 1; ++i) {
            same.push_back(std::make_unique<QTcpSocket>());
            QCOMPARE(joinHost(*same.back(), 4, "127.0.0.20").size(), size_t(4));
        }
        for (size_t i = 0; i + 1 < same.size(); ++i) QVERIFY(waitClosed(*same[i], kCeilingMs));
        QCOMPARE(cast->connectionCount(), 1);
        QTcpSocket other;
        QCOMPARE(joinHost(other, 4, "127.0.0.21").size(), size_t(4));
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->clientList().size(), size_t(2), kCeilingMs);
        QTest::qWait(300);  // the replaced connections' ends leave the list alone
        QCOMPARE(ProcessCommand::instance()->clientList().size(), size_t(2));
        cast->broadcastMessage(writeTempo(4));
        QCOMPARE(readFrame(*same.back()), writeTempo(4));
        QCOMPARE(readFrame(other), writeTempo(4));
    }

    // A connection must open with the device's announcement; anything else is closed at once.
    void aConnectionOpensWithItsDeviceInfo() {
        CastManager* cast = startCasting(1, 200);
        for (const std::string& first : {writeTempo(1), std::string("not a message"),
                                         castmsg::kDeviceInfo + "\t" + std::string(2000, '[')}) {
            QTcpSocket peer;
            QVERIFY(connectFrom(peer, "127.0.0.30"));
            writeFrame(peer, first);
            QVERIFY(waitClosed(peer, kCeilingMs));
        }
        QTRY_COMPARE_WITH_TIMEOUT(cast->connectionCount(), 0, kCeilingMs);
        QVERIFY(ProcessCommand::instance()->clientList().empty());
    }

    // The user drops a device: its connection closes, it leaves the list and it is refused
    // until hosting starts again.
    void aDroppedClientIsClosedAndRefused() {
        CastManager* cast = startCasting(1, 200);
        QTcpSocket rogue;
        QCOMPARE(joinHost(rogue, 4, "127.0.0.40").size(), size_t(4));
        QTcpSocket kept;
        QCOMPARE(joinHost(kept, 4, "127.0.0.41").size(), size_t(4));
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->clientList().size(), size_t(2), kCeilingMs);
        cast->dropClient("127.0.0.40");
        QCOMPARE(ProcessCommand::instance()->clientList().size(), size_t(1));
        QCOMPARE(ProcessCommand::instance()->clientList()[0].ip, std::string("127.0.0.41"));
        QVERIFY(waitClosed(rogue, kCeilingMs));
        QTcpSocket again;
        QVERIFY(connectFrom(again, "127.0.0.40"));
        QVERIFY(waitClosed(again, kCeilingMs));
        QCOMPARE(cast->connectionCount(), 1);
        cast->setCastMode(true);
        QTest::qWait(200);
        QTcpSocket afterRestart;
        QCOMPARE(joinHost(afterRestart, 4, "127.0.0.40").size(), size_t(4));
    }

    // A deep message as the first frame or later, 10,000 random frames and 100 connections at
    // once: the host keeps running and a real client still joins and hears the host.
    void hostilePeersLeaveTheHostWorking() {
        CastManager* cast = startCasting(1, 200);
        const std::string deep = castmsg::kPrefix + "DeviceInfo\t" + std::string(2000, '[') + std::string(2000, ']');
        QTcpSocket deepFirst;
        QVERIFY(connectFrom(deepFirst, "127.0.0.50"));
        writeFrame(deepFirst, deep);
        QVERIFY(waitClosed(deepFirst, kCeilingMs));
        QTcpSocket deepLater;
        QCOMPARE(joinHost(deepLater, 4, "127.0.0.51").size(), size_t(4));
        writeFrame(deepLater, deep);
        writeFrame(deepLater, castmsg::kHostMode + "\t" + std::string(2000, '{'));

        // Random lengths and bytes, written in one go (a frame read waits for its rest at most 1 s).
        QTcpSocket noisy;
        QCOMPARE(joinHost(noisy, 4, "127.0.0.52").size(), size_t(4));
        std::mt19937 random(63);
        std::string frames;
        for (int i = 0; i < 10000; ++i) {
            std::string text(random() % 64 + 1, '\0');
            for (char& c : text) c = static_cast<char>(random());
            if (i % 3 == 0) text = castmsg::kPrefix + "Seek\t" + text;
            frames += encodeCastFrame(text);
        }
        noisy.write(frames.data(), static_cast<qint64>(frames.size()));
        noisy.waitForBytesWritten(kCeilingMs);

        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 100; ++i) {
            crowd.push_back(std::make_unique<QTcpSocket>());
            crowd.back()->bind(QHostAddress(QString("127.0.1.%1").arg(i + 1)));
            crowd.back()->connectToHost(QHostAddress::LocalHost, kCastTcpPort);
        }
        QTest::qWait(300);
        // While the crowd keeps silent, a real client still gets in.
        QTcpSocket real;
        const std::vector<std::string> joined = joinHost(real, 4, "127.0.0.53");
        QVERIFY(cast->connectionCount() <= kMaxCastClients + kMaxUnidentifiedClients);
        crowd.clear();
        QTRY_VERIFY_WITH_TIMEOUT(cast->connectionCount() <= 3, kCeilingMs);
        QCOMPARE(joined.size(), size_t(4));
        QCOMPARE(typeOf(joined[3]), std::string("HostMode"));
        cast->sendTempo(7);
        QCOMPARE(readFrame(real), writeTempo(7));
        QTRY_VERIFY_WITH_TIMEOUT(ProcessCommand::instance()->clientList().size() >= 1, kCeilingMs);
        QCOMPARE(cast->hostMode(), 2);
    }

    // Clients that send as fast as they can: what waits for the GUI thread stays bounded, and a
    // client that joins meanwhile is still listed.
    void floodingClientsMeetABoundedInbox() {
        CastManager* cast = startCasting(1, 200);
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < kMaxCastClients - 1; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            QCOMPARE(joinHost(*flood.back(), 4, QString("127.0.2.%1").arg(i + 1)).size(), size_t(4));
        }
        std::string burst;
        for (int i = 0; i < 2000; ++i) {
            burst += encodeCastFrame(writeDeviceInfo({"1.1.1.1", false, "ff", "-", i}));
            burst += encodeCastFrame(writeSimpleSetting("mCodeSize", i % 10));
        }
        const uint64_t dropped = droppedCastMessages();
        // Written while the GUI thread (this one) takes nothing from the inbox.
        for (auto& socket : flood) socket->write(burst.data(), static_cast<qint64>(burst.size()));
        for (auto& socket : flood) socket->waitForBytesWritten(kCeilingMs);
        QTRY_VERIFY_WITH_TIMEOUT(droppedCastMessages() - dropped >= 15 * 2000, kCeilingMs);
        QVERIFY(cast->inbox().highWater() <= kCastInboxCapacity);
        QTcpSocket real;
        QCOMPARE(joinHost(real, 4, "127.0.0.60").size(), size_t(4));
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->clientList().size(), size_t(kMaxCastClients), kCeilingMs);
        QCOMPARE(listeners_.staff.mCodeSize, StaffSetting().mCodeSize);
    }

    // A client that reads nothing: once its queue is full of commands it is closed, instead of
    // its queue growing without end.
    void aClientThatDoesNotReadIsClosed() {
        CastManager* cast = startCasting(1, 200);
        QTcpSocket deaf;
        QCOMPARE(joinHost(deaf, 4, "127.0.0.70").size(), size_t(4));
        QTRY_COMPARE_WITH_TIMEOUT(cast->connectionCount(), 1, kCeilingMs);
        const std::string big = writeOpenMidi({1, std::string(30000, 't'), ""});
        for (int i = 0; i < 2000 && cast->connectionCount() == 1; ++i) {
            cast->broadcastMessage(big);
            if (i % 50 == 0) QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(cast->connectionCount(), 0, kCeilingMs);
    }

    // A deep datagram to a client's port used to end the program; the client still lists hosts.
    void aDeepDatagramLeavesTheClientWorking() {
        QVERIFY(startClient() != nullptr);
        QUdpSocket peer;
        const QByteArray deep = QByteArray::fromStdString(castmsg::kDeviceInfo + "\t") + QByteArray(2000, '[') + '\0';
        peer.writeDatagram(deep, QHostAddress::LocalHost, kClientUdpPort);
        const QByteArray deepObjects = QByteArray::fromStdString(castmsg::kHostMode + "\t") + QByteArray(1200, '{');
        peer.writeDatagram(deepObjects, QHostAddress::LocalHost, kClientUdpPort);
        QTest::qWait(300);
        peer.writeDatagram(QByteArray::fromStdString(writeDeviceInfo({"x", true, "ee", "-", 1})) + '\0',
                           QHostAddress::LocalHost, kClientUdpPort);
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->hostList().size(), size_t(1), kCeilingMs);
    }

    void clientFollowsAHostAndForgetsItWhenItCloses() {
        QTcpServer host;
        QVERIFY(host.listen(QHostAddress::LocalHost, kCastTcpPort));
        CastManager* cast = CastManager::instance();
        cast->setMyIp("127.0.0.1");
        castMode = 2;
        cast->connectToHost("127.0.0.1");
        QVERIFY(host.waitForNewConnection(kCeilingMs));
        std::unique_ptr<QTcpSocket> peer(host.nextPendingConnection());
        for (int exchange = 0; exchange < 2; ++exchange) {
            QCOMPARE(typeOf(readFrame(*peer)), std::string("DeviceInfo"));
            QCOMPARE(cast->currentHostAddress(), std::string());
            writeFrame(*peer, writeDeviceInfo({"127.0.0.1", true, "ab", "-", castClockNow() + 100000}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(cast->currentHostAddress(), std::string("127.0.0.1"), kCeilingMs);
        // Commands from the chosen host are followed.
        writeFrame(*peer, writeHostMode(1));
        QTRY_COMPARE_WITH_TIMEOUT(listeners_.hostModeReceived, 1, kCeilingMs);
        listeners_.hostModeReceived = -1;
        // Messages for the host leave through the connection.
        cast->sendToHost(writeOpenMidi({-1, "", ""}));
        QCOMPARE(readFrame(*peer), writeOpenMidi({-1, "", ""}));
        peer->close();
        QTRY_COMPARE_WITH_TIMEOUT(cast->currentHostAddress(), std::string(), kCeilingMs);
    }

    void unreachableHostsEndAndStopIsPrompt() {
        CastManager* cast = CastManager::instance();
        castMode = 2;
        cast->connectToHost("127.0.0.1");  // nothing listens
        QTRY_VERIFY_WITH_TIMEOUT(!cast->hasClientConnection(), kCeilingMs);
        // Packets to this network vanish: the connect waits.
        QVERIFY(runIp({"route", "add", "10.99.0.0/16", "dev", "lo"}));
        cast->connectToHost("10.99.0.1");
        QTest::qWait(300);
        QVERIFY(cast->hasClientConnection());
        // The connect looks at the stop: the stop does not give up on the thread and leave it to
        // wait for the connect, however slow the machine.
        const int leftBefore = castThreadsLeftRunning();
        cast->stopAll();
        QCOMPARE(castThreadsLeftRunning(), leftBefore);
        QVERIFY(!cast->hasClientConnection());
    }
};

QTEST_GUILESS_MAIN(CastNetworkTest)
#include "cast_network_test.moc"
