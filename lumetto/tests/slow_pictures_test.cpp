// A legal picture that is slow to decode delays only itself: each decode has the processor time
// of its own thread, scaled to the work its size asks for (not its bytes), a decode that runs
// long steps aside for the pictures waiting, and covers show beside slow pictures through the
// provider.
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "library/picture_budget.h"
#include "library/picture_decode.h"
#include "library/picture_decoders.h"
#include "library/picture_header.h"
#include "library/picture_provider.h"
#include "picture_makers.h"
#include "web_test_service.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// The slow JPEG: 4096 x 4096, 34 scans, about 5 KB; its whole decode takes over a second of
// processor time.
QByteArray slowPicture() { return slowJpeg(4096, 4096, 34); }

PictureHeader headerOf(const QByteArray& bytes) { return readPictureHeader(bytes, true, PictureLimits()); }

// The PNG stored interlaced (its header says so; its data is left as it is).
QByteArray interlaced(const QByteArray& png) {
    constexpr int kHeaderEnd = 8 + 8 + 13 + 4;
    QByteArray header = png.mid(16, 13);
    header[12] = 1;  // Adam7
    return png.left(8) + pngChunk("IHDR", header) + png.mid(kHeaderEnd);
}

// The PNG with `megabytes` side chunks of a megabyte each, which its decoder passes over unread.
QByteArray withSideChunks(const QByteArray& png, int megabytes) {
    return withChunks(png, pngChunk("prVt", QByteArray(1000000, 'p')).repeated(megabytes));
}

// A 4096 x 4096 photo-like JPEG (a soft gradient), progressive as the web's are.
QByteArray progressiveJpeg() {
    QImage picture(4096, 4096, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 4096, 4096);
    gradient.setColorAt(0, QColor(200, 120, 40));
    gradient.setColorAt(1, QColor(30, 90, 180));
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(true);
    writer.write(picture);
    return bytes;
}

