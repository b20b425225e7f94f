#include "library/picture_decode.h"

#include <QImageReader>

#include <algorithm>
#include <iterator>
#include <cstring>

WatchedPictureBytes::WatchedPictureBytes(QByteArray bytes, DecodeStop stop) : bytes_(std::move(bytes)), stop_(stop) {
    timer_.start();
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool WatchedPictureBytes::seek(qint64 to) {
    if (to < 0 || to > bytes_.size() || !QIODevice::seek(to)) return false;
    at_ = to;
    return true;
}

qint64 WatchedPictureBytes::readData(char* data, qint64 size) {
    for (const std::atomic<bool>* flag : stop_.flags)
        if (flag != nullptr && flag->load()) stoppedFromOutside_ = true;
    if (timer_.elapsed() > stop_.ms) stoppedByTime_ = true;
    if (stopped()) return -1;
    const qint64 count = std::min(size, bytes_.size() - at_);
    if (count <= 0) return 0;
    std::memcpy(data, bytes_.constData() + at_, size_t(count));
    at_ += count;
    return count;
}

QByteArray pngPictureChunks(const QByteArray& png) {
    static const char* const kKept[] = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND", "gAMA", "cHRM", "sRGB"};
    constexpr int kSignature = 8;
    QByteArray kept = png.left(kSignature);
    for (int at = kSignature; at + 8 <= png.size();) {
        const qint64 length = qint64(uchar(png[at])) << 24 | uchar(png[at + 1]) << 16 | uchar(png[at + 2]) << 8 |
                              uchar(png[at + 3]);
        const QByteArray type = png.mid(at + 4, 4);
        const qint64 end = at + 12 + length;  // after its CRC
        const auto named = [&type](const char* name) { return type == name; };
        if (std::any_of(std::begin(kKept), std::end(kKept), named))
            kept += png.mid(at, int(std::min<qint64>(end, png.size()) - at));
        if (type == "IEND" || end >= png.size()) break;
        at = int(end);
    }
    return kept;
}

QImage decodePicture(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeStop stop,
                     QString* problem, bool upright) {
    if (!isTakenPictureFormat(header.format)) {
        if (problem != nullptr) *problem = QStringLiteral("pictures in %1 are not taken").arg(QString::fromLatin1(header.format));
        return QImage();
    }
    WatchedPictureBytes buffer(header.format == "png" ? pngPictureChunks(bytes) : bytes, stop);
    QImageReader reader(&buffer, header.format);
    // Its format's reader or none: a reader chosen for the content could be the SVG reader's.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(upright);
    // A picture of 16 bits a sample would be scaled in 16 bits, twice its size: it is decoded
    // whole and scaled once in 32 bits.
    const QImage::Format format = reader.imageFormat();
    const bool deep = format == QImage::Format_RGBA64 || format == QImage::Format_RGBX64 ||
                      format == QImage::Format_RGBA64_Premultiplied || format == QImage::Format_Grayscale16;
    if (shown != header.size && !deep) reader.setScaledSize(shown);
    QImage image = reader.read();
    if (buffer.stopped()) {
        if (problem != nullptr)
            *problem = buffer.stoppedByTime() ? QStringLiteral("its decoding took longer than %1 ms").arg(stop.ms)
                                              : QStringLiteral("its decoding was stopped");
        return QImage();
    }
    if (image.isNull()) {
        if (problem != nullptr) *problem = reader.errorString();
        return image;
    }
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Turned upright, its sides may have swapped: it is left whole, for the caller to cut.
    if (image.size() != shown && deep && !upright)
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
