// The pages' pictures (book covers, intro pictures, album pictures) as
// "image://picture/<address>", the address percent-encoded: an http(s), file: or qrc: URL. An
// http(s) picture's redirects are followed here, each hop a request of its own whose reply reads no
// further ahead than its read buffer from its first byte (see redirect_rule.h for where they may lead).
// A picture is read whole within the byte limit, its header is read at every chunk, and it is
// decoded only when its format, size and data are taken (see picture_header.h), straight to the
// size its item shows (sourceSize). Decoding happens on threads of the provider's own, each
// decode within its time (see picture_decode.h) and a slow one stepping aside for the others
// (see picture_decoders.h), so that a slow picture holds up neither the others nor the engine. When the provider goes (the program quits) every decode stops, and
// none runs or starts once its destructor has returned. The decoded pictures held at once stay
// within the budget: a picture that does not fit waits, and is decoded once pictures are let
// go (see picture_budget.h); a refused one ends as an error and its item keeps its placeholder.
// A web picture refused for what came (its size, format, redirect or encoding) is remembered, and
// asked for again it fails at once (see refused_pictures.h).
#ifndef LUMETTO_LIBRARY_PICTURE_PROVIDER_H
#define LUMETTO_LIBRARY_PICTURE_PROVIDER_H

#include <QQuickAsyncImageProvider>

#include <memory>

#include "library/picture_budget.h"
#include "library/picture_decode.h"
#include "library/picture_header.h"
#include "library/refused_pictures.h"

class PictureDecoders;

class PictureProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kName = "picture";

    PictureProvider(PictureLimits limits, std::shared_ptr<PictureBudget> budget, int decodeMs = DecodeStop::kDefaultMs,
                    std::shared_ptr<RefusedPictures> refused = std::make_shared<RefusedPictures>());
    // Stops the decodes under way and waits for them to end; none starts after.
    ~PictureProvider() override;

    // Called on the engine's picture thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // For its owner to close: the engine keeps the provider for as long as any response lives,
    // which can be past the engine's own end.
    const std::shared_ptr<PictureDecoders>& decoders() const { return decoders_; }

private:
    const PictureLimits limits_;
    const std::shared_ptr<PictureBudget> budget_;
    const int decodeMs_;
    const std::shared_ptr<RefusedPictures> refused_;
    // Shared with the responses, which may outlive the provider.
    const std::shared_ptr<PictureDecoders> decoders_;
};

#endif
