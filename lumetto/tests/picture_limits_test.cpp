// The pages' pictures are known by their own header before they are decoded: generated pictures
// (a PNG inside an ICO, a JPEG whose size comes after comment segments or behind a hop, a PNG
// whose header alone has come) are read as they arrive, whole and through the picture provider,
// which decodes at the size shown and holds all pictures to one budget, taken before each decode
// and a picture waiting while it does not fit. Only PNG and JPEG are taken, each read by its
// own library within its limits: a JPEG of endless scans is stopped by its decoder, a PNG's
// chunks besides its pixels are never read; drawings (SVG) are refused on every path, by their
// content whatever they are called.
#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <pthread.h>
#include <time.h>

#include "library/jpeg_decoder.h"
#include "library/picture_arrival.h"
#include "library/picture_budget.h"
#include "library/picture_decode.h"
#include "library/picture_decoders.h"
#include "library/picture_header.h"
#include "library/picture_job.h"
#include "library/picture_provider.h"
#include "library/picture_signature.h"
#include "library/png_decoder.h"
#include "picture_makers.h"
#include "web_test_service.h"

using Verdict = PictureHeader::Verdict;
Q_DECLARE_METATYPE(Verdict)

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

QByteArray saved(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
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

// The JPEG with `bytes` of comment segments (COM) between its start and its frame header, each
// filled with `filling` over and over.
QByteArray padded(const QByteArray& jpeg, int bytes, const QByteArray& filling = "c") {
    QByteArray padding;
    for (int left = bytes; left > 0; left -= 65533) {
        const int part = std::min(left, 65533);
        padding += QByteArray("\xff\xfe", 2) + char((part + 2) >> 8) + char((part + 2) & 0xff) +
                   filling.repeated(part / filling.size() + 1).left(part);
    }
    return jpeg.left(2) + padding + jpeg.mid(2);
}

// An SVG of width x height, its root after `prologue`.
QByteArray svg(int width, int height, const QByteArray& prologue = "<?xml version=\"1.0\"?>\n") {
    return prologue + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) +
           "\" height=\"" + QByteArray::number(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"#336699\"/></svg>\n";
}

// Where a JPEG's frame header, which tells its size, ends.
int jpegFrameEnd(const QByteArray& jpeg) {
    const int frame = jpeg.indexOf("\xff\xc0", 4 + jpeg.indexOf("\xff\xfe") + 2);
    return frame + 2 + (uchar(jpeg[frame + 2]) << 8 | uchar(jpeg[frame + 3]));
}

// A picture of `size` in colours that tell its corners apart: red at the top left, green at
// the top right, blue at the bottom left, white at the bottom right.
QImage corners(QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    const int w = size.width() / 2, h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, y < h ? (x < w ? Qt::red : Qt::green) : (x < w ? Qt::blue : Qt::white));
    return image;
}

// Whether two colours are within a JPEG's error of each other.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 && std::abs(qBlue(a) - qBlue(b)) < 24;
}

// The JPEG of `stored` with an Exif block (big-endian TIFF) saying it is stored in `orientation`.
QByteArray turnedJpeg(const QImage& stored, int orientation) {
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
    exif[25] = char(orientation);
    const QByteArray jpeg = saved(stored, "JPEG", 95);
    const int length = exif.size() + 2;
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif + jpeg.mid(2);
}

// The colours of a picture's corners, read as "RGBW" (red, green, blue, white) from the top left,
// along the top, then along the bottom.
QString cornerColours(const QImage& image) {
    QString named;
    const int right = image.width() - 3, bottom = image.height() - 3;
    for (const QPoint at : {QPoint(2, 2), QPoint(right, 2), QPoint(2, bottom), QPoint(right, bottom)}) {
        const QRgb found = image.pixel(at);
        named += near(found, qRgb(255, 0, 0))     ? 'R'
                 : near(found, qRgb(0, 255, 0))   ? 'G'
                 : near(found, qRgb(0, 0, 255))   ? 'B'
                 : near(found, qRgb(255, 255, 255)) ? 'W'
                                                    : '?';
    }
    return named;
}

PictureHeader headerOf(const QByteArray& bytes) { return readPictureHeader(bytes, true, PictureLimits()); }

