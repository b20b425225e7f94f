#include "library/picture_header.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <iterator>

#include "library/picture_work.h"

namespace {

const char* const kTakenFormats[] = {"png", "jpeg", "gif", "bmp"};
// Every format the readers know is known by this many first bytes.
constexpr int kSignatureBytes = 64;
// An XML text's root element comes within this many bytes, or the text is no picture.
constexpr int kXmlRootBytes = 64 * 1024;
// A PNG's signature and its IHDR chunk: length, type, the sizes and five bytes, CRC.
constexpr int kPngHeaderBytes = 8 + 8 + 13 + 4;
// Sides of an item that asks for one side only.
constexpr int kUnbounded = 1 << 20;

PictureHeader refused(PictureHeader header, const QString& problem) {
    header.verdict = PictureHeader::Verdict::Refused;
    header.problem = problem;
    return header;
}

quint32 bigEndian(const QByteArray& bytes, int at, int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | uchar(bytes[at + i]);
    return value;
}

// The taken formats by their first bytes; none for any other.
QByteArray signatureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.startsWith("\xff\xd8\xff")) return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith("BM")) return "bmp";
    return QByteArray();
}

enum class XmlRoot { NotXml, NotYet, Svg, Other };

// The root element of a text that starts as XML does: past a byte-order mark, white space, the
// declaration, processing instructions, comments and a document type (its quoted texts and
// internal subset included).
XmlRoot xmlRoot(const QByteArray& bytes) {
    const int end = std::min(bytes.size(), kXmlRootBytes);
    int at = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    const auto after = [&bytes, end](const char* closing, int from) {
        const int found = bytes.indexOf(closing, from);
        return found < 0 || found + int(qstrlen(closing)) > end ? -1 : found + int(qstrlen(closing));
    };
    for (bool prolog = true; prolog;) {
        while (at < end && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
        if (at >= end) return XmlRoot::NotYet;
        if (bytes[at] != '<') return XmlRoot::NotXml;
        if (at + 1 >= end) return XmlRoot::NotYet;
        if (bytes[at + 1] == '?') {
            at = after("?>", at + 2);
        } else if (bytes.mid(at, 4) == "<!--") {
            at = after("-->", at + 4);
        } else if (bytes[at + 1] == '!') {
            int depth = 0;
            char quote = 0;
            for (++at; at < end; ++at) {
                const char c = bytes[at];
                if (quote != 0) quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'') quote = c;
                else if (c == '[') ++depth;
                else if (c == ']') --depth;
                else if (c == '>' && depth <= 0) break;
            }
            at = at < end ? at + 1 : -1;
        } else {
            prolog = false;
        }
        if (at < 0) return XmlRoot::NotYet;
    }
    int name = at + 1;
    while (name < end && !QByteArray(" \t\r\n/>").contains(bytes[name])) ++name;
    if (name >= end) return XmlRoot::NotYet;
    QByteArray root = bytes.mid(at + 1, name - at - 1);
    root = root.mid(root.lastIndexOf(':') + 1);
    return root == "svg" ? XmlRoot::Svg : XmlRoot::Other;
}

// The size in a PNG's IHDR, the chunk that comes first; invalid when it is no IHDR.
QSize pngSize(const QByteArray& bytes) {
    if (bigEndian(bytes, 8, 4) != 13 || bytes.mid(12, 4) != "IHDR") return QSize();
    const quint32 width = bigEndian(bytes, 16, 4), height = bigEndian(bytes, 20, 4);
    return QSize(int(std::min<quint32>(width, INT_MAX)), int(std::min<quint32>(height, INT_MAX)));
}

// The size in a JPEG's frame header, reached by hopping from segment to segment, as its
// decoder does; invalid until it has come (or when a scan starts before it).
QSize jpegSize(const QByteArray& bytes) {
    const int count = bytes.size();
    int at = 2;  // after the start of image
    while (at + 4 <= count) {
        const uchar marker = uchar(bytes[at + 1]);
        if (uchar(bytes[at]) != 0xff || marker == 0xff) {  // stray or fill bytes before a marker
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // markers of no segment
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return QSize();
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > count) return QSize();
            return QSize(int(bigEndian(bytes, at + 7, 2)), int(bigEndian(bytes, at + 5, 2)));
        }
        at += 2 + int(bigEndian(bytes, at + 2, 2));
    }
    return QSize();
}

}  // namespace

