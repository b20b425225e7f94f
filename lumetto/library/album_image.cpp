#include "library/album_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include "base/whole_file.h"
#include "platform/core/debug_sink.h"

namespace {

constexpr double kHeightPerWidth = 1.32;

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
    QImageReader reader(source, format.toLatin1());
    // Every orientation, not only a quarter turn: a picture taken upside down stays readable.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    debugLine(QStringLiteral("extractImageWithGoldRatio %1x%2").arg(picture.width()).arg(picture.height()));
    bool saved = false;
    QString why;
    if (picture.isNull()) {
        why = reader.errorString();
    } else if (width > 0) {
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
