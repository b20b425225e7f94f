// The QML engine's network access: every request asks for the body as it is, and a reply that
// comes compressed anyway is aborted (see plain_network_access.h); a reply that announces or
// delivers more than the byte limit is aborted (the network reads no more than one byte past
// it before the check sees it), and so is a picture whose header, read on with every chunk until
// it tells the size, comes in a refused format or says it decodes past the size limit (see
// picture_header.h), so one picture cannot fill the memory; the page then shows it as not
// loaded and keeps its default picture. Redirects are left to the engine, which follows each with
// a request of its own that comes through here for its limits. The pages' own pictures come
// through PictureProvider, which also holds them to the budget. An address refused so is
// remembered (see refused_pictures.h): asked for again, it fails at once without the network.
#ifndef LUMETTO_LIBRARY_PICTURE_NETWORK_H
#define LUMETTO_LIBRARY_PICTURE_NETWORK_H

#include <QQmlNetworkAccessManagerFactory>

#include <memory>

#include "library/picture_header.h"
#include "library/refused_pictures.h"

class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit PictureNetworkFactory(PictureLimits limits = PictureLimits(),
                                   std::shared_ptr<RefusedPictures> refused = std::make_shared<RefusedPictures>())
        : limits_(limits), refused_(std::move(refused)) {}
    // Called on the engine's loader threads as well as the GUI thread.
    QNetworkAccessManager* create(QObject* parent) override;

private:
    const PictureLimits limits_;
    const std::shared_ptr<RefusedPictures> refused_;
};

#endif
