#include "library/album_image.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QMetaObject>
#include <QUrl>

#include "library/picture_budget.h"
#include "library/picture_header.h"
#include "platform/core/debug_sink.h"

namespace {

constexpr double kHeightPerWidth = 1.32;

// The source within the limits of a photo, decoded no larger than a square of `side` needs to
// be covered whichever way it is turned, within the bytes of the pages' whole picture budget;
// a null image with the reason when it is refused.
QImage readAlbumSource(const QString& source, int side, const DecodeStop& stop, QString* why) {
    const PictureLimits limits = photoLimits();
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return QImage();
    }
    // Its own size, where it has one: a pipe's bytes are counted as they are read.
    if (file.size() > limits.maxBytes) {
        *why = tooManyBytes(file.size(), limits);
        return QImage();
    }
    const QByteArray bytes = file.read((file.size() > 0 ? file.size() : limits.maxBytes) + 1);
    const PictureHeader header = readPictureHeader(bytes, true, limits);
    if (header.verdict != PictureHeader::Verdict::Accepted) {
        *why = header.problem;
        return QImage();
    }
    QString problem;
    const QSize shown = shownPictureSize(header.size, QSize(side, side));
    const qint64 decoding = decodingBytes(header, shown);
    if (decoding > PictureBudget::kDefaultBytes) {
        *why = QStringLiteral("decoding it would take %1 MB, more than the %2 MB pictures may take; "
                              "choose a smaller picture or save it as a baseline JPEG")
                   .arg((decoding + (1 << 20) - 1) >> 20)
                   .arg(PictureBudget::kDefaultBytes >> 20);
        return QImage();
    }
    const QImage picture = decodePicture(bytes, header, shown, stop, &problem);
    if (picture.isNull()) *why = QStringLiteral("it cannot be read: %1").arg(problem);
    return picture;
}

}  // namespace

DecodeStop albumDecodeStop() {
    DecodeStop stop;
    stop.clockCeilingMs = kAlbumClockCeilingMs;
    return stop;
}

void albumPictureTrace(const QString& text) {
    if (!platform::DebugSinkEnabled()) return;
    const QByteArray line = text.toUtf8() + '\n';
    platform::WriteDebugText(line.constData(), static_cast<size_t>(line.size()));
}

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

AlbumPicture makeAlbumPicture(const QString& source, int width, const QString& format, DecodeStop stop) {
    AlbumPicture made;
    if (width < 1) {
        made.problem = QStringLiteral("no album picture is %1 pixels wide").arg(width);
        return made;
    }
    // Every orientation, not only a quarter turn: a picture taken upside down stays readable.
    const QImage picture = readAlbumSource(source, int(width * kHeightPerWidth) + 1, stop, &made.problem);
    albumPictureTrace(QStringLiteral("extractImageWithGoldRatio %1x%2").arg(picture.width()).arg(picture.height()));
    if (picture.isNull()) {
        made.stopped = stop.fromOutside();
        return made;
    }
    const QImage album = extractImageWithGoldRatio(picture).scaledToWidth(width, Qt::SmoothTransformation);
    QBuffer buffer(&made.encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (!writer.write(album)) {
        made.problem = writer.errorString();
        made.encoded.clear();
    }
    return made;
}

AlbumPictureMaker::AlbumPictureMaker(std::function<qint64()> clockMs) : clockMs_(std::move(clockMs)) {
    thread_.setMaxThreadCount(1);
}

AlbumPictureMaker::~AlbumPictureMaker() { stop(); }

AlbumPictureMaker::Ticket AlbumPictureMaker::make(const QString& source, int width, const QString& format, Done done) {
    if (closing_ || finished_) return nullptr;
    Ticket ticket = std::make_shared<std::atomic<bool>>(false);
    // The thread reaches the maker only while the maker waits for it to end.
    thread_.start([this, source, width, format, done = std::move(done), cancelled = ticket] {
        DecodeStop stop = albumDecodeStop();
        stop.flags = {&stopping_, cancelled.get()};
        if (clockMs_) stop.clockMs = clockMs_;
        const AlbumPicture picture = makeAlbumPicture(source, width, format, stop);
        QMetaObject::invokeMethod(
            &receiver_, [this, done, picture] { if (!closing_) done(picture); }, Qt::QueuedConnection);
    });
    return ticket;
}

void AlbumPictureMaker::cancel(const Ticket& ticket) {
    if (ticket != nullptr) *ticket = true;
}

void AlbumPictureMaker::finish() {
    if (closing_) return;
    finished_ = true;
    stopping_ = true;
    thread_.clear();
    thread_.waitForDone();
    // What was made waits in this thread's event queue: handed over now, not after the quit.
    QCoreApplication::sendPostedEvents(&receiver_, QEvent::MetaCall);
    closing_ = true;
}

void AlbumPictureMaker::stop() {
    stopping_ = true;
    closing_ = true;
    thread_.clear();
    thread_.waitForDone();
}
