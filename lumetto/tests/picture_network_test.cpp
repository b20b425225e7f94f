// The QML engine's network access: pictures past the limit are aborted, whether their length is
// announced or they never end, and so are pictures whose header says they decode too large,
// however late it comes, or that come in an icon file or are drawings; the page sees them as not loaded.
// On both roads of a page's picture, a refused reply stops at its limit, redirected or not,
// however long the thread that reads it is held up. The provider follows at most twenty
// redirects, on the web only and never from https down to http; the engine's access leaves
// redirects to the engine, which follows them itself.
#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "library/picture_budget.h"
#include "library/picture_network.h"
#include "library/picture_provider.h"
#include "library/redirect_rule.h"
#include "web_test_service.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

constexpr qint64 kLimit = 64 * 1024;
// MB past the limit a refused reply may have taken when it stops: its read buffer and what the
// sockets' buffers hold (up to 10 MB seen), where one read on unbounded takes 80 MB or more.
constexpr qint64 kMargin = 16;

QByteArray pngBytes(int side, bool noise) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noise) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) image.setPixel(x, y, QRandomGenerator::global()->generate());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class PictureNetworkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebTestService> web_;

private slots:
    void initTestCase() {
        web_ = std::make_unique<WebTestService>(QJsonObject{
            {"version", QJsonArray{QJsonObject{{"f_typ1", "lumetto-windows"}, {"version", "1.0.3"}}}}});
        web_->addFile("files/category_file/4.png", pngBytes(40, false));
        const QByteArray large = pngBytes(300, true);
        QVERIFY(large.size() > kLimit);
        web_->addFile("files/category_file/5.png", large);
        QVERIFY(web_->start());
    }
    void cleanup() {
        web_->service().clearFaults();
        web_->service().clearRequests();
        web_->service().setRequestLog(nullptr);
    }

    void repliesPastTheLimitAreAborted_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("within the limit") << "" << int(QNetworkReply::NoError);
        QTest::newRow("announced longer") << "pad:100000" << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("longer, unannounced") << "pad:100000+nolength" << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("endless") << "endless" << int(QNetworkReply::OperationCanceledError);
    }
    void repliesPastTheLimitAreAborted() {
        QFETCH(QString, fault);
        QFETCH(int, error);
        if (!fault.isEmpty()) web_->service().setFault("version.jsp", fault);
        PictureNetworkFactory factory(PictureLimits{kLimit});
        std::unique_ptr<QNetworkAccessManager> access(factory.create(nullptr));
        QNetworkReply* reply = access->get(QNetworkRequest(QUrl(web_->page("version.jsp"))));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kCeilingMs));
        QCOMPARE(int(reply->error()), error);
        if (error == QNetworkReply::NoError) QVERIFY(reply->readAll().contains("1.0.3"));
        reply->deleteLater();
    }

    // A picture within the limits shows. One larger on the wire ends as an error, as a missing
    // one does, and so does one small on the wire whose header says it decodes too large: it is
    // refused before it is decoded, and the page keeps its default picture.
    void anImageItemSeesAPictureTooLargeAsNotLoaded_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("number");  // one per row: the engine keeps pictures by address
        QTest::addColumn<int>("status");
        QTest::newRow("small") << "" << "4" << 1;  // Image.Ready
        QTest::newRow("large on the wire") << "" << "5" << 3;  // Image.Error
        QTest::newRow("decodes within the limit") << "picture:300:200" << "6" << 1;
        QTest::newRow("decodes to too many pixels") << "picture:5000:5000" << "7" << 3;
        QTest::newRow("decodes too long a side") << "picture:20000:4" << "8" << 3;
    }
    void anImageItemSeesAPictureTooLargeAsNotLoaded() {
        QFETCH(QString, fault);
        QFETCH(QString, number);
        QFETCH(int, status);
        if (!fault.isEmpty()) web_->service().setFault("category_file.jsp", fault);
        PictureNetworkFactory factory(PictureLimits{kLimit});
        QCOMPARE(imageOf(factory, web_->page("category_file.jsp?f_num1=" + number)).status, status);
    }

    // Within the byte limit, a picture whose header comes late is read at every chunk until it
    // tells the size, and an icon file, whose header lists no true size, is refused, as is a drawing.
    void lateOrContainedPicturesAreRefused_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("number");
        QTest::newRow("jpeg whose size comes after padding") << "latejpeg:5000:5000:3000000" << "20";
        QTest::newRow("icon file holding a large png") << "ico:5000:5000" << "21";
        QTest::newRow("gif of a large screen around a small frame") << "screengif:16000:16000" << "24";
        QTest::newRow("jpeg behind a hop") << "hopjpeg:16000:16000" << "25";
        // A drawing is no picture, whatever type it is served as.
        QTest::newRow("drawing") << "shapesvg:2000" << "22";
        QTest::newRow("drawing served as a png") << "svgpng:2000" << "23";
    }
    void lateOrContainedPicturesAreRefused() {
        QFETCH(QString, fault);
        QFETCH(QString, number);
        QVERIFY(web_->service().setFault("category_file.jsp", fault));
        PictureNetworkFactory factory;
        QCOMPARE(imageOf(factory, web_->page("category_file.jsp?f_num1=" + number)).status, 3);  // Image.Error
    }

    // A refused picture, served at once or behind three redirects (one of them relative): an
    // endless body (refused at the byte limit), a compressed one (refused by its header) and a
    // slow one (refused by its first bytes). The thread that reads the reply is held up a while as
    // soon as its body flows, as a busy page's would be: the network reads on no further than the
    // limit and a read buffer, and stops.
    void aRefusedReplyStopsAtItsLimit_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("redirected");
        for (const char* road : {"provider", "engine"})
            for (const char* body : {"endlesspng", "gzippng:64", "drip:5"})
                for (const bool redirected : {false, true})
                    // The engine's road takes text as it comes (a page's, say): a slow text is not refused.
                    if (QByteArray(road) != "engine" || QByteArray(body) != "drip:5")
                        QTest::addRow("%s, %s%s", road, body, redirected ? ", redirected" : "") << road << body << redirected;
    }
    void aRefusedReplyStopsAtItsLimit() {
        QFETCH(QString, road);
        QFETCH(QString, body);
        QFETCH(bool, redirected);
        static int serial = 100;
        const QString number = QString::number(++serial);
        const QString target = web_->page("intro_file.jsp?f_num1=" + number);
        QVERIFY(web_->service().setFault("intro_file.jsp", body));
        QString address = target;
        if (redirected) {
            address = web_->page("hop.jsp?f_num1=" + number);
            QVERIFY(web_->service().setFault("hop.jsp", "redirect:" + web_->page("again.jsp?f_num1=" + number)));
            QVERIFY(web_->service().setFault("again.jsp", "redirect:last.jsp?f_num1=" + number));
            QVERIFY(web_->service().setFault("last.jsp", "redirect:" + target));
        }
        // The service answers the picture's request only once this thread has stopped taking
        // replies, which it then does for a while.
        const auto gate = std::make_shared<Gate>();
        web_->service().setRequestLog([gate, raw = rawOf(target)](const QJsonObject& entry) {
            if (entry.value("raw").toString() != raw) return;
            gate->arrived.release();
            gate->holding.tryAcquire(1, 10000);
        });
        const qint64 before = web_->service().bytesSent();
        const auto sent = [this, before] { return web_->service().bytesSent() - before; };
        std::unique_ptr<QQuickImageResponse> response;
        std::unique_ptr<QSignalSpy> finished;
        std::unique_ptr<QNetworkAccessManager> access;
        std::unique_ptr<QNetworkReply> reply;
        PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>());
        PictureNetworkFactory factory(PictureLimits{kLimit});
        // Hop by hop, as the engine follows redirects.
        std::function<void(const QUrl&)> get = [&](const QUrl& url) {
            reply.reset(access->get(QNetworkRequest(url)));
            QNetworkReply* hop = reply.get();
            connect(hop, &QNetworkReply::finished, hop, [&get, hop] {
                const QVariant location = hop->attribute(QNetworkRequest::RedirectionTargetAttribute);
                if (location.isValid()) QTimer::singleShot(0, hop, [&get, next = hop->url().resolved(location.toUrl())] { get(next); });
            });
        };
        if (road == "provider") {
            response.reset(provider.requestImageResponse(QString::fromUtf8(QUrl::toPercentEncoding(address)), QSize(150, 100)));
            finished = std::make_unique<QSignalSpy>(response.get(), &QQuickImageResponse::finished);
        } else {
            access.reset(factory.create(nullptr));
            get(QUrl(address));
        }
        QVERIFY(QTest::qWaitFor([&gate] { return gate->arrived.available() > 0; }, kCeilingMs));
        gate->holding.release();
        QThread::msleep(1000);
        if (response != nullptr) {
            QVERIFY(finished->count() > 0 || finished->wait(kCeilingMs));
            std::unique_ptr<QQuickTextureFactory> picture(response->textureFactory());
            QVERIFY(picture == nullptr);
            QVERIFY(!response->errorString().isEmpty());
        } else {
            QVERIFY(QTest::qWaitFor([&reply] { return reply->isFinished(); }, kCeilingMs));
            QVERIFY(reply->error() != QNetworkReply::NoError);
        }
        // The sending stops: no byte more over half a second, however long the refusal takes to
        // reach the connection.
        qint64 ended = -1;
        QVERIFY(QTest::qWaitFor([&] {
            const qint64 now = sent();
            if (now == ended) return true;
            ended = now;
            QTest::qWait(500);
            return false;
        }, kCeilingMs));
        qInfo("%s: %lld bytes sent", QTest::currentDataTag(), ended);
        QVERIFY2(ended < kLimit + (kMargin << 20), qPrintable(QString::number(ended)));
    }

    // The provider follows up to twenty redirects to a picture; one more, or one from https down
    // to http or off the web, fails the picture.
    void theProviderFollowsRedirectsWithinTheirLimit_data() {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("shows");
        QTest::newRow("twenty") << 20 << true;
        QTest::newRow("twenty-one") << 21 << false;
    }
    void theProviderFollowsRedirectsWithinTheirLimit() {
        QFETCH(int, hops);
        QFETCH(bool, shows);
        QVERIFY(web_->service().setFault("end.jsp", "picture:30:20"));
        for (int hop = 1; hop <= hops; ++hop) {
            const QString next = hop == hops ? QStringLiteral("end.jsp") : QStringLiteral("hop.jsp?f_num1=%1").arg(hop + 1);
            QVERIFY(web_->service().setFault(QStringLiteral("hop.jsp?f_num1=%1").arg(hop), "redirect:" + next));
        }
        PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>());
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(
            QString::fromUtf8(QUrl::toPercentEncoding(web_->page("hop.jsp?f_num1=1"))), QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        QVERIFY(finished.wait(kCeilingMs));
        std::unique_ptr<QQuickTextureFactory> picture(response->textureFactory());
        QCOMPARE(picture != nullptr, shows);
        if (shows) QCOMPARE(picture->textureSize(), QSize(30, 20));
        else QVERIFY2(response->errorString().contains("redirects"), qPrintable(response->errorString()));
        QCOMPARE(requested(web_->page("end.jsp")), shows);
    }

    // A redirect to a file of this machine is not read.
    void theProviderFollowsNoRedirectOffTheWeb() {
        QVERIFY(web_->service().setFault("hop.jsp", "redirect:file:///etc/hostname"));
        PictureProvider provider(PictureLimits{kLimit}, std::make_shared<PictureBudget>());
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(QString::fromUtf8(QUrl::toPercentEncoding(web_->page("hop.jsp"))), QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        QVERIFY(finished.wait(kCeilingMs));
        QVERIFY2(response->errorString().contains("not followed"), qPrintable(response->errorString()));
    }

    // Where a redirect may lead, and why it is refused: a relative address from the reply's own,
    // up to https but never down to http, on the web only, twenty in a row.
    void redirectTargets_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("followed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("refusal");
        const int none = int(RedirectStep::Refusal::None);
        const int downToHttp = int(RedirectStep::Refusal::DownToHttp);
        const int notWeb = int(RedirectStep::Refusal::NotWeb);
        const int tooMany = int(RedirectStep::Refusal::TooMany);
        QTest::newRow("absolute") << "http://a.test/p/q.png" << "http://b.test/r.png" << 0 << "http://b.test/r.png" << none;
        QTest::newRow("relative") << "http://a.test/p/q.png" << "r.png" << 0 << "http://a.test/p/r.png" << none;
        QTest::newRow("from the root") << "https://a.test/p/q.png" << "/r.png" << 0 << "https://a.test/r.png" << none;
        QTest::newRow("http to http") << "http://a.test/q.png" << "http://b.test/q.png" << 0 << "http://b.test/q.png" << none;
        QTest::newRow("https to https") << "https://a.test/q.png" << "https://b.test/q.png" << 0 << "https://b.test/q.png" << none;
        QTest::newRow("up to https") << "http://a.test/q.png" << "https://a.test/q.png" << 0 << "https://a.test/q.png" << none;
        QTest::newRow("down to http") << "https://a.test/q.png" << "http://a.test/q.png" << 0 << "" << downToHttp;
        QTest::newRow("down, in capitals") << "HTTPS://a.test/q.png" << "HTTP://a.test/q.png" << 0 << "" << downToHttp;
        QTest::newRow("a file") << "http://a.test/q.png" << "file:///etc/passwd" << 0 << "" << notWeb;
        QTest::newRow("a file from https") << "https://a.test/q.png" << "file:///etc/passwd" << 0 << "" << notWeb;
        QTest::newRow("resources") << "http://a.test/q.png" << "qrc:/q.png" << 0 << "" << notWeb;
        QTest::newRow("other scheme") << "http://a.test/q.png" << "ftp://a.test/q.png" << 0 << "" << notWeb;
        QTest::newRow("the twentieth") << "http://a.test/q.png" << "r.png" << kMaxRedirects - 1 << "http://a.test/r.png" << none;
        QTest::newRow("the twenty-first") << "http://a.test/q.png" << "r.png" << kMaxRedirects << "" << tooMany;
    }
    void redirectTargets() {
        QFETCH(QString, from);
        QFETCH(QString, location);
        QFETCH(int, followed);
        QFETCH(QString, target);
        QFETCH(int, refusal);
        const RedirectStep step = nextRedirect(QUrl(from), QUrl(location), followed);
        QCOMPARE(step.next.toString(), target);
        QCOMPARE(int(step.refusal), refusal);
        if (followed == 0) QCOMPARE(redirectTarget(QUrl(from), QUrl(location)).toString(), target);
    }

    // The engine's access leaves every redirect to the engine, even one a request asks it to follow.
    void theEnginesAccessFollowsNoRedirect() {
        QVERIFY(web_->service().setFault("hop.jsp", "redirect:end.jsp"));
        QVERIFY(web_->service().setFault("end.jsp", "picture:30:20"));
        PictureNetworkFactory factory(PictureLimits{kLimit});
        std::unique_ptr<QNetworkAccessManager> access(factory.create(nullptr));
        QNetworkRequest request{QUrl(web_->page("hop.jsp"))};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(access->get(request));
        QVERIFY(QTest::qWaitFor([&reply] { return reply->isFinished(); }, kCeilingMs));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QCOMPARE(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl(), QUrl("end.jsp"));
        QVERIFY(!requested(web_->page("end.jsp")));
    }

    // The engine follows no redirect that the rule refuses: a web picture does not lead it to a
    // picture of this machine.
    void anImageItemFollowsNoRedirectOffTheWeb() {
        QTemporaryDir dir;
        const QString local = dir.filePath("local.png");
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngBytes(40, false)) > 0);
        file.close();
        QVERIFY(web_->service().setFault("hop.jsp", "redirect:" + QUrl::fromLocalFile(local).toString()));
        PictureNetworkFactory factory(PictureLimits{kLimit});
        QCOMPARE(imageOf(factory, web_->page("hop.jsp?f_num1=31")).status, 3);  // Image.Error
    }

    // The engine follows redirects itself: a picture behind three of them shows.
    void anImageItemShowsAPictureBehindRedirects() {
        QVERIFY(web_->service().setFault("hop.jsp", "redirect:again.jsp"));
        QVERIFY(web_->service().setFault("again.jsp", "redirect:" + web_->page("last.jsp")));
        QVERIFY(web_->service().setFault("last.jsp", "redirect:end.jsp"));
        QVERIFY(web_->service().setFault("end.jsp", "picture:30:20"));
        PictureNetworkFactory factory(PictureLimits{kLimit});
        const Shown shown = imageOf(factory, web_->page("hop.jsp?f_num1=30"));
        QCOMPARE(shown.status, 1);  // Image.Ready
        QCOMPARE(shown.size, QSize(30, 20));
    }

