/*
 * Hands one QML engine its network factory and picture provider, which share one list of refused
 * addresses, and keeps the provider's decoders so that they can be ended apart from it. Ending has
 * two steps: stop() moves decoders_ to stopped_, and close() waits on stopped_ and lets it go.
 * Either may therefore be called again without effect.
 */
#include "library/page_pictures.h"

#include <QQmlEngine>

#include "library/picture_budget.h"
#include "library/picture_decoders.h"
#include "library/picture_provider.h"
#include "platform/core/debug_sink.h"

PagePictures::PagePictures()
    : refused_(std::make_shared<RefusedPictures>()), network_(PictureLimits(), refused_) {}

PagePictures::~PagePictures() { close(); }

void PagePictures::install(QQmlEngine& engine) {
    engine.setNetworkAccessManagerFactory(&network_);
    // Covers, intro and album pictures: within the limits, and all together within the budget.
    auto* provider = new PictureProvider(PictureLimits(), std::make_shared<PictureBudget>(), DecodeStop::kDefaultMs, refused_);
    decoders_ = provider->decoders();
    engine.addImageProvider(QLatin1String(PictureProvider::kName), provider);
}

void PagePictures::close() {
    stop();
    // Null when install() never ran or an earlier close() has already waited.
    if (stopped_ == nullptr) return;
    stopped_->close();
    stopped_.reset();
}

void PagePictures::stop() {
    if (decoders_ == nullptr) return;
    decoders_->stop();
    stopped_ = std::move(decoders_);
    if (platform::DebugSinkEnabled()) {
        static const char line[] = "PagePictures closed\n";
        platform::WriteDebugText(line, sizeof line - 1);
    }
}
