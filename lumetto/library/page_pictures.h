// The pages' pictures of one QML engine: the network they come through and the provider that
// decodes them (see picture_network.h, picture_provider.h). The engine keeps its provider for
// as long as any picture response lives, and a response whose decode is under way when the
// engine goes is never freed, so the provider's own end cannot be relied on: close() stops
// every decode and waits for its thread. The program, which ends its process once its loop is
// over, only stops them then (stop()).
#ifndef LUMETTO_LIBRARY_PAGE_PICTURES_H
#define LUMETTO_LIBRARY_PAGE_PICTURES_H

#include <memory>

#include "library/picture_network.h"

class PictureDecoders;
class QQmlEngine;

class PagePictures {
public:
    PagePictures();
    // Closes, if that has not been done.
    ~PagePictures();
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;

    // Gives the engine its network and picture provider, once; this object outlives the engine.
    void install(QQmlEngine& engine);
    // Stops the decodes under way and waits for them to end; none starts after.
    void close();
    // Stops them without waiting: none starts after, and those under way end on their own (a
    // decode only makes a picture in memory). close() still waits for them.
    void stop();
    // Installed and not stopped: decodes may start.
    bool open() const { return decoders_ != nullptr; }
    // The addresses refused in this run, shared by the network and the provider.
    const std::shared_ptr<RefusedPictures>& refusedPictures() const { return refused_; }

private:
    // Shared by the network and the provider.
    std::shared_ptr<RefusedPictures> refused_;
    PictureNetworkFactory network_;
    std::shared_ptr<PictureDecoders> decoders_;
    std::shared_ptr<PictureDecoders> stopped_;  // stopped, not yet waited for
};

#endif
