// The QML engine's network access, which loads the service's pictures (book covers, intro
// pictures): a reply that announces or delivers more than the byte limit is aborted, and so is
// one whose header says it decodes past the size limit, so one picture cannot fill the memory;
// the page then shows it as not loaded and keeps its default picture.
#ifndef LUMETTO_LIBRARY_PICTURE_NETWORK_H
#define LUMETTO_LIBRARY_PICTURE_NETWORK_H

#include <QQmlNetworkAccessManagerFactory>
#include <QSize>
#include <QtGlobal>

class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kPictureReplyLimit = 8 << 20;
    // 4096 x 4096 pixels: 64 MB decoded.
    static constexpr int kMaxPixelSide = 4096;
    // No side longer than this, whatever the other.
    static constexpr int kMaxSide = 16384;

    explicit PictureNetworkFactory(qint64 maxBytes = kPictureReplyLimit,
                                   QSize maxSize = QSize(kMaxPixelSide, kMaxPixelSide))
        : maxBytes_(maxBytes), maxSize_(maxSize) {}
    // Called on the engine's loader threads as well as the GUI thread.
    QNetworkAccessManager* create(QObject* parent) override;

    // Whether a picture of `size` has more pixels than `maxSize` or a side past kMaxSide.
    static bool decodesTooLarge(QSize size, QSize maxSize);

private:
    const qint64 maxBytes_;
    const QSize maxSize_;
};

#endif
