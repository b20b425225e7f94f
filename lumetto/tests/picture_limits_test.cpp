// The pages' pictures are known by their own header before they are decoded: generated pictures
// (a PNG inside an ICO, a JPEG whose size comes after comment segments, an SVG whose size comes
// after a long comment) are read as they arrive, whole and through the picture provider, which
// decodes at the size shown and holds all pictures to one budget.
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

#include "library/picture_arrival.h"
#include "library/picture_budget.h"
#include "library/picture_header.h"
#include "library/picture_provider.h"
#include "web_test_service.h"

using Verdict = PictureHeader::Verdict;
Q_DECLARE_METATYPE(Verdict)

namespace {

QByteArray saved(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A white picture: one bit a pixel, so a large one is cheap to make.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_Mono);
    image.fill(1);
    return saved(image, "PNG");
}

QByteArray jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(200);
    return saved(image, "JPEG");
}

// A GIF whose screen and one image are width x height; its data is of one pixel (Qt writes no GIF).
QByteArray gif(int width, int height) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("GIF89a", 6);
    out << quint16(width) << quint16(height) << quint8(0x80) << quint8(0) << quint8(0);
    out << quint8(255) << quint8(255) << quint8(255) << quint8(0) << quint8(0) << quint8(0);
    out << quint8(0x2c) << quint16(0) << quint16(0) << quint16(width) << quint16(height) << quint8(0);
    out << quint8(2) << quint8(2) << quint8(0x44) << quint8(0x01) << quint8(0) << quint8(0x3b);
    return bytes;
}

// An icon file of one entry, listed as 256 x 256, holding `entry`.
QByteArray ico(const QByteArray& entry) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1);
    out << quint8(0) << quint8(0) << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(entry.size())
        << quint32(22);
    return bytes + entry;
}

// The JPEG with `bytes` of comment segments (COM) between its start and its frame header.
QByteArray padded(const QByteArray& jpeg, int bytes) {
    QByteArray padding;
    for (int left = bytes; left > 0; left -= 65533) {
        const int part = std::min(left, 65533);
        padding += QByteArray("\xff\xfe", 2) + char((part + 2) >> 8) + char((part + 2) & 0xff) + QByteArray(part, 'c');
    }
    return jpeg.left(2) + padding + jpeg.mid(2);
}

// An SVG of width x height with a comment of `comment` bytes before or after its root element.
QByteArray svg(int width, int height, int comment, bool before) {
    const QByteArray note = "<!--" + QByteArray(comment, 'c') + "-->\n";
    const QByteArray root = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) +
                            "\" height=\"" + QByteArray::number(height) +
                            "\"><rect width=\"100%\" height=\"100%\" fill=\"#336699\"/></svg>\n";
    return "<?xml version=\"1.0\"?>\n" + (before ? note + root : root + note);
}

// Where the header a JPEG reader needs ends: after the segment that starts the scan.
int jpegHeaderEnd(const QByteArray& jpeg) {
    const int scan = jpeg.indexOf("\xff\xda");
    return scan + 2 + (uchar(jpeg[scan + 2]) << 8 | uchar(jpeg[scan + 3]));
}

}  // namespace

class PictureLimitsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebTestService> web_;