QImage decoded(const QByteArray& bytes, QSize shown, QString* problem) {
    const PictureHeader header = headerOf(bytes);
    if (header.verdict != Verdict::Accepted) {
        *problem = header.problem;
        return QImage();
    }
    return decodePicture(bytes, header, shown.isValid() ? shown : header.size, DecodeStop(), problem);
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
        // A camera picture stored on its side.
        web_->addFile("files/category_file/40.jpg", turnedJpeg(corners(QSize(64, 48)), 6));
        web_->addFile("files/intro_file/41.jpg", turnedJpeg(corners(QSize(64, 48)), 6));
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
        QTest::newRow("png, a side too long") << greyPng(16385, 1) << true << Verdict::Refused << QSize();
        QTest::newRow("png, cut before its size") << smallPng.left(12) << false << Verdict::Incomplete << QSize();
        QTest::newRow("png, cut for good") << smallPng.left(12) << true << Verdict::Refused << QSize();
        QTest::newRow("png signature, cut") << smallPng.left(5) << false << Verdict::Incomplete << QSize();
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
        // Its size is known with its frame header; the rest of the header is still to come.
        QTest::newRow("jpeg, its frame header alone") << jpeg(60, 50).left(jpegFrameEnd(jpeg(60, 50))) << false
                                                      << Verdict::Incomplete << QSize(60, 50);
        QTest::newRow("jpeg, its frame header alone, too large")
            << jpeg(5000, 4000).left(jpegFrameEnd(jpeg(5000, 4000))) << false << Verdict::Refused << QSize(5000, 4000);
        // A reader that took FF 00 for a segment would find a frame of 16 x 16 in the comment.
        QTest::newRow("jpeg behind a hop") << hoppedJpeg(flatJpeg(16000, 16000)) << true << Verdict::Refused
                                           << QSize(16000, 16000);
        QTest::newRow("small jpeg behind a hop") << hoppedJpeg(flatJpeg(64, 48)) << true << Verdict::Accepted
                                                 << QSize(64, 48);
        QTest::newRow("gif") << screenGif(1, 1) << true << Verdict::Refused << QSize();
        QTest::newRow("gif, a large screen around a small frame") << screenGif(16000, 16000) << true
                                                                  << Verdict::Refused << QSize();
        QTest::newRow("bmp") << saved(QImage(20, 10, QImage::Format_RGB32), "BMP") << true << Verdict::Refused
                             << QSize();
        QTest::newRow("webp") << QByteArray("RIFF\x20\0\0\0WEBPVP8 ", 16) + QByteArray(20, '\0') << true
                              << Verdict::Refused << QSize();
        QTest::newRow("no picture") << QByteArray(200, 'x') << true << Verdict::Refused << QSize();
        QTest::newRow("text, cut") << QByteArray(63, 'x') << false << Verdict::Incomplete << QSize();
        QTest::newRow("text, its first bytes") << QByteArray(64, 'x') << false << Verdict::Refused << QSize();
        QTest::newRow("binary, its first bytes") << QByteArray("GIF89a\1\0", 8) << false << Verdict::Refused << QSize();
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
        QVERIFY2(header.verdict == verdict, qPrintable(header.problem));
        if (size.isValid()) QCOMPARE(header.size, size);
        QCOMPARE(header.problem.isEmpty(), verdict != Verdict::Refused);
        if (verdict == Verdict::Accepted) QCOMPARE(header.decodedBytes, qint64(size.width()) * size.height() * 4);
    }

    // Pictures of every kind their encoders write decode right: their corners keep their colours.
    void picturesOfEveryKindDecode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("alpha");
        const QImage plain = corners(QSize(64, 48));
        QTest::newRow("png, colour") << saved(plain, "PNG") << false;
        QTest::newRow("png, palette") << saved(plain.convertToFormat(QImage::Format_Indexed8), "PNG") << false;
        for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGBA64}) {
            QImage translucent = corners(QSize(64, 48), format);
            translucent.setPixelColor(63, 47, QColor(255, 255, 255, 0));
            QTest::addRow("png, alpha, %d bits", format == QImage::Format_ARGB32 ? 8 : 16) << saved(translucent, "PNG")
                                                                                        << true;
        }
        QTest::newRow("jpeg, colour") << saved(plain, "JPEG", 95) << false;
        QByteArray progressive;
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(95);
        writer.write(plain);
        QTest::newRow("jpeg, progressive") << progressive << false;
    }
    void picturesOfEveryKindDecode() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, alpha);
        QString problem;
        const QImage image = decoded(bytes, QSize(), &problem);
        QVERIFY2(!image.isNull(), qPrintable(problem));
        QCOMPARE(image.size(), QSize(64, 48));
        QCOMPARE(image.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        QVERIFY(near(image.pixel(2, 2), qRgb(255, 0, 0)));
        QVERIFY(near(image.pixel(61, 2), qRgb(0, 255, 0)));
        QVERIFY(near(image.pixel(2, 45), qRgb(0, 0, 255)));
        QVERIFY(near(image.pixel(61, 45), qRgb(255, 255, 255)));
        if (alpha) QCOMPARE(qAlpha(image.pixel(63, 47)), 0);
    }

    // Grey, palette with transparency and CMYK pictures, written by hand, decode right.
    void picturesWrittenByHandDecode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("png, grey") << greyPng(10, 10) << qRgb(0x80, 0x80, 0x80);
        QTest::newRow("png, grey, transparent") << withChunks(greyPng(10, 10), pngChunk("tRNS", QByteArray("\0\x80", 2)))
                                                << qRgba(0, 0, 0, 0);
        // A palette of one colour, made half transparent by tRNS.
        QByteArray palette = pngOf(4, 4, 8, 3, qCompress(QByteArray(5, '\0').repeated(4)).mid(4));
        palette = withChunks(palette, pngChunk("PLTE", QByteArray("\x10\x20\x30", 3)) + pngChunk("tRNS", QByteArray("\x80", 1)));
        QTest::newRow("png, palette, transparent") << palette << qRgba(0x08, 0x10, 0x18, 0x80);
        QTest::newRow("jpeg, grey") << jpeg(16, 16) << qRgb(200, 200, 200);
        QTest::newRow("jpeg, cmyk") << cmykJpeg(16, 16, 0, 255, 255, 0) << qRgb(255, 0, 0);
        QTest::newRow("jpeg, cmyk, dark") << cmykJpeg(16, 16, 0, 0, 0, 128) << qRgb(127, 127, 127);
    }
    void picturesWrittenByHandDecode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QRgb, colour);
        QString problem;
        const QImage image = decoded(bytes, QSize(), &problem);
        QVERIFY2(!image.isNull(), qPrintable(problem));
        for (const QPoint at : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)}) {
            const QRgb found = image.pixel(at);
            QVERIFY2(near(found, colour) && std::abs(qAlpha(found) - qAlpha(colour)) < 2,
                     qPrintable(QString::number(found, 16)));
        }
    }

    // An interlaced PNG: each of its seven passes fills its own pixels.
    void anInterlacedPngDecodes() {
        QByteArray header;
        QDataStream out(&header, QIODevice::WriteOnly);
        out << quint32(8) << quint32(8) << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(1);
        QByteArray rows;
        const std::pair<int, int> passes[] = {{1, 1}, {1, 1}, {2, 1}, {2, 2}, {4, 2}, {4, 4}, {8, 4}};
        for (int pass = 0; pass < 7; ++pass)
            for (int y = 0; y < passes[pass].second; ++y)
                rows += QByteArray(1, '\0') + QByteArray(passes[pass].first, char(0x20 * (pass + 1)));
        const QByteArray bytes = QByteArray(kPngSignature) + pngChunk("IHDR", header) +
                                 pngChunk("IDAT", qCompress(rows).mid(4)) + pngChunk("IEND", QByteArray());
        QString problem;
        const QImage image = decoded(bytes, QSize(), &problem);
        QVERIFY2(!image.isNull(), qPrintable(problem));
        // The first pixel each pass fills.
        const QPoint first[] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
        for (int pass = 0; pass < 7; ++pass)
            QCOMPARE(qGray(image.pixel(first[pass])), 0x20 * (pass + 1));
    }

    // A picture whose data asks more of its decoder than its size is stopped as it is decoded.
    void aDecoderStopsDataPastItsSize_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("jpeg of many empty scans") << scansJpeg(512, 512, kMaxJpegScans + 1)
                                                  << QString("a JPEG of more than 100 scans is not taken");
        QTest::newRow("jpeg of the most scans") << scansJpeg(512, 512, kMaxJpegScans) << QString();
        QTest::newRow("jpeg of many scans behind a hop") << hoppedJpeg(scansJpeg(512, 512, 5000))
                                                         << QString("a JPEG of more than 100 scans is not taken");
        // Its decoder stops with its last row: the data after it is never inflated.
        QTest::newRow("png inflating far past its size") << inflatingPng(100, 100, 8 << 20)
                                                         << QString("Too much image data");
        QTest::newRow("png inflating to its size") << greyPng(100, 100) << QString();
    }
    void aDecoderStopsDataPastItsSize() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QString told;
        const QImage image = decoded(bytes, QSize(), &told);
        QCOMPARE(image.isNull(), !problem.isEmpty());
        QVERIFY2(told.contains(problem), qPrintable(told));
    }

    // What decoding holds at once: the picture as its decoder makes it and its copy at the size
    // shown, and for a JPEG of several scans every coefficient of the picture.
    void theBudgetCountsWhatDecodingTakes() {
        const PictureHeader plain = headerOf(flatJpeg(320, 200));
        const PictureHeader scans = headerOf(scansJpeg(320, 200, 3));
        QCOMPARE(scans.workBytes - plain.workBytes, qint64(40 * 25 * 128));
        // libjpeg scales by eighths: a quarter of each side covers 80 x 50.
        QCOMPARE(decodingBytes(plain, QSize(80, 50)), 80 * 50 * 4 + plain.workBytes);
        QCOMPARE(decodingBytes(plain, QSize(70, 50)), 80 * 50 * 4 + 70 * 50 * 4 + plain.workBytes);
        // Turned a quarter to stand upright, it is copied even at the size it decodes to.
        const PictureHeader turned = headerOf(turnedJpeg(corners(QSize(64, 48)), 6));
        QCOMPARE(decodingBytes(turned, QSize(48, 64)), 2 * 48 * 64 * 4 + turned.workBytes);
        const PictureHeader grey = headerOf(greyPng(300, 200));
        QCOMPARE(decodingBytes(grey, QSize(150, 100)), 300 * 200 * 4 + 150 * 100 * 4 + grey.workBytes);
        QCOMPARE(decodingBytes(grey, QSize(300, 200)), 300 * 200 * 4 + grey.workBytes);
    }

    // A PNG of 16 bits a sample is read in 8 bits a sample and shown in 32 bits at the size asked.
    void aDeepPngDecodesWithinItsCount() {
        const QByteArray bytes = deepPng(300, 200);
        const PictureHeader header = headerOf(bytes);
        QString problem;
        const QImage shown = decodePicture(bytes, header, QSize(150, 100), DecodeStop(), &problem);
        QCOMPARE(shown.size(), QSize(150, 100));
        QCOMPARE(shown.format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(near(shown.pixel(75, 50), qRgb(0x40, 0x60, 0x90)));
    }

    // A decoder takes only the header it was told, read by itself: another format, another size
    // or another layout of scans is refused before any pixel is made.
    void aDecoderTakesOnlyTheHeaderItWasTold_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("toldBy");
        QTest::newRow("png told as a jpeg") << png(40, 30) << jpeg(40, 30);
        QTest::newRow("jpeg told as a png") << jpeg(40, 30) << png(40, 30);
        QTest::newRow("png told smaller") << png(400, 300) << png(40, 30);
        QTest::newRow("png told shorter") << png(40, 300) << png(40, 30);
        QTest::newRow("png told shorter than its sides") << png(40, 30) << png(40, 20);
        QTest::newRow("jpeg told smaller") << jpeg(400, 300) << jpeg(40, 30);
        // Its coefficients are more than its decoder's memory manager is let take.
        QTest::newRow("jpeg of several scans told of one") << scansJpeg(2048, 2048, 3) << flatJpeg(2048, 2048);
        QTest::newRow("jpeg turned, told as stored") << turnedJpeg(corners(QSize(64, 48)), 3)
                                                     << turnedJpeg(corners(QSize(64, 48)), 1);
        QTest::newRow("drawing told as a png") << svg(40, 30) << png(40, 30);
        QTest::newRow("drawing told as a jpeg") << svg(40, 30) << jpeg(40, 30);
    }
    void aDecoderTakesOnlyTheHeaderItWasTold() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, toldBy);
        const PictureHeader told = headerOf(toldBy);
        QCOMPARE(told.verdict, Verdict::Accepted);
        QString problem;
        QVERIFY(decodePicture(bytes, told, told.size, DecodeStop(), &problem).isNull());
        QVERIFY(!problem.isEmpty());
    }

    // A drawing is refused by its content, whatever it is called.
    void drawingsAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        const QByteArray comment = "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- <svg> -->\n<!DOCTYPE svg [<!ENTITY a \">\">]>\n";
        QTest::newRow("svg") << svg(64, 32) << QByteArray("svg");
        QTest::newRow("svg without a declaration") << svg(64, 32, "") << QByteArray("svg");
        QTest::newRow("svg after comments and a document type") << svg(64, 32, comment) << QByteArray("svg");
        QTest::newRow("svg of a prefix") << QByteArray("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>")
                                         << QByteArray("svg");
        const QString text = QString::fromLatin1(svg(64, 32));
        QTest::newRow("svg in utf-16") << QByteArray("\xff\xfe", 2) +
                                              QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                                       << QByteArray("svg");
        QTest::newRow("svg compressed") << QByteArray("\x1f\x8b\x08\x00", 4) + qCompress(svg(64, 32)).mid(4)
                                        << QByteArray("gzip");
    }
    void drawingsAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        const PictureHeader header = headerOf(bytes);
        QCOMPARE(header.verdict, Verdict::Refused);
        QCOMPARE(header.format, format);
    }

    // A PNG's chunks besides its pixels are never read: each of these, faulty or kept aside by
    // libpng, would refuse the picture if it were.
    void aPngsOtherChunksAreNeverRead_data() {
        QTest::addColumn<QByteArray>("chunk");
        const QByteArray zeros(100 * 1024, '\0');
        QTest::newRow("tEXt") << pngChunk("tEXt", "Title" + zeros);
        QTest::newRow("zTXt") << pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zeros);
        QTest::newRow("iTXt") << pngChunk("iTXt", QByteArray("Comment\0\1\0en\0\0", 14) + zeros);
        QTest::newRow("iCCP") << pngChunk("iCCP", QByteArray("icc\0\0", 5) + zeros);
        QTest::newRow("eXIf") << pngChunk("eXIf", zeros);
        QTest::newRow("sPLT") << pngChunk("sPLT", zeros);
        QTest::newRow("gAMA") << pngChunk("gAMA", QByteArray(4, '\0'));
        QTest::newRow("unknown") << pngChunk("vpAg", zeros);
        QTest::newRow("wrong CRC") << pngChunk("tEXt", QByteArray("Title\0a", 7)).replace(17, 1, "x");
    }
    void aPngsOtherChunksAreNeverRead() {
        QFETCH(QByteArray, chunk);
        QString problem;
        const QImage image = decoded(withChunks(greyPng(10, 10), chunk), QSize(), &problem);
        QVERIFY2(!image.isNull(), qPrintable(problem));
        QCOMPARE(image.size(), QSize(10, 10));
        QVERIFY(image.textKeys().isEmpty());
    }

    // No chunk but the picture data may be longer than a bound, read or not.
    void aPngsChunksAreBounded() {
        QString problem;
        const QByteArray within = pngChunk("tEXt", QByteArray((1 << 20) - 1, 'a'));
        QVERIFY2(!decoded(withChunks(greyPng(10, 10), within), QSize(), &problem).isNull(), qPrintable(problem));
        const QByteArray past = pngChunk("tEXt", QByteArray((1 << 20) + 1, 'a'));
        QVERIFY(decoded(withChunks(greyPng(10, 10), past), QSize(), &problem).isNull());
    }

    // A fault that libpng would pass over in a chunk it reads refuses the picture.
    void aFaultInAPixelChunkRefusesThePicture() {
        QString problem;
        QVERIFY(!decoded(withChunks(greyPng(4, 4), pngChunk("tRNS", QByteArray(2, '\0'))), QSize(), &problem).isNull());
        QVERIFY(decoded(withChunks(greyPng(4, 4), pngChunk("tRNS", QByteArray(5, '\0'))), QSize(), &problem).isNull());
        QVERIFY2(problem.contains("tRNS"), qPrintable(problem));
    }

    // A decode stopped from elsewhere, or past its time, ends as an error.
    void aDecodeStops_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("problem");
        const std::pair<const char*, QByteArray> pictures[] = {
            {"png", png(300, 200)}, {"jpeg", jpeg(300, 200)}, {"jpeg of scans", scansJpeg(300, 200, 3)}};
        for (const auto& [label, bytes] : pictures) {
            const QByteArray name(label);
            QTest::addRow("%s, not stopped", name.constData()) << bytes << false << DecodeStop::kDefaultMs << QString();
            QTest::addRow("%s, stopped", name.constData()) << bytes << true << DecodeStop::kDefaultMs
                                                           << "its decoding was stopped";
            QTest::addRow("%s, past its time", name.constData()) << bytes << false << -1
                                                                 << "its decoding took longer than -1 ms";
        }
    }
    void aDecodeStops() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, flag);
        QFETCH(int, ms);
        QFETCH(QString, problem);
        const PictureHeader header = headerOf(bytes);
        const std::atomic<bool> stopped(flag);
        DecodeStop stop;
        stop.flags = {nullptr, &stopped};
        stop.ms = ms;
        QString told;
        const QImage image = decodePicture(bytes, header, QSize(150, 100), stop, &told);
        QCOMPARE(image.isNull(), !problem.isEmpty());
        QCOMPARE(told, problem);
    }

    // A decode with a ceiling by the clock ends once its clock has passed it, however little
    // processor time it used, and says so; without one, or below it, it goes on. The clock moves
    // by the given step each time the decode looks at it.
    void aDecodeStopsByTheClock_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("ceilingMs");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<bool>("stopped");
        const std::pair<const char*, QByteArray> pictures[] = {{"png", png(300, 200)}, {"jpeg", jpeg(300, 200)}};
        for (const auto& [label, bytes] : pictures) {
            QTest::addRow("%s, a starved thread", label) << bytes << qint64(600000) << 1000000 << true;
            QTest::addRow("%s, a starved thread without ceiling", label) << bytes << qint64(0) << 1000000 << false;
            QTest::addRow("%s, a clock that stands", label) << bytes << qint64(600000) << 0 << false;
            QTest::addRow("%s, a busy machine below the ceiling", label) << bytes << qint64(600000) << 100 << false;
        }
    }
    void aDecodeStopsByTheClock() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, ceilingMs);
        QFETCH(int, stepMs);
        QFETCH(bool, stopped);
        const PictureHeader header = headerOf(bytes);
        DecodeStop stop;
        stop.clockCeilingMs = ceilingMs;
        qint64 now = 0;
        stop.clockMs = [&now, stepMs] { return now += stepMs; };
        QString problem;
        const QImage image = decodePicture(bytes, header, QSize(150, 100), stop, &problem);
        QCOMPARE(image.isNull(), stopped);
        if (stopped)
            QCOMPARE(problem, QString("its decoding ran for more than 600 s by the clock, far longer than a picture "
                                      "takes on a busy machine; try again when the machine is less busy"));
    }

    // A decode under way ends when it is stopped from elsewhere: a PNG whose data inflates to
    // gigabytes after its rows is stopped as its decoder reads it.
    void aDecodeUnderWayStops() {
        const QByteArray bytes = inflatingPng(100, 100, qint64(4000) << 20);
        const PictureHeader header = headerOf(bytes);
        std::atomic<bool> stopped(false);
        DecodeStop stop;
        stop.flags = {&stopped, nullptr};
        std::thread stopper([&stopped] {
            QThread::msleep(100);
            stopped = true;
        });
        QString problem;
        const QImage image = decodePicture(bytes, header, header.size, stop, &problem);
        stopper.join();
        QVERIFY(image.isNull());
        QCOMPARE(problem, QString("its decoding was stopped"));
    }

    // A decode that is no longer wanted, or whose decoders are closed, reads, takes and keeps
    // nothing: it does not wait for a budget that has no room either.
    void aStoppedJobTakesNothing() {
        auto budget = std::make_shared<PictureBudget>(100);
        QVERIFY(budget->take(100));
        DecodeJob job{png(300, 200), QSize(150, 100), PictureLimits(), budget, {}};
        const std::atomic<bool> stopped(true);
        DecodeStop stop;
        stop.flags = {nullptr, &stopped};
        int retried = 0;
        const DecodeOutcome outcome = decodeJob(job, stop, [&retried] { ++retried; });
        QVERIFY(!outcome.later);
        QCOMPARE(outcome.problem, QString("its decoding was stopped"));
        QCOMPARE(job.header.verdict, Verdict::Incomplete);
        QCOMPARE(budget->waiting(), 0);
        budget->giveBack(100);
        QCOMPARE(retried, 0);
        QCOMPARE(budget->held(), 0);
    }

    // A camera picture stored on its side (its Exif orientation) is turned upright as it is
    // decoded: its header tells the upright size, the corners land where the orientation says.
    void aPictureIsTurnedUpright_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("corners");  // as viewed; stored "RGBW"
        const char* const viewed[] = {"RGBW", "GRWB", "WBGR", "BWRG", "RBGW", "BRWG", "WGBR", "GWRB"};
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("%d", orientation) << orientation << QString(viewed[orientation - 1]);
    }
    void aPictureIsTurnedUpright() {
        QFETCH(int, orientation);
        QFETCH(QString, corners);
        const QByteArray bytes = turnedJpeg(::corners(QSize(64, 48)), orientation);
        const PictureHeader header = headerOf(bytes);
        QCOMPARE(header.orientation, orientation);
        const QSize upright = orientation >= 5 ? QSize(48, 64) : QSize(64, 48);
        QCOMPARE(header.size, upright);
        for (const QSize shown : {upright, upright / 2}) {
            QString problem;
            const QImage image = decodePicture(bytes, header, shown, DecodeStop(), &problem);
            QVERIFY2(!image.isNull(), qPrintable(problem));
            QCOMPARE(image.size(), shown);
            QCOMPARE(cornerColours(image), corners);
        }
    }

    // The same camera picture shows upright on every road a page's picture takes: a cover and
    // an intro picture from the service, an album's picture from the disk.
    void everyRoadShowsAPictureUpright_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("cover") << web_->page("category_file.jsp?f_num1=40");
        QTest::newRow("intro picture") << web_->page("intro_file.jsp?f_num1=41");
        QTest::newRow("album picture") << QUrl::fromLocalFile(folder_.filePath("turned.jpg")).toString();
    }
    void everyRoadShowsAPictureUpright() {
        QFETCH(QString, address);
        const QByteArray bytes = turnedJpeg(::corners(QSize(64, 48)), 6);
        QFile album(folder_.filePath("turned.jpg"));
        QVERIFY(album.open(QIODevice::WriteOnly));
        album.write(bytes);
        album.close();
        PictureProvider provider(PictureLimits(), std::make_shared<PictureBudget>());
        const QString id = QString::fromUtf8(QUrl::toPercentEncoding(address));
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(150, 198)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        QVERIFY(finished.wait(kCeilingMs));
        std::unique_ptr<QQuickTextureFactory> picture(response->textureFactory());
        QVERIFY2(picture != nullptr, qPrintable(response->errorString()));
        const QImage image = picture->image();
        QCOMPARE(image.size(), QSize(48, 64));
        QCOMPARE(cornerColours(image), QString("BRWG"));
    }

    // Told a narrower picture than its bytes hold, libpng itself refuses them as it reads their
    // header (its user limits), before it makes a row of them.
    void aPngWiderThanToldIsRefusedByLibpng() {
        const PictureHeader told = headerOf(greyPng(40, 300));
        QString problem;
        QVERIFY(decodePicture(greyPng(400, 30), told, told.size, DecodeStop(), &problem).isNull());
        QVERIFY2(problem.contains("Image width exceeds user limit"), qPrintable(problem));
    }

    // A PNG whose data is all read with its first reads (a large white picture of one bit a
    // pixel) is stopped between its rows, not only at its next read: stopped once it has run an
    // eighth of a whole decode's processor time, it ends long before a whole decode would.
    void aPngDecodeStopsBetweenItsRows() {
        const QByteArray bytes = png(4096, 4096);
        const PictureHeader header = headerOf(bytes);
        QString problem;
        QVERIFY2(!decodePicture(bytes, header, header.size, DecodeStop(), &problem).isNull(), qPrintable(problem));
        // Timed once warm, by the processor time of this thread, which decodes.
        qint64 start = threadCpuMs();
        QVERIFY(!decodePicture(bytes, header, header.size, DecodeStop(), &problem).isNull());
        const qint64 whole = threadCpuMs() - start;
        std::atomic<bool> stopped(false);
        DecodeStop stop;
        stop.flags = {&stopped, nullptr};
        start = threadCpuMs();
        std::atomic<bool> done(false);
        const pthread_t decoding = pthread_self();
        // The flag is set once this thread has used an eighth of a whole decode's time.
        std::thread stopper([&stopped, &done, decoding, whole] {
            clockid_t clock;
            if (pthread_getcpuclockid(decoding, &clock) != 0) return;
            const auto used = [clock] {
                timespec now{};
                clock_gettime(clock, &now);
                return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
            };
            const qint64 from = used();
            while (!done && used() - from < whole / 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopped = true;
        });
        const QImage image = decodePicture(bytes, header, header.size, stop, &problem);
        const qint64 taken = threadCpuMs() - start;
        done = true;
        stopper.join();
        QVERIFY(image.isNull());
        QCOMPARE(problem, QString("its decoding was stopped"));
        QVERIFY2(taken < whole * 2 / 3, qPrintable(QString("%1 of %2 ms").arg(taken).arg(whole)));
    }

    // However its bytes are cut, a header read as they come is read as the whole is: a JPEG's
    // Exif block, comment segments longer than a chunk (full of frame headers of 16 x 16, which a
    // reader that lost its place in them would take) and its frame.
    void aHeaderCutAnywhereReadsAsWhole_data() {
        QTest::addColumn<int>("chunk");
        for (const int chunk : {1, 2, 7, 100, 4096, 70000}) QTest::addRow("%d", chunk) << chunk;
    }
    void aHeaderCutAnywhereReadsAsWhole() {
        QFETCH(int, chunk);
        const QByteArray turned = turnedJpeg(corners(QSize(64, 48)), 6);
        // The comments go after the Exif block: APP1 first, then 150000 bytes of comments.
        const int app1End = 4 + (uchar(turned[4]) << 8 | uchar(turned[5]));
        const QByteArray frame("\xff\xc0\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13);
        const QByteArray bytes = turned.left(app1End) + padded(turned.mid(app1End - 2), 150000, frame).mid(2);
        const PictureHeader whole = headerOf(bytes);
        QCOMPARE(whole.verdict, Verdict::Accepted);
        QCOMPARE(whole.size, QSize(48, 64));
        const int frameAt = bytes.lastIndexOf(frame.left(2));
        const int frameEnd = frameAt + 2 + (uchar(bytes[frameAt + 2]) << 8 | uchar(bytes[frameAt + 3]));
        PictureArrival arrival{PictureLimits()};
        for (int at = 0; at < bytes.size(); at += chunk) {
            const Verdict verdict = arrival.add(bytes.mid(at, chunk));
            if (at + chunk < frameEnd) QCOMPARE(verdict, Verdict::Incomplete);
            else QVERIFY(verdict != Verdict::Refused);
        }
        QCOMPARE(arrival.finish(), Verdict::Accepted);
        QCOMPARE(arrival.header().size, whole.size);
        QCOMPARE(arrival.header().orientation, 6);
        QCOMPARE(arrival.header().workBytes, whole.workBytes);
    }

    // A header read as the bytes arrive goes on where the last read stopped: what it has read is
    // not read again, so bytes before that place no longer count (here made into a lure that a
    // read from the start would take: a frame of 16 x 16 and the picture's end, or the root
    // element of a page).
    void aHeaderReadGoesOnWhereItStopped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QByteArray>("lure");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("jpeg comments") << padded(jpeg(64, 48), 100000) << 60000
                                       << QByteArray("\xff\xc0\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00\xff\xd9", 15)
                                       << QByteArray("jpeg") << QSize(64, 48);
        const QByteArray prolog = "<?xml version=\"1.0\"?>\n<!--" + QByteArray(3000, 'x') + "-->\n";
        QTest::newRow("xml prolog") << svg(10, 10, prolog) << 1000 << QByteArray("<html>") << QByteArray("svg") << QSize();
    }
    void aHeaderReadGoesOnWhereItStopped() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cut);
        QFETCH(QByteArray, lure);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        PictureHeaderReader reader{PictureLimits()};
        QCOMPARE(reader.read(bytes.left(cut), false).verdict, Verdict::Incomplete);
        // The lure after the signature, well before the place the read came to.
        const int at = bytes.startsWith("<") ? 0 : 2;
        QByteArray changed = bytes;
        changed.replace(at, lure.size(), lure);
        const PictureHeader header = reader.read(changed, true);
        QCOMPARE(header.format, format);
        QCOMPARE(header.size, size);
        // Read from the start, the lure is taken.
        const PictureHeader fresh = readPictureHeader(changed, true, PictureLimits());
        QVERIFY(fresh.format != format || fresh.size != size);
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
        const QByteArray hopped = hoppedJpeg(padded(flatJpeg(16000, 16000), 100000));
        QTest::newRow("jpeg padded behind a hop") << hopped << jpegFrameEnd(hopped);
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
        QTest::newRow("jpeg behind a hop") << "hopjpeg:16000:16000" << "15" << 3 << QSize();
        QTest::newRow("small jpeg behind a hop") << "hopjpeg:300:300" << "16" << 1 << QSize(150, 150);
        QTest::newRow("jpeg of many scans behind a hop") << "hopscansjpeg:1024:1024:5000" << "17" << 3 << QSize();
        QTest::newRow("gif of a large screen") << "screengif:16000:16000" << "18" << 3 << QSize();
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
        // Room for one picture held and one decoding (its whole 300 x 200 and its copy at the size
        // shown), not for two held and one decoding.
        constexpr qint64 kOne = 150 * 100 * 4;
        auto budget = std::make_shared<PictureBudget>(decodingBytes(headerOf(png(300, 200)), QSize(150, 100)) + kOne);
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
        QVERIFY(QTest::qWaitFor([&budget] { return budget->waiting() == 1; }, kCeilingMs));
        QCOMPARE(third->property("status").toInt(), 2);  // Image.Loading
        first.reset();
        second.reset();
        QVERIFY(QTest::qWaitFor([&third] { return third->property("status").toInt() == 1; }, kCeilingMs));
        QCOMPARE(budget->held(), kOne);
    }

    // A picture that would take more than the whole budget is refused: it would wait for ever.
    void aPicturePastTheWholeBudgetIsRefused() {
        auto budget = std::make_shared<PictureBudget>(decodingBytes(headerOf(png(300, 200)), QSize(150, 100)) - 1);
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
        if (!QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, kCeilingMs)) return nullptr;
        return image;
    }
};

QTEST_MAIN(PictureLimitsTest)
#include "picture_limits_test.moc"