// Spends `ms` of the calling thread's processor time.
void spend(qint64 ms) {
    const qint64 start = threadCpuMs();
    volatile quint64 sum = 0;
    while (threadCpuMs() - start < ms) sum = sum + 1;
}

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

    // The time is the work the size asks for: a pass over every pixel, two for a progressive
    // JPEG or an interlaced PNG.
    void decodeTime_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("most");
        QTest::addColumn<int>("ms");
        QTest::newRow("nothing") << QSize() << 1 << 8000 << 250;
        QTest::newRow("a small cover") << QSize(300, 400) << 1 << 8000 << 262;
        QTest::newRow("the largest picture") << QSize(4096, 4096) << 1 << 8000 << 1927;
        QTest::newRow("the largest picture in two passes") << QSize(4096, 4096) << 2 << 8000 << 3605;
        QTest::newRow("a shorter stop") << QSize(4096, 4096) << 2 << 100 << 100;
    }
    void decodeTime() {
        QFETCH(QSize, size);
        QFETCH(int, passes);
        QFETCH(int, most);
        QFETCH(int, ms);
        QCOMPARE(decodeTimeMs(size, passes, most), ms);
    }

    // The header tells how many times the decoder goes over the pixels.
    void passesAreReadFromTheHeader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("passes");
        QTest::newRow("png") << greyPng(64, 64) << 1;
        QTest::newRow("interlaced png") << interlaced(greyPng(64, 64)) << 2;
        QTest::newRow("baseline jpeg") << flatJpeg(64, 64) << 1;
        QTest::newRow("progressive jpeg") << slowJpeg(64, 64, 4) << 2;
    }
    void passesAreReadFromTheHeader() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, passes);
        const PictureHeader header = headerOf(bytes);
        QCOMPARE(header.verdict, PictureHeader::Verdict::Accepted);
        QCOMPARE(header.passes, passes);
    }

    // A picture whose decoder works far longer than its size tells (its data inflates to
    // gigabytes past its rows) is refused once it has used the time of its size and passes,
    // whatever its bytes: side chunks that make it megabytes longer buy it nothing.
    void aHostilePictureEndsAtItsTime_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("ms");
        const QByteArray hostile = inflatingPng(1024, 1024, qint64(2000) << 20);
        QTest::newRow("png") << hostile << 354;
        QTest::newRow("png with 6 MB of side chunks") << withSideChunks(hostile, 6) << 354;
        QTest::newRow("interlaced png") << interlaced(hostile) << 459;
        QTest::newRow("largest png, 8 MB") << inflatingPng(4096, 4096, qint64(7800) << 20) << 1927;
    }
    void aHostilePictureEndsAtItsTime() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, ms);
        const PictureHeader header = headerOf(bytes);
        QCOMPARE(header.verdict, PictureHeader::Verdict::Accepted);
        const qint64 start = threadCpuMs();
        QString problem;
        const QImage image = decodePicture(bytes, header, QSize(150, 198), DecodeStop(), &problem);
        const qint64 used = threadCpuMs() - start;
        QVERIFY(image.isNull());
        QCOMPARE(problem, QStringLiteral("its decoding took longer than %1 ms").arg(ms));
        QVERIFY2(used < 2 * ms, qPrintable(QString::number(used)));
    }

    // The time is the decoding thread's own: waiting, or other threads busy beside it, use none
    // of it; working does.
    void theTimeIsTheThreadsOwn() {
        DecodeStop stop;
        stop.ms = 100;
        DecodeWatch watch(stop);
        QThread::msleep(300);
        std::thread busy([] { spend(300); });
        busy.join();
        QVERIFY(!watch.stopped());
        spend(150);
        QVERIFY(watch.stopped());
        QCOMPARE(watch.reason(), QStringLiteral("its decoding took longer than 100 ms"));
    }

    // Legal pictures of the largest size, small on the wire or large, decode well within their
    // time, however busy the machine.
    void theLargestPicturesDecodeWithinTheirTime_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("grey png") << greyPng(4096, 4096);
        QTest::newRow("png of 16 bits a sample") << deepPng(4096, 4096);
        QTest::newRow("flat jpeg") << flatJpeg(4096, 4096);
        QTest::newRow("progressive jpeg") << progressiveJpeg();
    }
    void theLargestPicturesDecodeWithinTheirTime() {
        QFETCH(QByteArray, bytes);
        const PictureHeader header = headerOf(bytes);
        QCOMPARE(header.size, QSize(4096, 4096));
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
        QTRY_VERIFY_WITH_TIMEOUT(quickRan, kCeilingMs);
        // One aside already: the next slow task holds the one thread.
        QVERIFY(decoders.start(slow));
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 2, kCeilingMs);
        std::atomic<bool> lateRan{false};
        QVERIFY(decoders.start([&lateRan] { lateRan = true; }));
        QTest::qWait(300);
        QVERIFY(!lateRan);
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(lateRan, kCeilingMs);
    }

    // A stop takes no more tasks and returns with a task still under way, which ends on its own;
    // a close waits for it.
    void aStopLeavesATaskUnderWayAndACloseWaitsForIt() {
        std::atomic<bool> release{false};
        std::atomic<bool> started{false};
        std::atomic<bool> ended{false};
        PictureDecoders decoders(1);
        QVERIFY(decoders.start([&] {
            started = true;
            while (!release) QThread::msleep(1);
            ended = true;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(started, kCeilingMs);
        // Lets the task go at the stop's return, or later if the stop waits for it.
        std::atomic<bool> stopped{false};
        std::thread releaser([&] {
            QElapsedTimer waited;
            waited.start();
            while (!stopped && waited.elapsed() < kCeilingMs) QThread::msleep(1);
            release = true;
        });
        decoders.stop();
        const bool endedAtStop = ended;
        stopped = true;
        releaser.join();
        QVERIFY(!endedAtStop);
        QVERIFY(decoders.closed());
        QVERIFY(!decoders.start([] {}));
        decoders.close();
        QVERIFY(ended);
    }

    // With the real cap, four slow tasks step aside on one thread; the fifth keeps it, and a
    // task started after it waits until one ends.
    void atMostFourTasksStepAside() {
        std::atomic<bool> release{false};
        std::mutex mutex;
        std::vector<bool> aside;
        std::atomic<bool> lateRan{false};
        PictureDecoders decoders(1);
        const std::unique_ptr<std::atomic<bool>, void (*)(std::atomic<bool>*)> releaseAtEnd(
            &release, [](std::atomic<bool>* flag) { *flag = true; });
        const auto slow = [&decoders, &release, &mutex, &aside] {
            const bool stepped = decoders.stepAside();
            {
                std::lock_guard<std::mutex> lock(mutex);
                aside.push_back(stepped);
            }
            while (!release) QThread::msleep(1);
        };
        for (int i = 0; i < 5; ++i) QVERIFY(decoders.start(slow));
        const auto count = [&mutex, &aside] {
            std::lock_guard<std::mutex> lock(mutex);
            return int(aside.size());
        };
        QTRY_COMPARE_WITH_TIMEOUT(count(), 5, kCeilingMs);
        {
            std::lock_guard<std::mutex> lock(mutex);
            QCOMPARE(aside, std::vector<bool>({true, true, true, true, false}));
        }
        QVERIFY(decoders.start([&lateRan] { lateRan = true; }));
        QTest::qWait(200);
        QVERIFY(!lateRan);
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(lateRan, kCeilingMs);
    }

    // Four slow pictures among the covers: two decode (each keeps every coefficient, and the
    // budget holds no more), and a normal cover asked once they have begun shows while they are
    // all still under way; each of them ends in its time, refused (the provider's decodes have
    // half a second, and each of them needs more than a second).
    void coversShowBesideSlowPictures() {
        QVERIFY(web_->service().setFault("category_file.jsp?f_num1=9", "slowjpeg:4096:4096:34"));
        auto budget = std::make_shared<PictureBudget>();
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget, 500));
        const PictureHeader slowHeader = headerOf(slowPicture());
        const qint64 slowBytes = decodingBytes(slowHeader, shownPictureSize(slowHeader.size, QSize(150, 100)));
        QVERIFY(slowBytes > PictureBudget::kDefaultBytes / 3 && slowBytes <= PictureBudget::kDefaultBytes / 2);
        std::vector<std::unique_ptr<QObject>> slow;
        for (int i = 0; i < 4; ++i) slow.push_back(showPicture(engine, web_->page(QStringLiteral("category_file.jsp?f_num1=9&n=%1").arg(i))));
        QVERIFY(QTest::qWaitFor([&] { return budget->held() == 2 * slowBytes; }, kCeilingMs));
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QObject> cover = showPicture(engine, web_->page("category_file.jsp?f_num1=1"));
        QVERIFY(QTest::qWaitFor([&cover] { return cover->property("status").toInt() != 2; }, kCeilingMs));
        const qint64 shownAfter = clock.elapsed();
        QCOMPARE(cover->property("status").toInt(), 1);  // Image.Ready
        for (const auto& picture : slow) QCOMPARE(picture->property("status").toInt(), 2);  // Image.Loading
        qInfo() << "the cover showed after" << shownAfter << "ms";
        for (const auto& picture : slow)
            QVERIFY(QTest::qWaitFor([&picture] { return picture->property("status").toInt() != 2; }, kCeilingMs));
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
