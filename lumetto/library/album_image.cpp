#include "library/album_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QUrl>

#include "base/whole_file.h"
#include "library/picture_decode.h"
#include "library/picture_header.h"
#include "platform/core/debug_sink.h"

namespace {

constexpr double kHeightPerWidth = 1.32;

// The source within the pictures' limits, decoded no larger than a square of `side` needs to
// be covered whichever way it is turned; a null image with the reason when it is refused.
QImage readAlbumSource(const QString& source, int side, QString* why) {
    const PictureLimits limits;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return QImage();
    }
    const QByteArray bytes = file.read(limits.maxBytes + 1);
    const PictureHeader header = readPictureHeader(bytes, true, limits);
    if (header.verdict != PictureHeader::Verdict::Accepted) {
        *why = QStringLiteral("the picture %1 is not taken: %2").arg(source, header.problem);
        return QImage();
    }
    QString problem;
    const QImage picture = decodePicture(bytes, header, shownPictureSize(header.size, QSize(side, side)), DecodeStop(),
                                         &problem, true);
    if (picture.isNull()) *why = QStringLiteral("the picture %1 cannot be read: %2").arg(source, problem);
    return picture;
}

void debugLine(const QString& text) {
    if (!platform::DebugSinkEnabled()) return;
    const QByteArray line = text.toUtf8() + '\n';
    platform::WriteDebugText(line.constData(), static_cast<size_t>(line.size()));
}

}  // namespace

QString localPicturePath(const QString& picture) {
    return picture.startsWith(QLatin1String("file:")) ? QUrl(picture).toLocalFile() : picture;
}

QImage extractImageWithGoldRatio(const QImage& picture) {
    const int w = picture.width();
    const int h = picture.height();
    if (w * kHeightPerWidth > h) {
        const int newWidth = static_cast<int>(h / kHeightPerWidth);
        return picture.copy((w - newWidth) / 2, 0, newWidth, h);
    }
    const int newHeight = static_cast<int>(w * kHeightPerWidth);
    return picture.copy(0, (h - newHeight) / 2, w, newHeight);
}

bool saveAlbumImage(const QString& source, const QString& destination, int width, const QString& format,
                    QString* problem) {
    bool saved = false;
    QString why;
    // Every orientation, not only a quarter turn: a picture taken upside down stays readable.
    const QImage picture = width > 0 ? readAlbumSource(source, int(width * kHeightPerWidth) + 1, &why) : QImage();
    debugLine(QStringLiteral("extractImageWithGoldRatio %1x%2").arg(picture.width()).arg(picture.height()));
    if (!picture.isNull()) {
        const QImage album = extractImageWithGoldRatio(picture).scaledToWidth(width, Qt::SmoothTransformation);
        // Encoded first: the file's write then fails, if it does, with the system's reason.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format.toLatin1());
        if (!writer.write(album)) why = writer.errorString();
        else saved = writeWholeFile(destination, encoded, {}, &why);
    }
    if (!saved && problem != nullptr) *problem = why;
    debugLine(QStringLiteral("AlbumImageSave %1").arg(saved ? "true" : "false"));
    return saved;
}
