// Every request of the program asks for its body as it is, and a reply that comes compressed
// anyway is refused before any of it is inflated: pages, song files, transfers into a folder,
// the pages' pictures and the update check.
#include <QNetworkReply>
#include <QQuickImageResponse>
#include <QtTest>

#include <memory>

#include "library/download_file.h"
#include "library/picture_network.h"
#include "library/picture_provider.h"
#include "library/plain_network_access.h"
#include "picture_makers.h"
#include "shell/update_check.h"
#include "web_test_service.h"

namespace {

// What became of one request: whether its body was taken, and whether it was told as compressed.
struct Outcome {
    // True only when what the client handed back held the expected content, or, for the picture
    // provider, when a texture came of it; a wait that runs out leaves it false.
    bool taken = false;
    bool toldCompressed = false;
};

QByteArray smallPng() { return greyPng(40, 30); }

}  // namespace

// Each row names a client, and one fetch() carries out its request, so both data-driven tests of
// all clients differ only in the fault set and the outcome expected. The service and the folder
// live across rows.
class PlainRepliesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebTestService> web_;
    QTemporaryDir dir_;

    // Runs one request to its end and reports it. A name that matches no branch returns both flags
    // false, so a new client needs a branch here and a row in clients().
    Outcome fetch(const QString& client) {
        Outcome outcome;
        if (client == "page" || client == "song file" || client == "transfer") {
            DownloadFile download;
            bool compressed = false;
            download.setProblemReport([&compressed](const QString&, DownloadFile::Problem problem, int) {
                // Gathered with |= so that a later report of another problem does not wipe out an
                // earlier one of compression.
                compressed |= problem == DownloadFile::Problem::Unreadable;
            });
            if (client == "page") {
                QByteArray body;
                // Success is 0 here, while downloadFileAsync below is taken as successful at 1.
                outcome.taken = download.getSync(web_->page("version.jsp?f_typ1=lumetto-windows"), body, 5000) == 0 &&
                                body.contains("1.0.3");
            } else if (client == "song file") {
                const QString file = dir_.filePath("temp.mid");
                outcome.taken = download.downloadFileAsync(web_->page("midi_file.jsp?f_num1=2200"), file, 5000) == 1;
            } else {
                download.downloadFile(web_->root() + "_snd_src/_files/c.bin", dir_.path());
                if (!QTest::qWaitFor([&download] { return !download.isDownloading(); }, 10000)) return outcome;
                QFile file(dir_.filePath("c.bin"));
                // The problem is checked before the file: c.bin from an earlier row may still lie
                // in the shared folder with the right bytes, and would otherwise count as taken.
                outcome.taken = download.transferProblem() == DownloadFile::Problem::None && file.open(QIODevice::ReadOnly) &&
                                file.readAll() == QByteArray(3000, 'c');
                compressed = download.transferProblem() == DownloadFile::Problem::Unreadable;
            }
            outcome.toldCompressed = compressed;
        } else if (client == "picture provider") {
            PictureProvider provider(PictureLimits(), std::make_shared<PictureBudget>());
            // The address is percent-encoded whole, so that its slashes, question mark and equals
            // sign pass as one image id.
            const QString id = QString::fromUtf8(QUrl::toPercentEncoding(web_->page("category_file.jsp?f_num1=1")));
            std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(150, 100)));
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            finished.wait(10000);
            std::unique_ptr<QQuickTextureFactory> picture(response->textureFactory());
            outcome.taken = picture != nullptr;
            outcome.toldCompressed = response->errorString().contains("compressed (gzip)");
        } else if (client == "engine access") {
            PictureNetworkFactory factory;
            std::unique_ptr<QNetworkAccessManager> access(factory.create(nullptr));
            std::unique_ptr<QNetworkReply> reply(access->get(QNetworkRequest(QUrl(web_->page("category_file.jsp?f_num1=1")))));
            if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000)) return outcome;
            // This road hands on the bytes undecoded, so they are compared with a freshly made
            // picture; smallPng() must therefore give the same bytes at every call.
            outcome.taken = reply->error() == QNetworkReply::NoError && reply->readAll() == smallPng();
            outcome.toldCompressed = PlainNetworkAccess::refusal(reply.get()).contains("compressed (gzip)");
        } else if (client == "update check") {
            // Only a body comes back, with no reason, so toldCompressed stays false and the row in
            // clients() says it does not tell.
            outcome.taken = httpGetSync(web_->page("version.jsp?f_typ1=lumetto-windows"), 5000).contains("1.0.3");
        }
        return outcome;
    }

    // Stands outside the slots, so Qt Test does not run it as a test of its own; the two _data
    // functions call it.
    void clients() {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("tells");  // whether it can tell why it took nothing
        for (const char* client : {"page", "song file", "transfer", "picture provider", "engine access"})
            QTest::newRow(client) << QString(client) << true;
        QTest::newRow("update check") << QString("update check") << false;
    }

private slots:
    void initTestCase() {
        web_ = std::make_unique<WebTestService>(QJsonObject{
            {"version", QJsonArray{QJsonObject{{"f_typ1", "lumetto-windows"}, {"version", "1.0.3"}}}}});
        web_->addFile("files/midi_file/2200.mid", "MThd-2200");
        web_->addFile("files/category_file/1.png", smallPng());
        web_->addFile("snd/c.bin", QByteArray(3000, 'c'));
        QVERIFY(web_->start());
    }
    // Runs after every row: a leftover fault would spoil the next fetch, and leftover requests
    // would break the count of exactly one.
    void cleanup() {
        web_->service().clearFaults();
        web_->service().clearRequests();
    }

    void everyRequestAsksForTheBodyAsItIs_data() { clients(); }
    void everyRequestAsksForTheBodyAsItIs() {
        QFETCH(QString, client);
        const Outcome outcome = fetch(client);
        QVERIFY(outcome.taken);
        const QList<QJsonObject> requests = web_->service().requests();
        // A second request, such as a retry, fails here, and an empty list stops the test before
        // first() is called on it.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().value("acceptEncoding").toString(), QString("identity"));
    }

    // Sent compressed though it was not asked for, a reply is taken by no client, and those that
    // tell why name the compression.
    void aCompressedReplyIsRefused_data() { clients(); }
    void aCompressedReplyIsRefused() {
        QFETCH(QString, client);
        QFETCH(bool, tells);
        // The clients ask for different pages, so the fault is set for all of them.
        QVERIFY(web_->service().setFault("*", "gzip"));
        const Outcome outcome = fetch(client);
        QVERIFY(!outcome.taken);
        if (tells) QVERIFY(outcome.toldCompressed);
    }

    // A cover that inflates far past every limit is refused for its compression, on both roads
    // a page's picture takes, before any of it is inflated.
    void aCompressedPictureIsRefusedUninflated_data() {
        QTest::addColumn<QString>("client");
        QTest::newRow("picture provider") << "picture provider";
        QTest::newRow("engine access") << "engine access";
    }
    void aCompressedPictureIsRefusedUninflated() {
        QFETCH(QString, client);
        QVERIFY(web_->service().setFault("category_file.jsp", "gzippng:64"));
        const Outcome outcome = fetch(client);
        QVERIFY(!outcome.taken);
        // A refusal for size would also leave taken false; only the reason shows that the
        // compression was what stopped it.
        QVERIFY(outcome.toldCompressed);
    }
};

QTEST_MAIN(PlainRepliesTest)
#include "plain_replies_test.moc"