private:
    // What a QML Image shows of an address through the factory's access: its status once it
    // stops loading (-1 when no item could be made, 2 when it never stops) and its picture's size.
    struct Shown {
        int status = -1;
        QSize size;
    };
    static Shown imageOf(PictureNetworkFactory& factory, const QString& address) {
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nImage { property url address; source: address }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        if (!image) {
            qWarning() << component.errorString();
            return {};
        }
        image->setProperty("address", QUrl(address));
        if (!QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, kCeilingMs)) return {2, {}};  // Loading
        return {image->property("status").toInt(), image->property("sourceSize").toSize()};
    }

    // Two threads' turns: the service's at a request, this one's in answer.
    struct Gate {
        QSemaphore arrived;
        QSemaphore holding;
    };

    // A page's path and query as its request names it.
    static QString rawOf(const QString& page) {
        const QUrl url(page);
        return url.path() + (url.hasQuery() ? "?" + url.query() : QString());
    }

    // Whether the service was asked for `page`.
    bool requested(const QString& page) const {
        const QString raw = rawOf(page);
        const QList<QJsonObject> requests = web_->service().requests();
        return std::any_of(requests.begin(), requests.end(), [&raw](const QJsonObject& r) { return r.value("raw").toString() == raw; });
    }
};

QTEST_MAIN(PictureNetworkTest)
#include "picture_network_test.moc"
