// The QML engine's network access: pictures past the limit are aborted, whether their length is
// announced or they never end, and the page sees them as not loaded.
#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

#include "library/picture_network.h"
#include "web_test_service.h"

namespace {

constexpr qint64 kLimit = 64 * 1024;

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
    void cleanup() { web_->service().clearFaults(); }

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
        PictureNetworkFactory factory(kLimit);
        std::unique_ptr<QNetworkAccessManager> access(factory.create(nullptr));
        QNetworkReply* reply = access->get(QNetworkRequest(QUrl(web_->page("version.jsp"))));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(int(reply->error()), error);
        if (error == QNetworkReply::NoError) QVERIFY(reply->readAll().contains("1.0.3"));
        reply->deleteLater();
    }

    // A picture within the limit shows; a larger one ends as an error, as a missing one does.
    void anImageItemSeesALargePictureAsNotLoaded_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        QTest::newRow("small") << "4" << 1;  // Image.Ready
        QTest::newRow("large") << "5" << 3;  // Image.Error
    }
    void anImageItemSeesALargePictureAsNotLoaded() {
        QFETCH(QString, number);
        QFETCH(int, status);
        PictureNetworkFactory factory(kLimit);
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nImage { property url address; source: address }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image != nullptr, qPrintable(component.errorString()));
        image->setProperty("address", QUrl(web_->page("category_file.jsp?f_num1=" + number)));
        QVERIFY(QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, 10000));  // Loading
        QCOMPARE(image->property("status").toInt(), status);
    }
};

QTEST_MAIN(PictureNetworkTest)
#include "picture_network_test.moc"