private slots:
    void initTestCase() {
        web_ = std::make_unique<WebTestService>();
        web_->addFile("files/category_file/1.png", png(300, 200));
        web_->addFile("files/category_file/2.jpg", jpeg(400, 400));
        QVERIFY(web_->start());
    }
    void cleanup() { web_->service().clearFaults(); }

    void theHeaderTellsTheSizeBeforeDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QSize>("size");
        const QByteArray smallPng = png(40, 30);
        QTest::newRow("png") << smallPng << true << Verdict::Accepted << QSize(40, 30);
        QTest::newRow("png, too many pixels") << png(5000, 5000) << true << Verdict::Refused << QSize(5000, 5000);
        QTest::newRow("png, cut before its size") << smallPng.left(12) << false << Verdict::Incomplete << QSize();
        QTest::newRow("png, cut for good") << smallPng.left(12) << true << Verdict::Refused << QSize();
        QTest::newRow("ico holding a large png") << ico(png(5000, 5000)) << true << Verdict::Refused << QSize();
        QTest::newRow("ico holding a small png") << ico(smallPng) << true << Verdict::Refused << QSize();
        QTest::newRow("jpeg, padded before its size") << padded(jpeg(60, 50), 300000) << true << Verdict::Accepted
                                                      << QSize(60, 50);
        QTest::newRow("jpeg, padded, too large") << padded(jpeg(5000, 4000), 300000) << true << Verdict::Refused
                                                 << QSize(5000, 4000);
        QTest::newRow("jpeg, cut in its padding") << padded(jpeg(60, 50), 300000).left(200000) << false
                                                  << Verdict::Incomplete << QSize();
        QTest::newRow("svg") << svg(64, 32, 10, true) << true << Verdict::Accepted << QSize(64, 32);
        QTest::newRow("svg, large after a comment") << svg(8000, 8000, 300000, true) << true << Verdict::Refused
                                                    << QSize(8000, 8000);
        QTest::newRow("svg, large before a comment") << svg(8000, 8000, 300000, false) << true << Verdict::Refused
                                                     << QSize(8000, 8000);
        QTest::newRow("svg, cut in its comment") << svg(8000, 8000, 300000, false).left(200000) << false
                                                 << Verdict::Incomplete << QSize();
        QTest::newRow("gif") << gif(20, 10) << true << Verdict::Accepted
                             << QSize(20, 10);
        QTest::newRow("bmp") << saved(QImage(20, 10, QImage::Format_RGB32), "BMP") << true << Verdict::Accepted
                             << QSize(20, 10);
        QTest::newRow("no picture") << QByteArray(200, 'x') << true << Verdict::Refused << QSize();
        QTest::newRow("longer than the limit") << png(40, 30) + QByteArray(8 << 20, 0) << true << Verdict::Refused
                                               << QSize();
    }
    void theHeaderTellsTheSizeBeforeDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        QFETCH(Verdict, verdict);
        QFETCH(QSize, size);
        const PictureHeader header = readPictureHeader(bytes, whole, PictureLimits());
        QCOMPARE(header.verdict, verdict);
        if (size.isValid()) QCOMPARE(header.size, size);
        QCOMPARE(header.problem.isEmpty(), verdict != Verdict::Refused);
        if (verdict == Verdict::Accepted) QCOMPARE(header.decodedBytes, qint64(size.width()) * size.height() * 4);
    }

    // The icon's own header lists a size within the limit, whatever its entry decodes to.
    void anIconListsASizeThatIsNotItsPictures() {
        QBuffer buffer;
        buffer.setData(ico(png(5000, 5000)));
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(QImageReader(&buffer).size(), QSize(256, 256));
    }

    void decodedSizeLimit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("the limit itself") << QSize(4096, 4096) << false;
        QTest::newRow("one row more") << QSize(4096, 4097) << true;
        QTest::newRow("long and thin") << QSize(16384, 16) << false;
        QTest::newRow("longer than any side may be") << QSize(16385, 1) << true;
    }
    void decodedSizeLimit() {
        QFETCH(QSize, size);
        QFETCH(bool, tooLarge);
        QCOMPARE(decodesTooLarge(size, PictureLimits()), tooLarge);
    }

    // Fed in chunks, the picture is refused with the chunk that completes its header, not later.
    void theHeaderIsReadAtEveryChunk_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("headerEnd");
        const QByteArray late = padded(jpeg(5000, 4000), 3000000);
        QTest::newRow("jpeg padded before its size") << late << jpegHeaderEnd(late);
        const QByteArray lateSvg = svg(8000, 8000, 3000000, true) + QByteArray(1000000, ' ');
        QTest::newRow("svg with a comment before its root") << lateSvg << lateSvg.indexOf("</svg>") + 7;
    }
    void theHeaderIsReadAtEveryChunk() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, headerEnd);
        constexpr int kChunk = 16 * 1024;
        PictureArrival arrival{PictureLimits()};
        for (int at = 0; at < bytes.size(); at += kChunk) {
            const Verdict verdict = arrival.add(bytes.mid(at, kChunk));
            QCOMPARE(verdict, at + kChunk < headerEnd ? Verdict::Incomplete : Verdict::Refused);
            if (verdict == Verdict::Refused) break;
        }
        QCOMPARE(arrival.finish(), Verdict::Refused);
    }

    void shownSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("no request") << QSize(400, 300) << QSize() << QSize(400, 300);
        QTest::newRow("covers the request") << QSize(400, 400) << QSize(150, 198) << QSize(198, 198);
        QTest::newRow("width only") << QSize(400, 300) << QSize(200, 0) << QSize(200, 150);
        QTest::newRow("never larger") << QSize(100, 80) << QSize(150, 198) << QSize(100, 80);
        QTest::newRow("long and thin fits") << QSize(16000, 16) << QSize(150, 198) << QSize(150, 1);
    }
    void shownSize() {
        QFETCH(QSize, size);
        QFETCH(QSize, requested);
        QFETCH(QSize, shown);
        QCOMPARE(shownPictureSize(size, requested), shown);
    }

    void theBudgetTakesWhatFits() {
        PictureBudget budget(100);
        QVERIFY(budget.take(60));
        QVERIFY(!budget.take(41));
        QCOMPARE(budget.held(), 60);
        QVERIFY(budget.take(40));
        budget.giveBack(60);
        QCOMPARE(budget.held(), 40);
    }

    // Through the provider: pictures within the limits show at the size their item asks for;
    // refused ones, however late their header comes, end as errors.
    void theProviderShowsOnlyPicturesWithinTheLimits_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("number");  // one per row: the engine keeps pictures by address
        QTest::addColumn<int>("status");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("png") << "" << "1" << 1 << QSize(150, 100);  // Image.Ready
        QTest::newRow("jpeg") << "" << "2" << 1 << QSize(150, 150);
        QTest::newRow("missing") << "" << "3" << 3 << QSize();  // Image.Error
        QTest::newRow("too many pixels") << "picture:5000:5000" << "4" << 3 << QSize();
        QTest::newRow("ico holding a large png") << "ico:5000:5000" << "5" << 3 << QSize();
        QTest::newRow("late jpeg") << "latejpeg:5000:5000:3000000" << "6" << 3 << QSize();
        QTest::newRow("late jpeg, no length") << "latejpeg:5000:5000:3000000+nolength" << "7" << 3 << QSize();
        QTest::newRow("late svg") << "latesvg:8000:8000:3000000" << "8" << 3 << QSize();
        QTest::newRow("small late jpeg") << "latejpeg:300:300:300000" << "9" << 1 << QSize(150, 150);
    }
    void theProviderShowsOnlyPicturesWithinTheLimits() {
        QFETCH(QString, fault);
        QFETCH(QString, number);
        QFETCH(int, status);
        QFETCH(QSize, shown);
        if (!fault.isEmpty()) QVERIFY(web_->service().setFault("category_file.jsp", fault));
        auto budget = std::make_shared<PictureBudget>();
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget));
        const std::unique_ptr<QObject> image = showPicture(engine, web_->page("category_file.jsp?f_num1=" + number));
        QVERIFY(image != nullptr);
        QCOMPARE(image->property("status").toInt(), status);
        if (status == 1) {
            QCOMPARE(image->property("implicitWidth").toInt(), shown.width());
            QCOMPARE(image->property("implicitHeight").toInt(), shown.height());
            QCOMPARE(budget->held(), qint64(shown.width()) * shown.height() * 4);
        } else {
            QCOMPARE(budget->held(), 0);
        }
    }

    // A picture past the budget is refused; once the others are let go it shows.
    void picturesPastTheBudgetAreRefused() {
        // Room for two pictures held and one decoded at its whole 300 x 200, not for three held
        // and one decoded.
        constexpr qint64 kOne = 150 * 100 * 4;
        auto budget = std::make_shared<PictureBudget>(300 * 200 * 4 + kOne);
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget));
        const QString address = web_->page("category_file.jsp?f_num1=1&copy=");
        std::unique_ptr<QObject> first = showPicture(engine, address + "1");
        std::unique_ptr<QObject> second = showPicture(engine, address + "2");
        QVERIFY(first != nullptr && second != nullptr);
        QCOMPARE(first->property("status").toInt(), 1);
        QCOMPARE(second->property("status").toInt(), 1);
        QCOMPARE(budget->held(), 2 * kOne);
        std::unique_ptr<QObject> third = showPicture(engine, address + "3");
        QCOMPARE(third->property("status").toInt(), 3);
        first.reset();
        second.reset();
        QVERIFY(QTest::qWaitFor([&budget] { return budget->held() == 0; }, 10000));
        third = showPicture(engine, address + "4");
        QCOMPARE(third->property("status").toInt(), 1);
    }

private:
    // An Image item of the provider's picture of `address` at 150 x 100, once it has loaded or failed.
    std::unique_ptr<QObject> showPicture(QQmlEngine& engine, const QString& address) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\n"
                          "Image { property string address; cache: false; sourceSize: Qt.size(150, 100);"
                          " source: \"image://picture/\" + encodeURIComponent(address) }",
                          QUrl());
        std::unique_ptr<QObject> image(component.createWithInitialProperties({{"address", address}}));
        if (image == nullptr) return nullptr;
        if (!QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, 20000)) return nullptr;
        return image;
    }
};

QTEST_MAIN(PictureLimitsTest)
#include "picture_limits_test.moc"
