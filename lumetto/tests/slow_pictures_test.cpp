// A legal picture that is slow to decode delays only itself: each decode's time is scaled to the
// picture's bytes and size, a decode that runs long steps aside for the pictures waiting, and
// covers show beside slow pictures through the provider.
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

#include "library/picture_budget.h"
#include "library/picture_decode.h"
#include "library/picture_decoders.h"
#include "library/picture_header.h"
#include "library/picture_provider.h"
#include "picture_makers.h"
#include "web_test_service.h"

namespace {

// The slow JPEG: 4096 x 4096, 34 scans, about 5 KB; its whole decode takes seconds.
QByteArray slowPicture() { return slowJpeg(4096, 4096, 34); }

PictureHeader headerOf(const QByteArray& bytes) { return readPictureHeader(bytes, true, PictureLimits()); }

}  // namespace

class SlowPicturesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebTestService> web_;

private slots:
    void initTestCase() {
        web_ = std::make_unique<WebTestService>();
        QImage cover(300, 200, QImage::Format_RGB32);
        cover.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        cover.save(&buffer, "PNG");
        web_->addFile("files/category_file/1.png", bytes);
        QVERIFY(web_->start());
        QCOMPARE(headerOf(slowPicture()).verdict, PictureHeader::Verdict::Accepted);
    }

    void decodeTime_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("most");
        QTest::addColumn<int>("ms");
        QTest::newRow("nothing") << qint64(0) << QSize() << 8000 << 250;
        QTest::newRow("a small cover") << qint64(20 << 10) << QSize(300, 400) << 8000 << 273;
        QTest::newRow("the slow picture") << qint64(5 << 10) << QSize(4096, 4096) << 8000 << 674;
        QTest::newRow("the largest picture") << qint64(8 << 20) << QSize(4096, 4096) << 8000 << 8000;
        QTest::newRow("a shorter stop") << qint64(5 << 10) << QSize(4096, 4096) << 100 << 100;
    }
    void decodeTime() {
        QFETCH(qint64, bytes);
        QFETCH(QSize, size);
        QFETCH(int, most);
        QFETCH(int, ms);
        QCOMPARE(decodeTimeMs(bytes, size, most), ms);
    }

    // The slow picture ends past the time its bytes and size give, long before the stop's own.
    void aSlowPictureEndsWithinItsTime() {
        const QByteArray bytes = slowPicture();
        const PictureHeader header = headerOf(bytes);
        QElapsedTimer clock;
        clock.start();
        QString problem;
        const QImage image = decodePicture(bytes, header, QSize(150, 198), DecodeStop(), &problem);
        const qint64 took = clock.elapsed();
        QVERIFY(image.isNull());
        QCOMPARE(problem, QStringLiteral("its decoding took longer than %1 ms")
                              .arg(decodeTimeMs(bytes.size(), header.size)));
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    }

    // Pictures of the largest size that are small on the wire, and a large one, decode well
    // within their time.
    void theLargestPicturesDecodeWithinTheirTime_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("grey png") << greyPng(4096, 4096);
        QTest::newRow("png of 16 bits a sample") << deepPng(4096, 4096);
        QTest::newRow("flat jpeg") << flatJpeg(4096, 4096);
    }
    void theLargestPicturesDecodeWithinTheirTime() {
        QFETCH(QByteArray, bytes);
        const PictureHeader header = headerOf(bytes);
        for (const QSize shown : {QSize(150, 198), QSize(1440, 900)}) {
            QString problem;
            const QImage image = decodePicture(bytes, header, shown, DecodeStop(), &problem);
            QVERIFY2(!image.isNull(), qPrintable(problem));
        }
    }

    // A decode that has run long is told so once, as its decoder asks whether to go on.
    void aLongDecodeIsToldSlowOnce() {
        int told = 0;
        DecodeStop stop;
        stop.slow = [&told] { ++told; };
        DecodeWatch watch(stop);
        QVERIFY(!watch.stopped());
        QCOMPARE(told, 0);
        QThread::msleep(DecodeStop::kSlowMs + 20);
        QVERIFY(!watch.stopped());
        QVERIFY(!watch.stopped());
        QCOMPARE(told, 1);
    }

    // A task that steps aside lets a waiting one start on another thread; past the most that
    // may be aside, a slow task keeps its thread and the next one waits for it.
    void aSlowTaskStepsAside() {
        std::atomic<bool> release{false};
        PictureDecoders decoders(1, 1);
        // Should the test fail, the slow tasks end before the decoders go.
        const std::unique_ptr<std::atomic<bool>, void (*)(std::atomic<bool>*)> releaseAtEnd(
            &release, [](std::atomic<bool>* flag) { *flag = true; });
        std::atomic<int> started{0};
        const auto slow = [&decoders, &release, &started] {
            ++started;
            decoders.stepAside();
            while (!release) QThread::msleep(1);
        };
        std::atomic<bool> quickRan{false};
        QVERIFY(decoders.start(slow));
        QVERIFY(decoders.start([&quickRan] { quickRan = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(quickRan, 5000);
        // One aside already: the next slow task holds the one thread.
        QVERIFY(decoders.start(slow));
        QTRY_COMPARE(started.load(), 2);
        std::atomic<bool> lateRan{false};
        QVERIFY(decoders.start([&lateRan] { lateRan = true; }));
        QTest::qWait(300);
        QVERIFY(!lateRan);
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(lateRan, 5000);
    }

    // Four slow pictures among the covers: two decode (each keeps every coefficient, and the
    // budget holds no more), and a normal cover asked once they have begun shows while they are
    // all still under way; each of them ends in its time, refused.
    void coversShowBesideSlowPictures() {
        QVERIFY(web_->service().setFault("category_file.jsp?f_num1=9", "slowjpeg:4096:4096:34"));
        auto budget = std::make_shared<PictureBudget>();
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget));
        const PictureHeader slowHeader = headerOf(slowPicture());
        const qint64 slowBytes = decodingBytes(slowHeader, shownPictureSize(slowHeader.size, QSize(150, 100)));
        QVERIFY(slowBytes > PictureBudget::kDefaultBytes / 3 && slowBytes <= PictureBudget::kDefaultBytes / 2);
        std::vector<std::unique_ptr<QObject>> slow;
        for (int i = 0; i < 4; ++i) slow.push_back(showPicture(engine, web_->page(QStringLiteral("category_file.jsp?f_num1=9&n=%1").arg(i))));
        QVERIFY(QTest::qWaitFor([&] { return budget->held() == 2 * slowBytes; }, 10000));
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QObject> cover = showPicture(engine, web_->page("category_file.jsp?f_num1=1"));
        QVERIFY(QTest::qWaitFor([&cover] { return cover->property("status").toInt() != 2; }, 20000));
        const qint64 shownAfter = clock.elapsed();
        QCOMPARE(cover->property("status").toInt(), 1);  // Image.Ready
        for (const auto& picture : slow) QCOMPARE(picture->property("status").toInt(), 2);  // Image.Loading
        qInfo() << "the cover showed after" << shownAfter << "ms";
        for (const auto& picture : slow)
            QVERIFY(QTest::qWaitFor([&picture] { return picture->property("status").toInt() != 2; }, 20000));
        for (const auto& picture : slow) QCOMPARE(picture->property("status").toInt(), 3);  // Image.Error
        web_->service().clearFaults();
    }

private:
    // An Image item of the provider's picture of `address` at 150 x 100, as soon as it is made.
    std::unique_ptr<QObject> showPicture(QQmlEngine& engine, const QString& address) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\n"
                          "Image { property string address; cache: false; sourceSize: Qt.size(150, 100);"
                          " source: \"image://picture/\" + encodeURIComponent(address) }",
                          QUrl());
        return std::unique_ptr<QObject>(component.createWithInitialProperties({{"address", address}}));
    }
};

QTEST_MAIN(SlowPicturesTest)
#include "slow_pictures_test.moc"
