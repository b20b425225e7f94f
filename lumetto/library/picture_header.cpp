#include "library/picture_header.h"

#include <QString>

#include <algorithm>
#include <array>

#include "base/image_utils.h"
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

// The root element of a text that starts as XML does, read a character at a time as the text
// comes: past a byte-order mark, white space, the declaration, processing instructions,
// comments and a document type (its quoted texts and internal subset included).
class XmlRootReader {
public:
    // Reads on through `bytes`, all of the text so far (UTF-8, or UTF-16 after its byte-order mark).
    XmlRoot read(const QByteArray& bytes, bool utf16) {
        if (at_ == 0) at_ = utf16 ? 2 : bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
        const int step = utf16 ? 2 : 1;
        const bool little = bytes.startsWith("\xff\xfe");
        for (; root_ == XmlRoot::NotYet && read_ < kXmlRootBytes && at_ + step <= bytes.size(); at_ += step, ++read_) {
            char c = bytes[at_];
            if (utf16) {
                const uchar low = uchar(bytes[at_ + (little ? 0 : 1)]), high = uchar(bytes[at_ + (little ? 1 : 0)]);
                c = high == 0 && low < 0x80 ? char(low) : '\x80';  // only the ASCII marks count
            }
            take(c);
        }
        return root_;
    }

private:
    enum class Place { Between, Open, Bang, Instruction, Comment, Declaration, Name };

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void take(char c) {
        switch (place_) {
            case Place::Between:
                if (c == '<') place_ = Place::Open;
                else if (!space(c)) root_ = XmlRoot::NotXml;
                break;
            case Place::Open:
                last_ = {0, 0};
                if (c == '?') {
                    place_ = Place::Instruction;
                } else if (c == '!') {
                    place_ = Place::Bang;
                    bang_.clear();
                } else {
                    place_ = Place::Name;
                    name(c);
                }
                break;
            case Place::Bang:  // "<!": a comment when "--" follows, else a declaration from the "!"
                if (c == '-' && bang_.size() < 2) {
                    bang_ += c;
                    if (bang_ == "--") place_ = Place::Comment;
                    break;
                }
                place_ = Place::Declaration;
                depth_ = 0;
                quote_ = 0;
                for (const char earlier : bang_) declaration(earlier);
                declaration(c);
                break;
            case Place::Instruction:
                if (c == '>' && last_[1] == '?') place_ = Place::Between;
                remember(c);
                break;
            case Place::Comment:
                if (c == '>' && last_[0] == '-' && last_[1] == '-') place_ = Place::Between;
                remember(c);
                break;
            case Place::Declaration:
                declaration(c);
                break;
            case Place::Name:
                name(c);
                break;
        }
    }

    void remember(char c) { last_ = {last_[1], c}; }

    void declaration(char c) {
        if (quote_ != 0) quote_ = c == quote_ ? 0 : quote_;
        else if (c == '"' || c == '\'') quote_ = c;
        else if (c == '[') ++depth_;
        else if (c == ']') --depth_;
        else if (c == '>' && depth_ <= 0) place_ = Place::Between;
    }

    void name(char c) {
        if (!QByteArray(" \t\r\n/>").contains(c)) {
            name_ += c;
            return;
        }
        root_ = name_.mid(name_.lastIndexOf(':') + 1) == "svg" ? XmlRoot::Svg : XmlRoot::Other;
    }

    int at_ = 0;    // the next byte to read
    int read_ = 0;  // characters read
    Place place_ = Place::Between;
    XmlRoot root_ = XmlRoot::NotYet;
    std::array<char, 2> last_{};  // the last two characters of an instruction or comment
    QByteArray bang_;
    int depth_ = 0;
    char quote_ = 0;
    QByteArray name_;
};

