// Casting over real sockets on the loopback interface of a private network namespace: discovery,
// the host's connections and state push, a client's connection and stopping threads.
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#include "cast/cast_clock.h"
#include "cast/cast_discovery.h"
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

bool runIp(const QStringList& args) { return QProcess::execute("ip", args) == 0; }

// A scripted peer's frame reads, waiting while the event loop runs.
std::string readFrame(QTcpSocket& socket, int waitMs = 1500) {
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
    socket.waitForBytesWritten(1000);
}

std::string clientInfo() { return writeDeviceInfo({"127.0.0.1", false, "cc:dd", "-", 5}); }

// Connects and does the client's half of the handshake; the frames the host sent after it.
std::vector<std::string> joinHost(QTcpSocket& socket, int frames) {
    std::vector<std::string> got;
    socket.connectToHost(QHostAddress::LocalHost, kCastTcpPort);
    if (!socket.waitForConnected(2000)) return got;
    writeFrame(socket, clientInfo());
    got.push_back(readFrame(socket));
    writeFrame(socket, clientInfo());
    for (int i = 1; i < frames; ++i) got.push_back(readFrame(socket));
    return got;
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
        CastManager* cast = CastManager::instance();
        cast->setMyIp("127.0.0.1");
        castMode = 1;
        cast->setCastMode(true);
        auto next = [&peer](int ms) -> std::optional<CastDeviceInfo> {
            if (!peer.hasPendingDatagrams() && !peer.waitForReadyRead(ms)) return std::nullopt;
            QByteArray datagram(4096, '\0');
            datagram.truncate(static_cast<int>(peer.readDatagram(datagram.data(), datagram.size())));
            Json::Value body;
            if (parseCastMessage(datagramText(datagram), &body) != castmsg::kDeviceInfo) return std::nullopt;
            return readDeviceInfo(body);
        };
        const auto periodic = next(3000);
        QVERIFY(periodic.has_value());
        QVERIFY(periodic->isHost);
        QCOMPARE(periodic->ip, std::string("127.0.0.1"));
        QCOMPARE(periodic->state, std::string("-"));
        // The repeated announcement is built once.
        const auto again = next(3000);
        QVERIFY(again.has_value());
        QCOMPARE(again->time64, periodic->time64);
        QUdpSocket client;
        client.writeDatagram(QByteArray::fromStdString(clientInfo()) + '\0', QHostAddress::LocalHost, kHostUdpPort);
        const auto reply = next(1500);
        QVERIFY(reply.has_value());
        QVERIFY(reply->isHost);
        QVERIFY(reply->time64 != periodic->time64);
    }

    void clientAnnouncementsListHostsAndCannotCommand() {
        CastManager* cast = CastManager::instance();
        cast->setMyIp("127.0.0.1");
        castMode = 2;
        cast->setCastMode(false);
        QUdpSocket host;
        QTest::qWait(200);
        host.writeDatagram(QByteArray::fromStdString(writeDeviceInfo({"9.9.9.9", true, "ee:ff", "-", 1})) + '\0',
                           QHostAddress("127.0.0.255"), kClientUdpPort);
        host.writeDatagram(QByteArray::fromStdString(writeHostMode(0)) + '\0', QHostAddress("127.0.0.255"),
                           kClientUdpPort);
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->hostList().size(), size_t(1), 3000);
        // Listed under the datagram's source.
        QCOMPARE(ProcessCommand::instance()->hostList()[0].ip, std::string("127.0.0.1"));
        QTest::qWait(200);
        QCOMPARE(listeners_.hostModeReceived, -1);
    }

    void newClientGetsTheHandshakeAndTheHostState() {
        CastManager* cast = CastManager::instance();
        cast->setMyIp("127.0.0.1");
        castMode = 1;
        cast->setCastMode(true);
        QTest::qWait(200);
        QTcpSocket first;
        const std::vector<std::string> noSong = joinHost(first, 4);
        QCOMPARE(noSong.size(), size_t(4));
        QCOMPARE(typeOf(noSong[0]), std::string("DeviceInfo"));
        QCOMPARE(typeOf(noSong[1]), std::string("DeviceInfo"));
        QCOMPARE(typeOf(noSong[2]), std::string("SyncSetting"));
        QCOMPARE(noSong[3], writeHostMode(2));
        QVERIFY(readFrame(first, 800).empty());
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCommand::instance()->clientList().size(), size_t(1), 2000);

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
        QCOMPARE(typeOf(readFrame(second, 4000)), std::string("Seek"));

        // A client may announce itself but not command.
        writeFrame(second, writeHostMode(0));
        writeFrame(second, writePlay({1, 2, false}));
        QTest::qWait(300);
        QCOMPARE(cast->hostMode(), 2);
        QCOMPARE(listeners_.hostModeReceived, -1);
    }

    void silentAndSurplusClientsAreClosed() {
        CastManager* cast = CastManager::instance();
        cast->setMyIp("127.0.0.1");
        castMode = 1;
        cast->setCastMode(true);
        QTest::qWait(200);
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, kCastTcpPort);
        QVERIFY(silent.waitForConnected(2000));
        QVERIFY(waitClosed(silent, 2500));

        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < kMaxCastClients; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QCOMPARE(joinHost(*clients.back(), 4).size(), size_t(4));
        }
        QCOMPARE(cast->connectionCount(), kMaxCastClients);
        QTcpSocket surplus;
        surplus.connectToHost(QHostAddress::LocalHost, kCastTcpPort);
        QVERIFY(surplus.waitForConnected(2000));
        QVERIFY(waitClosed(surplus, 1000));

        cast->broadcastMessage(writeTempo(5));
        for (auto& client : clients) {
            QCOMPARE(readFrame(*client), writeTempo(5));
            QVERIFY(readFrame(*client, 200).empty());
        }
    }

    void clientFollowsAHostAndForgetsItWhenItCloses() {
        QTcpServer host;
        QVERIFY(host.listen(QHostAddress::LocalHost, kCastTcpPort));
        CastManager* cast = CastManager::instance();
        cast->setMyIp("127.0.0.1");
        castMode = 2;
        cast->connectToHost("127.0.0.1");
        QVERIFY(host.waitForNewConnection(3000));
        std::unique_ptr<QTcpSocket> peer(host.nextPendingConnection());
        for (int exchange = 0; exchange < 2; ++exchange) {
            QCOMPARE(typeOf(readFrame(*peer)), std::string("DeviceInfo"));
            QCOMPARE(cast->currentHostAddress(), std::string());
            writeFrame(*peer, writeDeviceInfo({"127.0.0.1", true, "ab", "-", castClockNow() + 100000}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(cast->currentHostAddress(), std::string("127.0.0.1"), 2000);
        // Commands from the chosen host are followed.
        writeFrame(*peer, writeHostMode(1));
        QTRY_COMPARE_WITH_TIMEOUT(listeners_.hostModeReceived, 1, 2000);
        listeners_.hostModeReceived = -1;
        // Messages for the host leave through the connection.
        cast->sendToHost(writeOpenMidi({-1, "", ""}));
        QCOMPARE(readFrame(*peer), writeOpenMidi({-1, "", ""}));
        peer->close();
        QTRY_COMPARE_WITH_TIMEOUT(cast->currentHostAddress(), std::string(), 2000);
    }

    void unreachableHostsEndAndStopIsPrompt() {
        CastManager* cast = CastManager::instance();
        castMode = 2;
        cast->connectToHost("127.0.0.1");  // nothing listens
        QTRY_VERIFY_WITH_TIMEOUT(!cast->hasClientConnection(), 1000);
        // Packets to this network vanish: the connect waits.
        QVERIFY(runIp({"route", "add", "10.99.0.0/16", "dev", "lo"}));
        cast->connectToHost("10.99.0.1");
        QTest::qWait(300);
        QVERIFY(cast->hasClientConnection());
        QElapsedTimer timer;
        timer.start();
        cast->stopAll();
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(!cast->hasClientConnection());
    }
};

QTEST_GUILESS_MAIN(CastNetworkTest)
#include "cast_network_test.moc"
