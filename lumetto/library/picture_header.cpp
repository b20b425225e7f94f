#include "library/picture_header.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <iterator>

#include "library/picture_work.h"

namespace {

// The formats whose reader tells the size the picture decodes to from its header.
const char* const kTakenFormats[] = {"png", "jpeg", "gif", "bmp", "svg"};
// Every taken format is known by its first bytes.
constexpr int kSignatureBytes = 64;
// What an SVG's reader holds for each element of its document.
constexpr qint64 kSvgElementBytes = 1024;
// Sides of an item that asks for one side only.
constexpr int kUnbounded = 1 << 20;

PictureHeader refused(PictureHeader header, const QString& problem) {
    header.verdict = PictureHeader::Verdict::Refused;
    header.problem = problem;
    return header;
}

}  // namespace

bool decodesTooLarge(QSize size, const PictureLimits& limits) {
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels > qint64(limits.maxSize.width()) * limits.maxSize.height() || size.width() > limits.maxSide ||
           size.height() > limits.maxSide;
}

PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits, SvgProgress* progress) {
    PictureHeader header;
    if (bytes.size() > limits.maxBytes)
        return refused(header, QStringLiteral("more than %1 bytes").arg(limits.maxBytes));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    header.format = reader.format();
    if (header.format.isEmpty()) {
        if (!whole && bytes.size() < kSignatureBytes) return header;
        return refused(header, QStringLiteral("not a picture"));
    }
    const auto taken = [&header](const char* name) { return header.format == name; };
    if (std::none_of(std::begin(kTakenFormats), std::end(kTakenFormats), taken))
        return refused(header, QStringLiteral("pictures in %1 are not taken").arg(QString::fromLatin1(header.format)));
    const bool svg = header.format == "svg";
    SvgScan scan;
    if (svg) {
        scan = scanSvg(bytes, whole, progress);
        // Other XML (a page of the service) is no picture of any format.
        if (scan.otherXml) header.format.clear();
        if (!scan.problem.isEmpty()) return refused(header, scan.problem);
        header.size = scan.size;
        if (!scan.rootRead && !whole) return header;
    } else {
        header.size = reader.size();
        // A bitmap stored top down tells a negative height.
        if (header.format == "bmp" && header.size.height() < 0 && header.size.height() > INT_MIN)
            header.size.setHeight(-header.size.height());
    }
    if (!header.size.isValid()) {
        if (!whole) return header;
        return refused(header, QStringLiteral("its size cannot be read"));
    }
    if (decodesTooLarge(header.size, limits))
        return refused(header, QStringLiteral("%1 x %2 pixels is too large").arg(header.size.width()).arg(header.size.height()));
    // At least four bytes a pixel: the page shows every picture in 32 bits.
    header.decodedBytes = qint64(header.size.width()) * header.size.height() * 4;
    PictureWork work = plainWork(header.size);
    if (svg) {
        // Drawn at its size, beside the document its reader holds: some bytes an element.
        work.decodingBytes = header.decodedBytes + scan.elements * kSvgElementBytes;
    } else if (whole && header.format == "jpeg") {
        work = jpegWork(bytes, header.size);
    } else if (whole && header.format == "png") {
        work = pngWork(bytes, header.size);
    }
    if (!work.problem.isEmpty()) return refused(header, work.problem);
    header.decodingBytes = work.decodingBytes;
    header.verdict = PictureHeader::Verdict::Accepted;
    return header;
}

qint64 decodingBytes(const PictureHeader& header, QSize shown) {
    const qint64 shownBytes = qint64(shown.width()) * shown.height() * 4;
    if (header.format == "svg") return shownBytes + header.decodingBytes - header.decodedBytes;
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
