// A body without end, behind redirects on one kept-alive connection where the road follows
// redirects (one and the twenty the rule allows), sent as fast as the connection takes it:
// chunked, up to the connection's end, with a Content-Length of a terabyte or with one of a
// kilobyte that it runs past. On every road of the program (a cover through the picture
// provider, a picture through the QML engine's access, a service page, a sound library transfer,
// a song's download and the update check) the reply stops at its byte limit and the connection
// is closed, at once and not only when the client goes: the server, counting what the
// connection took, sends no more than the limit and the buffers of the road and the sockets.
// One redirect past the twenty fails every road that follows them, before the body is asked for.
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

#include "endless_redirect_server.h"
#include "library/download_file.h"
#include "library/picture_budget.h"
#include "library/picture_network.h"
#include "library/picture_provider.h"
#include "library/refused_pictures.h"
#include "library/service_fetch.h"
#include "library/redirect_rule.h"
#include "shell/pstmgr.h"
#include "shell/update_check.h"
#include "test_home.h"
#include "picture_makers.h"

namespace {

constexpr qint64 kLimit = 64 * 1024;
constexpr qint64 kCap = 256 << 20;

// The largest buffer TCP grows to, from the third field of a tcp_rmem or tcp_wmem setting.
qint64 largestTcpBuffer(const char* setting) {
    QFile file(QStringLiteral("/proc/sys/net/ipv4/") + setting);
    if (!file.open(QIODevice::ReadOnly)) return 4 << 20;
    return file.readAll().simplified().split(' ').value(2).toLongLong();
}

// What may have gone past the limit when the reply stops: the road's read buffer and the chunk
// the server was sending (1 MB each at most), and what the sockets hold once the kernel has grown
// them for a fast transfer. A reply that reads on unbounded takes the whole cap.
qint64 margin() { return (2 << 20) + largestTcpBuffer("tcp_rmem") + largestTcpBuffer("tcp_wmem"); }

// The head of a PNG of 100 x 100 whose one data chunk never ends: nothing refuses it but its length.
QByteArray endlessPngHead() { return greyPng(100, 100).left(33) + QByteArray("\x7f\xff\xff\xffIDAT", 8); }

}  // namespace

class EndlessRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void anEndlessBodyStopsAtItsLimit_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("redirects");
        QTest::addColumn<int>("framing");
        const QList<QPair<const char*, EndlessRedirectServer::Framing>> framings{
            {"chunked", EndlessRedirectServer::Framing::Chunked},
            {"up to the end", EndlessRedirectServer::Framing::UntilClose},
            {"a terabyte announced", EndlessRedirectServer::Framing::LongLength},
            {"a kilobyte announced", EndlessRedirectServer::Framing::ShortLength}};
        // The service's pages follow no redirects; the engine follows its own count, below the rule's.
        const QList<QPair<const char*, QList<int>>> roads{{"cover", {1, kMaxRedirects}},    {"engine", {3}},
                                                          {"service", {0}},                  {"transfer", {1, kMaxRedirects}},
                                                          {"song", {1, kMaxRedirects}},     {"update", {1, kMaxRedirects}}};
        for (const auto& road : roads)
            for (const int redirects : road.second)
                for (const auto& framing : framings)
                    QTest::addRow("%s, %d redirects, %s", road.first, redirects, framing.first)
                        << road.first << redirects << int(framing.second);
    }
    void anEndlessBodyStopsAtItsLimit() {
        QFETCH(QString, road);
        QFETCH(int, redirects);
        QFETCH(int, framing);
        // A kilobyte announced is a whole reply where nothing follows redirects.
        const bool whole = EndlessRedirectServer::Framing(framing) == EndlessRedirectServer::Framing::ShortLength;
        EndlessRedirectServer server(redirects, EndlessRedirectServer::Framing(framing), endlessPngHead(), kCap);
        QTemporaryDir dir;
        if (road == "cover") {
            PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>());
            std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(
                QString::fromUtf8(QUrl::toPercentEncoding(server.address())), QSize(150, 100)));
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            QVERIFY(finished.wait(60000));
            std::unique_ptr<QQuickTextureFactory> picture(response->textureFactory());
            QVERIFY(picture == nullptr);
            if (!whole) QVERIFY2(response->errorString().contains(QString::number(kLimit)), qPrintable(response->errorString()));
        } else if (road == "engine") {
            PictureNetworkFactory factory(PictureLimits{kLimit});
            QQmlEngine engine;
            engine.setNetworkAccessManagerFactory(&factory);
            QQmlComponent component(&engine);
            component.setData("import QtQuick 2.15\nImage { property url address; source: address }", QUrl());
            std::unique_ptr<QObject> image(component.create());
            QVERIFY2(image != nullptr, qPrintable(component.errorString()));
            image->setProperty("address", QUrl(server.address()));
            QVERIFY(QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, 60000));
            QCOMPARE(image->property("status").toInt(), 3);  // Image.Error
        } else if (road == "service") {
            DownloadFile client;
            int result = 0;
            const ServiceReply reply = fetchServiceReply(&client, server.address(), 60000, &result, nullptr);
            QCOMPARE(reply.rowCount(), 0);
            QCOMPARE(result, whole ? 0 : -1);
            if (!whole) QCOMPARE(client.lastProblem(), DownloadFile::Problem::TooLarge);
        } else if (road == "transfer") {
            DownloadFile client;
            client.setTransferLimit(kLimit);
            client.downloadFile(server.address(), dir.path());
            QVERIFY(QTest::qWaitFor([&client] { return !client.isDownloading(); }, 60000));
            QCOMPARE(client.transferProblem(), whole ? DownloadFile::Problem::None : DownloadFile::Problem::TooLarge);
        } else if (road == "song") {
            DownloadFile client;
            QCOMPARE(client.downloadFileAsync(server.address(), dir.path() + "/song.mid", 60000, kLimit), whole ? 1 : 0);
            if (!whole) QCOMPARE(client.lastProblem(), DownloadFile::Problem::TooLarge);
        } else {
            QCOMPARE(httpGetSync(server.address(), 60000, kLimit).size(), whole ? 1000 : 0);
        }
        // The client closes the connection once it has stopped: the server then ends.
        QVERIFY(QTest::qWaitFor([&server] { return server.done(); }, 60000));
        qInfo("%s: %lld bytes sent", QTest::currentDataTag(), server.sent());
        QCOMPARE(server.requests(), redirects + 1);
        // The service's pages have a limit of their own.
        const qint64 limit = road == "service" ? DownloadFile::kPageReplyLimit : kLimit;
        QVERIFY2(limit + margin() < kCap, "the sockets of this machine hold as much as the cap");
        QVERIFY2(server.sent() < limit + margin(), qPrintable(QString::number(server.sent())));
    }

    // The reader lags behind: as the body's request comes this thread stops taking events until
    // the server can send no more (its connection full) or has sent what the test allows. What
    // the network thread reads meanwhile is bounded by the read buffer alone.
    void anEndlessBodyStopsAtItsLimitUnderASlowReader_data() {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<int>("framing");
        for (const int redirects : {0, 1})
            for (const auto framing : {EndlessRedirectServer::Framing::Chunked, EndlessRedirectServer::Framing::LongLength})
                QTest::addRow("%d redirects, %s", redirects,
                              framing == EndlessRedirectServer::Framing::Chunked ? "chunked" : "a terabyte announced")
                    << redirects << int(framing);
    }
    void anEndlessBodyStopsAtItsLimitUnderASlowReader() {
        QFETCH(int, redirects);
        QFETCH(int, framing);
        EndlessRedirectServer server(redirects, EndlessRedirectServer::Framing(framing), endlessPngHead(), kCap);
        QTemporaryDir dir;
        bool stalled = false;
        QTimer reader;
        connect(&reader, &QTimer::timeout, [&] {
            if (stalled || server.requests() <= redirects) return;
            stalled = true;
            reader.stop();
            // The server waits for room only once the client has stopped reading.
            const int idle = server.idleWaits();
            while (server.idleWaits() == idle && !server.done() && server.sent() < kLimit + margin())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        reader.start(0);
        {
            DownloadFile client;
            QCOMPARE(client.downloadFileAsync(server.address(), dir.path() + "/song.mid", 60000, kLimit), 0);
            QCOMPARE(client.lastProblem(), DownloadFile::Problem::TooLarge);
        }
        QVERIFY(stalled);
        QVERIFY(QTest::qWaitFor([&server] { return server.done(); }, 60000));
        qInfo("%s: %lld bytes sent", QTest::currentDataTag(), server.sent());
        QVERIFY2(server.sent() < kLimit + margin(), qPrintable(QString::number(server.sent())));
    }

    // A refused endless reply lets go of its connection at once, while the network access that
    // made it lives on (the program keeps its clients for the whole run): the server sees the
    // connection closed before the client goes.
    void aRefusedReplyLetsGoOfItsConnection_data() {
        QTest::addColumn<QString>("road");
        for (const char* road : {"cover", "engine", "service", "transfer", "song"}) QTest::newRow(road) << road;
    }
    void aRefusedReplyLetsGoOfItsConnection() {
        QFETCH(QString, road);
        // The service's pages follow no redirects.
        const int redirects = road == "service" ? 0 : 1;
        EndlessRedirectServer server(redirects, EndlessRedirectServer::Framing::Chunked, endlessPngHead(), kCap);
        QTemporaryDir dir;
        DownloadFile client;
        PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>());
        PictureNetworkFactory factory(PictureLimits{kLimit});
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        std::unique_ptr<QQuickImageResponse> response;
        std::unique_ptr<QObject> image;
        if (road == "cover") {
            response.reset(provider.requestImageResponse(QString::fromUtf8(QUrl::toPercentEncoding(server.address())),
                                                         QSize(150, 100)));
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            QVERIFY(finished.wait(60000));
            QVERIFY2(response->errorString().contains(QString::number(kLimit)), qPrintable(response->errorString()));
        } else if (road == "engine") {
            QQmlComponent component(&engine);
            component.setData("import QtQuick 2.15\nImage { property url address; source: address }", QUrl());
            image.reset(component.create());
            QVERIFY2(image != nullptr, qPrintable(component.errorString()));
            image->setProperty("address", QUrl(server.address()));
            QVERIFY(QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, 60000));
            QCOMPARE(image->property("status").toInt(), 3);  // Image.Error
        } else if (road == "service") {
            QByteArray body;
            QCOMPARE(client.getSync(server.address(), body, 60000, kLimit), -1);
            QCOMPARE(client.lastProblem(), DownloadFile::Problem::TooLarge);
        } else if (road == "transfer") {
            client.setTransferLimit(kLimit);
            client.downloadFile(server.address(), dir.path());
            QVERIFY(QTest::qWaitFor([&client] { return !client.isDownloading(); }, 60000));
            QCOMPARE(client.transferProblem(), DownloadFile::Problem::TooLarge);
        } else {
            QCOMPARE(client.downloadFileAsync(server.address(), dir.path() + "/song.mid", 60000, kLimit), 0);
            QCOMPARE(client.lastProblem(), DownloadFile::Problem::TooLarge);
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.done(), 30000);
        QCOMPARE(server.requests(), redirects + 1);
        QVERIFY2(server.sent() < kLimit + margin(), qPrintable(QString::number(server.sent())));
    }

    // A picture refused for its length is not fetched again in the run: shown again and again
    // (the intro's carousel going round), it fails at once and the server is asked no more. The
    // provider follows redirects itself and remembers the address it was given; the engine's
    // network remembers the address that gave the body.
    void aRefusedPictureIsNotFetchedAgain_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("redirects");
        QTest::newRow("cover") << "cover" << 3;
        QTest::newRow("engine") << "engine" << 0;
    }
    void aRefusedPictureIsNotFetchedAgain() {
        QFETCH(QString, road);
        QFETCH(int, redirects);
        EndlessRedirectServer server(redirects, EndlessRedirectServer::Framing::Chunked, endlessPngHead(), kCap);
        auto refused = std::make_shared<RefusedPictures>();
        PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>(), DecodeStop::kDefaultMs, refused);
        PictureNetworkFactory factory(PictureLimits{kLimit}, refused);
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        for (int showing = 0; showing < 4; ++showing) {
            if (road == "cover") {
                std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(
                    QString::fromUtf8(QUrl::toPercentEncoding(server.address())), QSize(150, 100)));
                QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
                QVERIFY(finished.wait(60000));
                QVERIFY2(response->errorString().contains(QString::number(kLimit)), qPrintable(response->errorString()));
            } else {
                QQmlComponent component(&engine);
                component.setData("import QtQuick 2.15\nImage { property url address; source: address }", QUrl());
                std::unique_ptr<QObject> image(component.create());
                QVERIFY2(image != nullptr, qPrintable(component.errorString()));
                image->setProperty("address", QUrl(server.address()));
                QVERIFY(QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, 60000));
                QCOMPARE(image->property("status").toInt(), 3);  // Image.Error
            }
            QVERIFY(QTest::qWaitFor([&server] { return server.done(); }, 60000));
            QCOMPARE(server.requests(), redirects + 1);
        }
        QVERIFY2(server.sent() < kLimit + margin(), qPrintable(QString::number(server.sent())));
    }

    // A list of pictures loaded anew lets its pictures be asked for again: the intro pictures'
    // list and a category's book covers.
    void aListLoadedAnewForgetsTheRefusedPictures_data() {
        QTest::addColumn<bool>("intro");
        QTest::newRow("the intro pictures") << true;
        QTest::newRow("a category's books") << false;
    }
    void aListLoadedAnewForgetsTheRefusedPictures() {
        QFETCH(bool, intro);
        TestHome home;
        auto refused = std::make_shared<RefusedPictures>();
        PstMgr mgr;
        mgr.setRefusedPictures(refused);
        const QUrl address("http://127.0.0.1:9/picture.png");
        refused->refuse(address, "too large");
        QCOMPARE(refused->refused(address), QString("too large"));
        if (intro) mgr.setIntroImageList();
        else mgr.setCategoryViewModel("1", "00001");
        QCOMPARE(refused->refused(address), QString());
    }

    // A redirect that comes with an endless body of its own: on the roads that follow redirects
    // the next hop is asked at once as the header comes, on the service's pages, which follow
    // none, the redirect ends the reply; its body is not read.
    void aRedirectsBodyIsNotReadBeforeTheNextHop_data() {
        QTest::addColumn<QString>("road");
        for (const char* road : {"cover", "transfer", "song", "update", "service"}) QTest::newRow(road) << road;
    }
    void aRedirectsBodyIsNotReadBeforeTheNextHop() {
        QFETCH(QString, road);
        EndlessRedirectServer server(1, EndlessRedirectServer::Framing::Chunked, endlessPngHead(), kCap, true);
        QTemporaryDir dir;
        if (road == "cover") {
            PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>());
            std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(
                QString::fromUtf8(QUrl::toPercentEncoding(server.address())), QSize(150, 100)));
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            QVERIFY(finished.wait(60000));
            QVERIFY2(response->errorString().contains(QString::number(kLimit)), qPrintable(response->errorString()));
        } else if (road == "transfer") {
            DownloadFile client;
            client.setTransferLimit(kLimit);
            client.downloadFile(server.address(), dir.path());
            QVERIFY(QTest::qWaitFor([&client] { return !client.isDownloading(); }, 60000));
            QCOMPARE(client.transferProblem(), DownloadFile::Problem::TooLarge);
        } else if (road == "song") {
            DownloadFile client;
            QCOMPARE(client.downloadFileAsync(server.address(), dir.path() + "/song.mid", 60000, kLimit), 0);
            QCOMPARE(client.lastProblem(), DownloadFile::Problem::TooLarge);
        } else if (road == "update") {
            QCOMPARE(httpGetSync(server.address(), 60000, kLimit), QByteArray());
            // Refused for the next hop's body: that hop was asked for while the client waited.
            QCOMPARE(server.requests(), 2);
        } else {
            // The service's pages follow no redirect: the redirect is their own, empty, reply.
            DownloadFile client;
            int result = -1;
            QCOMPARE(fetchServiceReply(&client, server.address(), 60000, &result, nullptr).rowCount(), 0);
            QCOMPARE(result, 0);
            QCOMPARE(client.lastProblem(), DownloadFile::Problem::None);
        }
        // The service's client asks for no next hop: the server waits for one.
        if (road == "service") server.stop();
        QVERIFY(QTest::qWaitFor([&server] { return server.done(); }, 60000));
        QCOMPARE(server.requests(), road == "service" ? 1 : 2);
        QVERIFY2(server.sent() < kLimit + 2 * margin(), qPrintable(QString::number(server.sent())));
    }

    // One redirect past the rule's twenty fails the fetch on every road that follows redirects,
    // and the body behind it is never asked for.
    void aRedirectPastTheTwentiethFails_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("redirects");
        for (const char* road : {"cover", "transfer", "song", "update"})
            for (const int redirects : {kMaxRedirects + 1, 30}) QTest::addRow("%s, %d", road, redirects) << road << redirects;
    }
    void aRedirectPastTheTwentiethFails() {
        QFETCH(QString, road);
        QFETCH(int, redirects);
        EndlessRedirectServer server(redirects, EndlessRedirectServer::Framing::Chunked, endlessPngHead(), kCap);
        QTemporaryDir dir;
        if (road == "cover") {
            PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>());
            std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(
                QString::fromUtf8(QUrl::toPercentEncoding(server.address())), QSize(150, 100)));
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            QVERIFY(finished.wait(60000));
            QCOMPARE(response->errorString(), QString("more than 20 redirects"));
        } else if (road == "transfer") {
            DownloadFile client;
            client.setTransferLimit(kLimit);
            client.downloadFile(server.address(), dir.path());
            QVERIFY(QTest::qWaitFor([&client] { return !client.isDownloading(); }, 60000));
            QCOMPARE(client.transferProblem(), DownloadFile::Problem::Redirect);
        } else if (road == "song") {
            DownloadFile client;
            QList<int> refusals;
            client.setProblemReport([&refusals](const QString&, DownloadFile::Problem problem, int refusal) {
                if (problem == DownloadFile::Problem::Redirect) refusals << refusal;
            });
            QCOMPARE(client.downloadFileAsync(server.address(), dir.path() + "/song.mid", 60000, kLimit), 0);
            QCOMPARE(client.lastProblem(), DownloadFile::Problem::Redirect);
            QCOMPARE(refusals, QList<int>{int(RedirectStep::Refusal::TooMany)});
        } else {
            QCOMPARE(httpGetSync(server.address(), 60000, kLimit), QByteArray());
        }
        QCOMPARE(server.requests(), kMaxRedirects + 1);
        QVERIFY(!server.done());
    }
};

QTEST_MAIN(EndlessRepliesTest)
#include "endless_replies_test.moc"
