// The pages' pictures are known by their own header before they are decoded: generated pictures
// (a PNG inside an ICO, a JPEG whose size comes after comment segments, a PNG whose header alone
// has come) are read as they arrive, whole and through the picture provider, which decodes at
// the size shown and holds all pictures to one budget, a picture waiting while it does not fit.
// Pictures whose data asks more than their size (a JPEG of endless scans, a PNG whose data
// inflates far past its size) are refused before any decoder sees them; a PNG's text is never
// read; drawings (SVG) are refused on every path, by their content whatever they are called.
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstring>
#include <memory>

#include <zlib.h>

#include "library/picture_arrival.h"
#include "library/picture_decode.h"
#include "library/picture_decoders.h"
#include "library/picture_work.h"
#include "picture_makers.h"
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

// An SVG of width x height, its root after `prologue`.
QByteArray svg(int width, int height, const QByteArray& prologue = "<?xml version=\"1.0\"?>\n") {
    return prologue + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) +
           "\" height=\"" + QByteArray::number(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"#336699\"/></svg>\n";
}

// The PNG with a chunk of `type` and `data` after its header.
QByteArray withChunk(const QByteArray& png, const char* type, const QByteArray& data) {
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    const QByteArray typed = type + data;
    out.writeRawData(typed.constData(), typed.size());
    out << quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), typed.size()));
    return png.left(33) + chunk + png.mid(33);
}

QByteArray compressedZeros(int bytes) { return qCompress(QByteArray(bytes, '\0'), 9).mid(4); }

// A bitmap stored top down: its height negative, its first row the picture's top (blue).
QByteArray topDownBmp() {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int x = 0; x < 20; ++x) image.setPixel(x, 0, qRgb(0, 0, 255));
    QByteArray bytes = saved(image, "BMP");
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 offset = 0;
    in.skipRawData(10);
    in >> offset;
    const int row = (image.width() * 3 + 3) / 4 * 4;
    QByteArray flipped = bytes.left(int(offset));
    for (int y = image.height() - 1; y >= 0; --y) flipped += bytes.mid(int(offset) + y * row, row);
    const qint32 height = -image.height();
    std::memcpy(flipped.data() + 22, &height, 4);
    return flipped;
}

// Where a JPEG's frame header, which tells its size, ends.
int jpegFrameEnd(const QByteArray& jpeg) {
    const int frame = jpeg.indexOf("\xff\xc0");
    return frame + 2 + (uchar(jpeg[frame + 2]) << 8 | uchar(jpeg[frame + 3]));
}

}  // namespace

class PictureLimitsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebTestService> web_;
    QTemporaryDir folder_;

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
        // Its size is in its first chunk: nothing after it is read.
        QTest::newRow("png, only its header has come") << smallPng.left(33) << false << Verdict::Accepted << QSize(40, 30);
        QTest::newRow("ico holding a large png") << ico(png(5000, 5000)) << true << Verdict::Refused << QSize();
        QTest::newRow("ico holding a small png") << ico(smallPng) << true << Verdict::Refused << QSize();
        QTest::newRow("jpeg, padded before its size") << padded(jpeg(60, 50), 300000) << true << Verdict::Accepted
                                                      << QSize(60, 50);
        QTest::newRow("jpeg, padded, too large") << padded(jpeg(5000, 4000), 300000) << true << Verdict::Refused
                                                 << QSize(5000, 4000);
        QTest::newRow("jpeg, cut in its padding") << padded(jpeg(60, 50), 300000).left(200000) << false
                                                  << Verdict::Incomplete << QSize();
        QTest::newRow("jpeg, its frame header alone") << jpeg(60, 50).left(jpegFrameEnd(jpeg(60, 50))) << false
                                                      << Verdict::Accepted << QSize(60, 50);
        QTest::newRow("gif") << gif(20, 10) << true << Verdict::Accepted
                             << QSize(20, 10);
        QTest::newRow("bmp") << saved(QImage(20, 10, QImage::Format_RGB32), "BMP") << true << Verdict::Accepted
                             << QSize(20, 10);
        QTest::newRow("no picture") << QByteArray(200, 'x') << true << Verdict::Refused << QSize();
        // Its root may be a drawing's: not waited for past a bound.
        QTest::newRow("xml, no root yet") << "<?xml version=\"1.0\"?><!--" + QByteArray(60000, 'c') << false
                                          << Verdict::Incomplete << QSize();
        QTest::newRow("xml, no root in time") << "<?xml version=\"1.0\"?><!--" + QByteArray(70000, 'c') << false
                                              << Verdict::Refused << QSize();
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

    // Read whole, a picture whose data asks more than its size is refused before it is decoded.
    void dataPastItsSizeIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::newRow("jpeg of many empty scans") << scansJpeg(512, 512, kMaxJpegScans + 1) << false;
        QTest::newRow("jpeg of the most scans") << scansJpeg(512, 512, kMaxJpegScans) << true;
        QImage colours(300, 200, QImage::Format_RGB32);
        colours.fill(QColor(20, 120, 220));
        QByteArray progressive;
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(colours));
        QTest::newRow("progressive jpeg as written") << progressive << true;
        QTest::newRow("png inflating far past its size") << inflatingPng(100, 100, 8 << 20) << false;
        QTest::newRow("png inflating to its size") << greyPng(100, 100) << true;
        // Its text is never read, by this check or by the decoder (see aPngsTextIsNeverRead).
        const QByteArray text = QByteArray("Comment\0\0", 9) + compressedZeros(2 << 20);
        QTest::newRow("png, compressed text") << withChunk(greyPng(10, 10), "zTXt", text) << true;
        const QByteArray international = QByteArray("Comment\0\1\0en\0\0", 14) + compressedZeros(2 << 20);
        QTest::newRow("png, compressed international text") << withChunk(greyPng(10, 10), "iTXt", international)
                                                            << true;
        const QByteArray profile = QByteArray("icc\0\0", 5) + compressedZeros(4000);
        QTest::newRow("png, small profile") << withChunk(greyPng(10, 10), "iCCP", profile) << true;
    }
    void dataPastItsSizeIsRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        QCOMPARE(header.verdict, taken ? Verdict::Accepted : Verdict::Refused);
        QVERIFY2(header.problem.isEmpty() == taken, qPrintable(header.problem));
    }

    // What a decoder holds at once: the decoded picture in its own format and its copy in 32
    // bits while it is converted, and a JPEG of several scans every coefficient.
    void theBudgetCountsWhatDecodingTakes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("decoding");
        QTest::newRow("png, 8 bits") << greyPng(300, 200) << qint64(300 * 200 * 8);
        QTest::newRow("png, 16 bits") << deepPng(300, 200) << qint64(300 * 200 * 12);
        QTest::newRow("jpeg, one scan") << jpeg(320, 200) << qint64(320 * 200 * 8);
        QTest::newRow("jpeg, several scans") << scansJpeg(320, 200, 3) << qint64(320 * 200 * 8 + 40 * 25 * 128);
        QTest::newRow("bmp") << topDownBmp() << qint64(20 * 10 * 8);
    }
    void theBudgetCountsWhatDecodingTakes() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, decoding);
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        QCOMPARE(header.verdict, Verdict::Accepted);
        QCOMPARE(header.decodingBytes, decoding);
    }

    // A PNG of 16 bits a sample decodes to 8 bytes a pixel, then its copy in 32 bits: the
    // count holds both, and the picture shown is in 32 bits at the size asked.
    void aDeepPngDecodesWithinItsCount() {
        const QByteArray bytes = deepPng(300, 200);
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QImage decoded = QImageReader(&buffer).read();
        QCOMPARE(decoded.size(), QSize(300, 200));
        QVERIFY(decoded.sizeInBytes() + 300 * 200 * 4 <= header.decodingBytes);
        QString problem;
        const QImage shown = decodePicture(bytes, header, QSize(150, 100), DecodeStop(), &problem);
        QCOMPARE(shown.size(), QSize(150, 100));
        QCOMPARE(shown.format(), QImage::Format_ARGB32_Premultiplied);
    }

    void aTopDownBitmapIsRead() {
        const QByteArray bytes = topDownBmp();
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        QCOMPARE(header.verdict, Verdict::Accepted);
        QCOMPARE(header.size, QSize(20, 10));
        QString problem;
        const QImage image = decodePicture(bytes, header, header.size, DecodeStop(), &problem);
        QCOMPARE(image.size(), QSize(20, 10));
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(0, 9), qRgb(255, 0, 0));
    }

    // A drawing is refused by its content, whatever it is called: as its header is read, and by
    // the decoder even when told it is a PNG (no reader but the format's own is tried).
    void drawingsAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray comment = "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- <svg> -->\n<!DOCTYPE svg [<!ENTITY a \">\">]>\n";
        QTest::newRow("svg") << svg(64, 32);
        QTest::newRow("svg without a declaration") << svg(64, 32, "");
        QTest::newRow("svg after comments and a document type") << svg(64, 32, comment);
        QTest::newRow("svg of a prefix") << QByteArray("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");
        const QString text = QString::fromLatin1(svg(64, 32));
        QTest::newRow("svg in utf-16") << QByteArray("\xff\xfe", 2) +
                                              QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QTest::newRow("svg compressed") << QByteArray("\x1f\x8b\x08\x00", 4) + qCompress(svg(64, 32)).mid(4);
    }
    void drawingsAreRefused() {
        QFETCH(QByteArray, bytes);
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        QCOMPARE(header.verdict, Verdict::Refused);
        QVERIFY2(header.format == "svg" || header.format == "svgz", header.format.constData());
        PictureHeader told;
        told.verdict = Verdict::Accepted;
        told.size = QSize(64, 32);
        QString problem;
        for (const QByteArray& format : {QByteArray("png"), QByteArray("svg")}) {
            told.format = format;
            QVERIFY(decodePicture(bytes, told, told.size, DecodeStop(), &problem).isNull());
            QVERIFY(!problem.isEmpty());
        }
    }

    // A PNG's decoder sees no text, compressed or not: nothing but its picture is inflated.
    void aPngsTextIsNeverRead() {
        QByteArray bytes = greyPng(10, 10);
        bytes = withChunk(bytes, "tEXt", QByteArray("Title\0plain", 11));
        bytes = withChunk(bytes, "zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray("packed")).mid(4));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(QImageReader(&buffer).read().text("Comment"), QStringLiteral("packed"));  // as a reader finds it
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        QString problem;
        const QImage image = decodePicture(bytes, header, header.size, DecodeStop(), &problem);
        QCOMPARE(image.size(), QSize(10, 10));
        QVERIFY(image.textKeys().isEmpty());
        QCOMPARE(pngPictureChunks(bytes), greyPng(10, 10));
    }

    // A decode stopped from elsewhere, or past its time, ends as an error.
    void aDecodeStops_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("problem");
        for (const QByteArray& bytes : {png(300, 200), jpeg(300, 200)}) {
            const QByteArray format = readPictureHeader(bytes, true, PictureLimits()).format;
            QTest::addRow("%s, not stopped", format.constData()) << bytes << false << DecodeStop::kDefaultMs << QString();
            QTest::addRow("%s, stopped", format.constData()) << bytes << true << DecodeStop::kDefaultMs
                                                             << "its decoding was stopped";
            QTest::addRow("%s, past its time", format.constData()) << bytes << false << -1
                                                                   << "its decoding took longer than -1 ms";
        }
    }
    void aDecodeStops() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, flag);
        QFETCH(int, ms);
        QFETCH(QString, problem);
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        const std::atomic<bool> stopped(flag);
        DecodeStop stop;
        stop.flags = {nullptr, &stopped};
        stop.ms = ms;
        QString told;
        const QImage image = decodePicture(bytes, header, QSize(150, 100), stop, &told);
        QCOMPARE(image.isNull(), !problem.isEmpty());
        QCOMPARE(told, problem);
        // Stopped, its decoder gets no more of the picture.
        WatchedPictureBytes watched(bytes, stop);
        QImageReader(&watched, header.format).read();
        QCOMPARE(watched.pos() == bytes.size(), problem.isEmpty());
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
        QTest::newRow("jpeg padded before its size") << late << jpegFrameEnd(late);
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

    // Read again as its bytes come, however they are cut, a drawing is known with the byte that
    // ends its root's name, and no sooner.
    void aDrawingIsKnownAsItComes_data() {
        QTest::addColumn<int>("chunk");
        for (const int chunk : {1, 2, 3, 5, 16, 1000}) QTest::addRow("%d", chunk) << chunk;
    }
    void aDrawingIsKnownAsItComes() {
        QFETCH(int, chunk);
        const QByteArray prolog = "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- a - b > c ->-->\n<?pi x?>"
                                  "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11>.dtd\">\n<svg";
        const QByteArray bytes = svg(64, 32, prolog.left(prolog.size() - 4));
        PictureArrival arrival{PictureLimits()};
        for (int at = 0; at < bytes.size(); at += chunk) {
            const Verdict verdict = arrival.add(bytes.mid(at, chunk));
            QCOMPARE(verdict, at + chunk <= prolog.size() ? Verdict::Incomplete : Verdict::Refused);
            if (verdict == Verdict::Refused) break;
        }
        QCOMPARE(arrival.finish(), Verdict::Refused);
        QCOMPARE(arrival.header().format, QByteArray("svg"));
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
        QTest::newRow("drawing") << "shapesvg:2000" << "8" << 3 << QSize();
        QTest::newRow("small late jpeg") << "latejpeg:300:300:300000" << "9" << 1 << QSize(150, 150);
        QTest::newRow("drawing served as a png") << "svgpng:2000" << "10" << 3 << QSize();
        QTest::newRow("jpeg of many scans") << "scansjpeg:1024:1024:5000" << "11" << 3 << QSize();
        QTest::newRow("png inflating past its size") << "zlibpng:100:100:64" << "12" << 3 << QSize();
        QTest::newRow("png of 16 bits") << "deeppng:300:200" << "13" << 1 << QSize(150, 100);
        QTest::newRow("png of compressed text") << "textpng:100:100:4" << "14" << 1 << QSize(100, 100);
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

    // Through the provider, a drawing called a PNG is refused on each road a page's picture
    // takes: a cover and an intro picture from the service, an album's picture from the disk.
    void aDrawingIsRefusedOnEveryPath_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("cover") << web_->page("category_file.jsp?f_num1=30");
        QTest::newRow("intro picture") << web_->page("intro_file.jsp?f_num1=31");
        QTest::newRow("album picture") << QUrl::fromLocalFile(folder_.filePath("drawing.png")).toString();
    }
    void aDrawingIsRefusedOnEveryPath() {
        QFETCH(QString, address);
        QVERIFY(web_->service().setFault("category_file.jsp?f_num1=30", "svgpng:20"));
        QVERIFY(web_->service().setFault("intro_file.jsp", "svgpng:20"));
        QFile album(folder_.filePath("drawing.png"));
        QVERIFY(album.open(QIODevice::WriteOnly));
        album.write(shapesSvg(20));
        album.close();
        auto budget = std::make_shared<PictureBudget>();
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget));
        const std::unique_ptr<QObject> image = showPicture(engine, address);
        album.remove();
        QVERIFY(image != nullptr);
        QCOMPARE(image->property("status").toInt(), 3);  // Image.Error
    }

    // A decode past its time ends as an error.
    void theProviderStopsADecodePastItsTime() {
        auto budget = std::make_shared<PictureBudget>();
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget, -1));
        const std::unique_ptr<QObject> image = showPicture(engine, web_->page("category_file.jsp?f_num1=1&late="));
        QVERIFY(image != nullptr);
        QCOMPARE(image->property("status").toInt(), 3);
        QCOMPARE(budget->held(), 0);
    }

    // A fault may name one record of a page: the others are served as they are.
    void aFaultMayNameOneRecord() {
        QVERIFY(web_->service().setFault("category_file.jsp?f_num1=2", "status:404"));
        auto budget = std::make_shared<PictureBudget>();
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget));
        const std::unique_ptr<QObject> one = showPicture(engine, web_->page("category_file.jsp?f_num1=1&one="));
        const std::unique_ptr<QObject> two = showPicture(engine, web_->page("category_file.jsp?f_num1=2&two="));
        QCOMPARE(one->property("status").toInt(), 1);
        QCOMPARE(two->property("status").toInt(), 3);
    }

    // A picture past the budget waits, and shows once the others are let go.
    void aPicturePastTheBudgetWaitsForRoom() {
        // Room for two pictures held and one decoded at its whole 300 x 200 (8 bytes a pixel
        // while it is converted), not for three held and one decoded.
        constexpr qint64 kOne = 150 * 100 * 4;
        auto budget = std::make_shared<PictureBudget>(300 * 200 * 8 + kOne);
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget));
        const QString address = web_->page("category_file.jsp?f_num1=1&copy=");
        std::unique_ptr<QObject> first = showPicture(engine, address + "1");
        std::unique_ptr<QObject> second = showPicture(engine, address + "2");
        QVERIFY(first != nullptr && second != nullptr);
        QCOMPARE(first->property("status").toInt(), 1);
        QCOMPARE(second->property("status").toInt(), 1);
        QCOMPARE(budget->held(), 2 * kOne);
        std::unique_ptr<QObject> third = showPicture(engine, address + "3", false);
        QVERIFY(QTest::qWaitFor([&budget] { return budget->waiting() == 1; }, 10000));
        QCOMPARE(third->property("status").toInt(), 2);  // Image.Loading
        first.reset();
        second.reset();
        QVERIFY(QTest::qWaitFor([&third] { return third->property("status").toInt() == 1; }, 20000));
        QCOMPARE(budget->held(), kOne);
    }

    // A picture that would take more than the whole budget is refused: it would wait for ever.
    void aPicturePastTheWholeBudgetIsRefused() {
        auto budget = std::make_shared<PictureBudget>(300 * 200 * 8 - 1);
        QQmlEngine engine;
        engine.addImageProvider(PictureProvider::kName, new PictureProvider(PictureLimits(), budget));
        const std::unique_ptr<QObject> image = showPicture(engine, web_->page("category_file.jsp?f_num1=1&whole="));
        QVERIFY(image != nullptr);
        QCOMPARE(image->property("status").toInt(), 3);
        QCOMPARE(budget->waiting(), 0);
    }

    // Closing the decoding threads waits for the task under way; once closed they start nothing.
    void closedDecodersStartNothing() {
        PictureDecoders decoders(2);
        std::atomic<bool> ended{false};
        std::atomic<bool> ran{false};
        QVERIFY(decoders.start([&decoders, &ended] {
            while (!decoders.closed()) QThread::msleep(1);
            QThread::msleep(50);
            ended = true;
        }));
        decoders.close();
        QVERIFY(ended);
        QVERIFY(!decoders.start([&ran] { ran = true; }));
        decoders.close();
        QVERIFY(!ran);
    }

    void theBudgetKeepsWhatWaitsUntilBytesComeBack() {
        PictureBudget budget(100);
        int retried = 0;
        QCOMPARE(budget.takeOrWait(60, [&retried] { ++retried; }), PictureBudget::Answer::Taken);
        QCOMPARE(budget.takeOrWait(41, [&retried] { ++retried; }), PictureBudget::Answer::Later);
        QCOMPARE(budget.takeOrWait(101, [&retried] { ++retried; }), PictureBudget::Answer::Never);
        QCOMPARE(budget.waiting(), 1);
        QCOMPARE(retried, 0);
        budget.giveBack(60);
        QCOMPARE(retried, 1);
        QCOMPARE(budget.waiting(), 0);
        QCOMPARE(budget.held(), 0);
    }

private:
    // An Image item of the provider's picture of `address` at 150 x 100, once it has loaded or failed.
    // With `loaded` false, as soon as it is made.
    std::unique_ptr<QObject> showPicture(QQmlEngine& engine, const QString& address, bool loaded = true) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\n"
                          "Image { property string address; cache: false; sourceSize: Qt.size(150, 100);"
                          " source: \"image://picture/\" + encodeURIComponent(address) }",
                          QUrl());
        std::unique_ptr<QObject> image(component.createWithInitialProperties({{"address", address}}));
        if (image == nullptr || !loaded) return image;
        if (!QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, 20000)) return nullptr;
        return image;
    }
};

QTEST_MAIN(PictureLimitsTest)
#include "picture_limits_test.moc"