// A header of bytes in no taken format: refused, named as far as is known.
PictureHeader notTaken(const QByteArray& bytes, bool whole, XmlRootReader& xml) {
    PictureHeader header;
    // Too few bytes to tell a byte-order mark or a compressed stream: more are waited for.
    if (!whole && bytes.size() < 3) return header;
    if (bytes.startsWith("\x1f\x8b")) {  // a gzip stream: a compressed drawing or anything else
        header.format = "gzip";
        return refused(header, QStringLiteral("compressed data is not taken"));
    }
    const bool utf16 = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    switch (xml.read(bytes, utf16)) {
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

// Which of the size limits a picture of `size` is past, with the limit.
QString tooLarge(QSize size, const PictureLimits& limits) {
    const int side = std::max(size.width(), size.height());
    if (side > limits.maxSide)
        return QStringLiteral("a side of %1 pixels is longer than the %2 a picture may have").arg(side).arg(limits.maxSide);
    return QStringLiteral("%1 x %2 pixels is more than the %3 x %4 a picture may have")
        .arg(size.width())
        .arg(size.height())
        .arg(limits.maxSize.width())
        .arg(limits.maxSize.height());
}

// A photo past its limits: too many pixels, or a side past the longest.
QString tooLargePhoto(QSize size, const PictureLimits& limits) {
    const int side = std::max(size.width(), size.height());
    if (side > limits.maxSide)
        return QStringLiteral("a side of %1 pixels is longer than the %2 a picture may have; choose a smaller picture")
            .arg(side)
            .arg(limits.maxSide);
    const qint64 pixels = qint64(size.width()) * size.height();
    return QStringLiteral("%1 x %2 pixels (%3 megapixels) is more than the %4 megapixels a picture may have; "
                          "choose a smaller picture")
        .arg(size.width())
        .arg(size.height())
        .arg(double(pixels) / 1e6, 0, 'f', 1)
        .arg(limits.maxPhotoPixels / 1000000);
}

// Why a picture of `size` is past the limits, or nothing.
QString pastLimits(QSize size, const PictureLimits& limits) {
    if (limits.maxPhotoPixels <= 0) return decodesTooLarge(size, limits) ? tooLarge(size, limits) : QString();
    const bool past = qint64(size.width()) * size.height() > limits.maxPhotoPixels || size.width() > limits.maxSide ||
                      size.height() > limits.maxSide;
    return past ? tooLargePhoto(size, limits) : QString();
}

// The least reduction that decodes a picture of `size` within the pixels of the limits: 1
// where they take no photos.
int leastReduction(QSize size, const PictureLimits& limits) {
    if (limits.maxPhotoPixels <= 0) return 1;
    for (const int reduction : {1, 2, 4})
        if (!decodesTooLarge(reducedSize(size, reduction), limits)) return reduction;
    return 8;
}

}  // namespace

QString tooManyBytes(qint64 bytes, const PictureLimits& limits) {
    if (limits.maxPhotoPixels <= 0) return QStringLiteral("more than %1 bytes").arg(limits.maxBytes);
    return QStringLiteral("its file of %1 MB is larger than the %2 MB a picture may have; choose a smaller file")
        .arg(double(bytes) / (1 << 20), 0, 'f', 1)
        .arg(limits.maxBytes >> 20);
}

PictureLimits photoLimits() {
    PictureLimits limits;
    limits.maxBytes = qint64(30) << 20;
    limits.maxPhotoPixels = 50 * 1000 * 1000;
    return limits;
}

QSize reducedSize(QSize size, int reduction) {
    return QSize((size.width() + reduction - 1) / reduction, (size.height() + reduction - 1) / reduction);
}

int decodeReduction(QSize size, QSize shown, int least) {
    for (const int reduction : {8, 4, 2}) {
        const QSize reduced = reducedSize(size, reduction);
        if (reduction <= least || (reduced.width() >= shown.width() && reduced.height() >= shown.height()))
            return std::max(reduction, least);
    }
    return std::max(1, least);
}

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

QSize PictureHeader::stored(QSize upright) const {
    return orientationTurnsSides(orientation) ? upright.transposed() : upright;
}

struct PictureHeaderReader::State {
    XmlRootReader xml;
    JpegHeaderReader jpeg;
    PictureHeader header;
};

PictureHeaderReader::PictureHeaderReader(PictureLimits limits) : limits_(limits), state_(std::make_unique<State>()) {}

PictureHeaderReader::~PictureHeaderReader() = default;

PictureHeader PictureHeaderReader::read(const QByteArray& bytes, bool whole) {
    PictureHeader& header = state_->header;
    if (header.verdict != PictureHeader::Verdict::Incomplete) return header;
    if (bytes.size() > limits_.maxBytes) return header = refused(PictureHeader(), tooManyBytes(bytes.size(), limits_));
    const QByteArray format = signatureFormat(bytes);
    if (format.isEmpty()) return header = notTaken(bytes, whole, state_->xml);
    header = format == "png" ? readPngHeader(bytes, whole, limits_) : state_->jpeg.read(bytes, whole);
    header.format = format;
    if (header.verdict == PictureHeader::Verdict::Refused) return header;
    // A size told before the header is whole is checked at once.
    if (header.size.isValid()) {
        const QString past = pastLimits(header.size, limits_);
        if (!past.isEmpty()) return header = refused(header, past);
    }
    if (header.verdict == PictureHeader::Verdict::Incomplete) {
        if (!whole) return header;
        return header = refused(header, QStringLiteral("its size cannot be read"));
    }
    if (header.size.isEmpty()) return header = refused(header, QStringLiteral("its size cannot be read"));
    header.reduction = leastReduction(header.size, limits_);
    // libpng gives an interlaced picture's rows in passes over the whole: it is decoded whole.
    if (header.reduction > 1 && format == "png" && header.passes > 1)
        return header = refused(header, QStringLiteral("an interlaced PNG of more than %1 x %2 pixels is not taken; "
                                                       "save it without interlacing")
                                            .arg(limits_.maxSize.width())
                                            .arg(limits_.maxSize.height()));
    const QSize reduced = reducedSize(header.size, header.reduction);
    header.decodedBytes = qint64(reduced.width()) * reduced.height() * 4;
    return header;
}

PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits) {
    return PictureHeaderReader(limits).read(bytes, whole);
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
