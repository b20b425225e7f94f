#include "library/picture_header.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <iterator>

namespace {

// The formats whose reader tells the size the picture decodes to from its header.
const char* const kTakenFormats[] = {"png", "jpeg", "gif", "bmp", "svg"};
// Every taken format is known by its first bytes.
constexpr int kSignatureBytes = 64;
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

PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits) {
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
    header.size = reader.size();
    if (!header.size.isValid()) {
        if (!whole) return header;
        return refused(header, QStringLiteral("its size cannot be read"));
    }
    if (decodesTooLarge(header.size, limits))
        return refused(header, QStringLiteral("%1 x %2 pixels is too large").arg(header.size.width()).arg(header.size.height()));
    // At least four bytes a pixel: the page shows every picture in 32 bits.
    const QImage::Format decoded = reader.imageFormat();
    const int bits = decoded == QImage::Format_Invalid ? 32 : std::max(32, int(QImage::toPixelFormat(decoded).bitsPerPixel()));
    header.decodedBytes = qint64(header.size.width()) * header.size.height() * bits / 8;
    header.verdict = PictureHeader::Verdict::Accepted;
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
