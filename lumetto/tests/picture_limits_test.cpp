// The pages' pictures are known by their own header before they are decoded: generated pictures
// (a PNG inside an ICO, a JPEG whose size comes after comment segments, an SVG whose size comes
// after a long comment) are read as they arrive, whole and through the picture provider, which
// decodes at the size shown and holds all pictures to one budget. Pictures whose data asks more
// than their size (an SVG holding pictures, a JPEG of endless scans, a PNG whose data inflates
// far past its size) are refused before any decoder sees them.
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <cstring>
#include <memory>

#include <zlib.h>

#include "library/picture_arrival.h"
#include "library/picture_decode.h"
#include "library/picture_svg.h"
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

// An SVG of width x height with a comment of `comment` bytes before or after its root element.
QByteArray svg(int width, int height, int comment, bool before) {
    const QByteArray note = "<!--" + QByteArray(comment, 'c') + "-->\n";
    const QByteArray root = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) +
                            "\" height=\"" + QByteArray::number(height) +
                            "\"><rect width=\"100%\" height=\"100%\" fill=\"#336699\"/></svg>\n";
    return "<?xml version=\"1.0\"?>\n" + (before ? note + root : root + note);
}

// An SVG of 100 x 100 drawing `body`, with `prologue` before it.
QByteArray svgOf(const QByteArray& body, const QByteArray& prologue = QByteArray()) {
    return "<?xml version=\"1.0\"?>\n" + prologue +
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"100\" height=\"100\">" +
           body + "</svg>\n";
}