bool isTakenPictureFormat(const QByteArray& format) {
    return std::any_of(std::begin(kTakenFormats), std::end(kTakenFormats),
                       [&format](const char* name) { return format == name; });
}

bool decodesTooLarge(QSize size, const PictureLimits& limits) {
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels > qint64(limits.maxSize.width()) * limits.maxSize.height() || size.width() > limits.maxSide ||
           size.height() > limits.maxSide;
}

PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits) {
    PictureHeader header;
    if (bytes.size() > limits.maxBytes)
        return refused(header, QStringLiteral("more than %1 bytes").arg(limits.maxBytes));
    header.format = signatureFormat(bytes);
    if (header.format.isEmpty()) {
        switch (xmlRoot(bytes)) {
            case XmlRoot::Svg:
                header.format = "svg";
                return refused(header, QStringLiteral("drawings (SVG) are not taken"));
            case XmlRoot::Other:  // a page of the service: no picture of any format
                return refused(header, QStringLiteral("not a picture"));
            case XmlRoot::NotYet:
                if (bytes.size() < kXmlRootBytes) {
                    if (!whole) return header;
                    return refused(header, QStringLiteral("not a picture"));
                }
                // Named, so that the engine's network drops it as it drops a drawing.
                header.format = "xml";
                return refused(header, QStringLiteral("XML whose root comes after %1 bytes is not taken").arg(kXmlRootBytes));
            case XmlRoot::NotXml:
                break;
        }
        if (!whole && bytes.size() < kSignatureBytes) return header;
        // Named for the reason only: whatever the readers make of it, it is not taken.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        header.format = QImageReader(&buffer).format();
        if (header.format.isEmpty()) return refused(header, QStringLiteral("not a picture"));
        if (header.format == "svg" || header.format == "svgz")
            return refused(header, QStringLiteral("drawings (SVG) are not taken"));
        return refused(header, QStringLiteral("pictures in %1 are not taken").arg(QString::fromLatin1(header.format)));
    }
    if (header.format == "png") {
        if (bytes.size() < kPngHeaderBytes) {
            if (!whole) return header;
            return refused(header, QStringLiteral("its size cannot be read"));
        }
        header.size = pngSize(bytes);
    } else if (header.format == "jpeg") {
        header.size = jpegSize(bytes);
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, header.format);
        reader.setAutoDetectImageFormat(false);
        header.size = reader.size();
        // A bitmap stored top down tells a negative height.
        if (header.format == "bmp" && header.size.height() < 0 && header.size.height() > INT_MIN)
            header.size.setHeight(-header.size.height());
    }
    if (!header.size.isValid() || header.size.isEmpty()) {
        if (!whole) return header;
        return refused(header, QStringLiteral("its size cannot be read"));
    }
    if (decodesTooLarge(header.size, limits))
        return refused(header, QStringLiteral("%1 x %2 pixels is too large").arg(header.size.width()).arg(header.size.height()));
    // At least four bytes a pixel: the page shows every picture in 32 bits.
    header.decodedBytes = qint64(header.size.width()) * header.size.height() * 4;
    PictureWork work = plainWork(header.size);
    if (whole && header.format == "jpeg") work = jpegWork(bytes, header.size);
    else if (whole && header.format == "png") work = pngWork(bytes, header.size);
    if (!work.problem.isEmpty()) return refused(header, work.problem);
    header.decodingBytes = work.decodingBytes;
    header.verdict = PictureHeader::Verdict::Accepted;
    return header;
}

qint64 decodingBytes(const PictureHeader& header, QSize shown) {
    const qint64 shownBytes = qint64(shown.width()) * shown.height() * 4;
    return std::max(header.decodingBytes, 2 * shownBytes);
}

QSize shownPictureSize(QSize size, QSize requested) {
    const bool bothSides = requested.width() > 0 && requested.height() > 0;
    if (size.isEmpty() || (requested.width() <= 0 && requested.height() <= 0)) return size;
    const QSize box(requested.width() > 0 ? requested.width() : kUnbounded,
                    requested.height() > 0 ? requested.height() : kUnbounded);
    QSize shown = size.scaled(box, bothSides ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    if (bothSides && qint64(shown.width()) * shown.height() > 4 * qint64(box.width()) * box.height())
        shown = size.scaled(box, Qt::KeepAspectRatio);
    if (shown.width() >= size.width() || shown.height() >= size.height()) return size;
    return shown.expandedTo(QSize(1, 1));
}
