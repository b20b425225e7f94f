// The QML engine's network access, which loads the service's pictures (book covers, intro
// pictures): a reply that announces or delivers more than the limit is aborted, so one picture
// cannot fill the memory; the page then shows it as not loaded.
#ifndef LUMETTO_LIBRARY_PICTURE_NETWORK_H
#define LUMETTO_LIBRARY_PICTURE_NETWORK_H

#include <QQmlNetworkAccessManagerFactory>
#include <QtGlobal>

class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kPictureReplyLimit = 8 << 20;

    explicit PictureNetworkFactory(qint64 maxBytes = kPictureReplyLimit) : maxBytes_(maxBytes) {}
    // Called on the engine's loader threads as well as the GUI thread.
    QNetworkAccessManager* create(QObject* parent) override;

private:
    const qint64 maxBytes_;
};

#endif