// <use> copies nested `levels` deep, `fan` of each: fan^levels rectangles drawn.
QByteArray svgOfCopies(int levels, int fan) {
    QByteArray defs = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= levels; ++level) {
        defs += "<g id=\"l" + QByteArray::number(level) + "\">";
        for (int i = 0; i < fan; ++i) defs += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
        defs += "</g>";
    }
    return svgOf(defs + "</defs><use xlink:href=\"#l" + QByteArray::number(levels) + "\"/>");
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
        // Its root tells the size: the rest need not have come.
        QTest::newRow("svg, cut after its root") << svg(8000, 8000, 300000, false).left(200000) << false
                                                 << Verdict::Refused << QSize(8000, 8000);
        QTest::newRow("svg, cut in its comment") << svg(8000, 8000, 300000, true).left(200000) << false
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

    // Read whole, a picture whose data asks more than its size is refused before it is decoded.
    void dataPastItsSizeIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        const QByteArray rect = "<rect width=\"100\" height=\"100\" fill=\"#336699\"/>";
        QTest::newRow("svg holding pictures") << svgHoldingPictures(16000, "/usr/share/pixmaps/debian-logo.png")
                                              << false;
        QTest::newRow("svg holding an svg") << svgOf("<image width=\"9\" height=\"9\" xlink:href=\"data:image/svg+xml;"
                                                     "base64,PHN2Zy8+\"/>")
                                            << false;
        QTest::newRow("svg naming a file") << svgOf("<image width=\"9\" height=\"9\" href=\"/etc/hostname\"/>") << false;
        QTest::newRow("svg, image of another prefix") << svgOf("<s:image xmlns:s=\"http://www.w3.org/2000/svg\"/>")
                                                      << false;
        QTest::newRow("svg, filter picture") << svgOf("<filter id=\"f\"><feImage xlink:href=\"#r\"/></filter>") << false;
        QTest::newRow("svg, copy from another file") << svgOf("<use xlink:href=\"other.svg#a\"/>") << false;
        QTest::newRow("svg, copy of its own") << svgOf("<defs>" + rect.left(5) + " id=\"a\"" + rect.mid(5) +
                                                       "</defs><use xlink:href=\"#a\"/><use href=\" #a\"/>")
                                              << true;
        QTest::newRow("svg, entity") << svgOf(rect, "<!DOCTYPE svg [<!ENTITY e SYSTEM \"/etc/hostname\">]>\n") << false;
        QTest::newRow("svg, style sheet") << svgOf(rect, "<?xml-stylesheet type=\"text/css\" href=\"a.css\"?>\n")
                                          << false;
        QTest::newRow("svg, outside style") << svgOf("<style>@import url(a.css);</style>" + rect) << false;
        QTest::newRow("svg, outside fill") << svgOf("<rect width=\"9\" height=\"9\" fill=\"url(http://x/#g)\"/>")
                                           << false;
        QTest::newRow("svg, own fill") << svgOf("<linearGradient id=\"g\"/><rect width=\"9\" height=\"9\" "
                                                "style=\"fill: url( '#g')\"/>")
                                       << true;
        QTest::newRow("svg, copies within the bound") << svgOfCopies(4, 10) << true;
        QTest::newRow("svg, copies past the bound") << svgOfCopies(6, 10) << false;
        QTest::newRow("svg, a copy of itself") << svgOf("<g id=\"a\"><use xlink:href=\"#a\"/></g>") << false;
        QTest::newRow("svg, nested too deep") << svgOf(QByteArray("<g>").repeated(300) + QByteArray("</g>").repeated(300))
                                              << false;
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
        const QByteArray text = QByteArray("Comment\0\0", 9) + compressedZeros(2 << 20);
        QTest::newRow("png, compressed text") << withChunk(greyPng(10, 10), "zTXt", text) << false;
        const QByteArray international = QByteArray("Comment\0\1\0en\0\0", 14) + compressedZeros(2 << 20);
        QTest::newRow("png, compressed international text") << withChunk(greyPng(10, 10), "iTXt", international)
                                                            << false;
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

    // The size an SVG's reader gives it, from its root alone.
    void anSvgsSizeComesFromItsRoot_data() {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QSize>("size");
        QTest::newRow("pixels") << QByteArray("width=\"64\" height=\"32\"") << QSize(64, 32);
        QTest::newRow("units") << QByteArray("width=\"10mm\" height=\"1in\"") << QSize(35, 90);
        QTest::newRow("view box only") << QByteArray("viewBox=\"0 0 300,150\"") << QSize(300, 150);
        QTest::newRow("share of the view box") << QByteArray("width=\"50%\" height=\"100\" viewBox=\"0 0 300 150\"")
                                               << QSize(150, 100);
        QTest::newRow("nothing") << QByteArray() << QSize();
        QTest::newRow("a share of nothing") << QByteArray("width=\"50%\" height=\"100%\"") << QSize();
    }
    void anSvgsSizeComesFromItsRoot() {
        QFETCH(QByteArray, root);
        QFETCH(QSize, size);
        const QByteArray bytes = "<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + "><rect width=\"5\" height=\"5\"/></svg>";
        const SvgScan scan = scanSvg(bytes, true);
        QCOMPARE(scan.size, size);
        // As the SVG reader itself tells it.
        if (!size.isValid()) return;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(QImageReader(&buffer, "svg").size(), size);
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

    // An SVG is drawn at the size asked, whatever its own.
    void anSvgIsDrawnAtTheSizeAsked() {
        const QByteArray bytes = svg(8, 4, 0, true);
        PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        header.size = QSize(80, 40);
        QString problem;
        QCOMPARE(decodePicture(bytes, header, header.size, DecodeStop(), &problem).size(), QSize(80, 40));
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
        QTest::newRow("jpeg padded before its size") << late << jpegHeaderEnd(late);
        const QByteArray lateSvg = svg(8000, 8000, 3000000, true) + QByteArray(1000000, ' ');
        // An SVG's size is known once its root element's start tag has come.
        QTest::newRow("svg with a comment before its root") << lateSvg << lateSvg.indexOf("<rect");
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

    // Read again as its bytes come, however they are cut, an SVG's size is known with the byte
    // that ends its root's start tag, and no sooner.
    void anSvgIsReadOnAsItComes_data() {
        QTest::addColumn<int>("chunk");
        for (const int chunk : {1, 2, 3, 5, 16, 1000}) QTest::addRow("%d", chunk) << chunk;
    }
    void anSvgIsReadOnAsItComes() {
        QFETCH(int, chunk);
        const QByteArray root = "<svg xmlns=\"http://www.w3.org/2000/svg\" data-x=\"a > b\" width=\"64\" height='32'>";
        const QByteArray prolog = "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- a - b > c ->-->\n<?pi x?>"
                                  "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\">\n";
        const QByteArray bytes = prolog + root + "<rect width=\"5\" height=\"5\"/></svg>\n";
        PictureArrival arrival{PictureLimits()};
        for (int at = 0; at < bytes.size(); at += chunk) {
            const Verdict verdict = arrival.add(bytes.mid(at, chunk));
            QVERIFY2(verdict == (at + chunk < prolog.size() + root.size() ? Verdict::Incomplete : Verdict::Accepted), qPrintable(QString("%1 at %2: %3").arg(int(verdict)).arg(at).arg(arrival.header().problem)));
        }
        QCOMPARE(arrival.finish(), Verdict::Accepted);
        QCOMPARE(arrival.header().size, QSize(64, 32));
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
        QTest::newRow("svg holding pictures") << "svgpictures:16000" << "10" << 3 << QSize();
        QTest::newRow("jpeg of many scans") << "scansjpeg:1024:1024:5000" << "11" << 3 << QSize();
        QTest::newRow("png inflating past its size") << "zlibpng:100:100:64" << "12" << 3 << QSize();
        QTest::newRow("png of 16 bits") << "deeppng:300:200" << "13" << 1 << QSize(150, 100);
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

    // A picture past the budget is refused; once the others are let go it shows.
    void picturesPastTheBudgetAreRefused() {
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
