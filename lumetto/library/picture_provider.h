// The pages' pictures (book covers, intro pictures, album pictures) as
// "image://picture/<address>", the address percent-encoded: an http(s), file: or qrc: URL.
// A picture is read whole within the byte limit, its header is read at every chunk, and it is
// decoded only when its format and size are taken (see picture_header.h), straight to the size
// its item shows (sourceSize). The decoded pictures held at once stay within the budget; a
// picture past it, like a refused one, ends as an error and its item keeps its placeholder.
#ifndef LUMETTO_LIBRARY_PICTURE_PROVIDER_H
#define LUMETTO_LIBRARY_PICTURE_PROVIDER_H

#include <QQuickAsyncImageProvider>

#include <memory>

#include "library/picture_budget.h"
#include "library/picture_header.h"

class PictureProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kName = "picture";

    PictureProvider(PictureLimits limits, std::shared_ptr<PictureBudget> budget)
        : limits_(limits), budget_(std::move(budget)) {}

    // Called on the engine's picture thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    const PictureLimits limits_;
    const std::shared_ptr<PictureBudget> budget_;
};

#endif
