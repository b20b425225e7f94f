#include "library/picture_header.h"

#include <QString>

#include <algorithm>

#include "library/jpeg_decoder.h"
#include "library/picture_signature.h"
#include "library/png_decoder.h"

namespace {

// An XML text's root element comes within this many bytes, or the text is no picture.
constexpr int kXmlRootBytes = 64 * 1024;
// A text shows no control character within this many first bytes, and every signature is shorter.
constexpr int kTextBytes = 64;
// Sides of an item that asks for one side only.
constexpr int kUnbounded = 1 << 20;

PictureHeader refused(PictureHeader header, const QString& problem) {
    header.verdict = PictureHeader::Verdict::Refused;
    header.problem = problem;
    return header;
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

// The start of a text in UTF-16 (after its byte-order mark) in UTF-8, for its root to be read.
QByteArray utf16Start(const QByteArray& bytes) {
    const bool little = bytes.startsWith("\xff\xfe");
    const int units = std::min(bytes.size(), 2 * kXmlRootBytes) / 2 - 1;
    QString text(std::max(units, 0), Qt::Uninitialized);
    for (int i = 0; i < units; ++i) {
        const uchar first = uchar(bytes[2 + 2 * i]), second = uchar(bytes[3 + 2 * i]);
        text[i] = little ? QChar(first, second) : QChar(second, first);
    }
    return text.toUtf8();
}

// A header of bytes in no taken format: refused, named as far as is known.
PictureHeader notTaken(const QByteArray& bytes, bool whole) {
    PictureHeader header;
    if (bytes.startsWith("\x1f\x8b")) {  // a gzip stream: a compressed drawing or anything else
        header.format = "gzip";
        return refused(header, QStringLiteral("compressed data is not taken"));
    }
    const bool utf16 = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    switch (xmlRoot(utf16 ? utf16Start(bytes) : bytes)) {
        case XmlRoot::Svg:
            header.format = "svg";
            return refused(header, QStringLiteral("drawings (SVG) are not taken"));
        case XmlRoot::Other:  // a page of the service: no picture of any format
            return refused(header, QStringLiteral("not a picture"));
        case XmlRoot::NotYet:
            if (bytes.size() < (utf16 ? 2 : 1) * kXmlRootBytes) {
                if (!whole) return header;
                return refused(header, QStringLiteral("not a picture"));
            }
            // Named, so that the engine's network drops it as it drops a drawing.
            header.format = "xml";
            return refused(header, QStringLiteral("XML whose root comes after %1 bytes is not taken").arg(kXmlRootBytes));
        case XmlRoot::NotXml:
            break;
    }
    // Named when it is no text, so that the engine's network drops it as it drops a drawing:
    // its reader there would be one of another format's (an icon's, a GIF's).
    const auto control = [](char c) { return (uchar(c) < 0x20 && !QByteArray("\t\n\f\r").contains(c)) || c == 0x7f; };
    const QByteArray start = bytes.left(kTextBytes);
    if (std::any_of(start.begin(), start.end(), control)) header.format = "binary";
    else if (!whole && bytes.size() < kTextBytes) return header;
    return refused(header, QStringLiteral("it is not a PNG or JPEG picture"));
}

}  // namespace

QByteArray signatureFormat(const QByteArray& bytes) {
    if (bytes.startsWith(kPngSignature)) return "png";
    if (bytes.startsWith(kJpegSignature)) return "jpeg";
    return QByteArray();
}

bool decodesTooLarge(QSize size, const PictureLimits& limits) {
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels > qint64(limits.maxSize.width()) * limits.maxSize.height() || size.width() > limits.maxSide ||
           size.height() > limits.maxSide;
}

PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits) {
    if (bytes.size() > limits.maxBytes)
        return refused(PictureHeader(), QStringLiteral("more than %1 bytes").arg(limits.maxBytes));
    const QByteArray format = signatureFormat(bytes);
    if (format.isEmpty()) return notTaken(bytes, whole);
    PictureHeader header = format == "png" ? readPngHeader(bytes, whole, limits) : readJpegHeader(bytes, whole, limits);
    header.format = format;
    if (header.verdict == PictureHeader::Verdict::Refused) return header;
    // A size told before the header is whole is checked at once.
    if (header.size.isValid() && decodesTooLarge(header.size, limits))
        return refused(header, QStringLiteral("%1 x %2 pixels is too large").arg(header.size.width()).arg(header.size.height()));
    if (header.verdict == PictureHeader::Verdict::Incomplete) {
        if (!whole) return header;
        return refused(header, QStringLiteral("its size cannot be read"));
    }
    if (header.size.isEmpty()) return refused(header, QStringLiteral("its size cannot be read"));
    header.decodedBytes = qint64(header.size.width()) * header.size.height() * 4;
    return header;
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
