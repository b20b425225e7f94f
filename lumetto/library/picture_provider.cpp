#include "library/picture_provider.h"

#include <QFile>
#include <QNetworkReply>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QThreadStorage>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "library/picture_arrival.h"
#include "library/picture_decode.h"
#include "library/picture_decoders.h"
#include "library/picture_job.h"
#include "library/plain_network_access.h"
#include "library/redirect_rule.h"

namespace {

// A decoded picture and the budget's bytes it holds, given back when it goes.
class DecodedPicture {
public:
    DecodedPicture(QImage image, std::shared_ptr<PictureBudget> budget)
        : image_(std::move(image)), budget_(std::move(budget)) {}
    ~DecodedPicture() { budget_->giveBack(image_.sizeInBytes()); }
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;
    const QImage& image() const { return image_; }

private:
    const QImage image_;
    const std::shared_ptr<PictureBudget> budget_;
};

// The picture as the engine holds it; made on the engine's thread, as the engine's objects are.
class HeldPicture : public QQuickTextureFactory {
public:
    explicit HeldPicture(std::unique_ptr<DecodedPicture> picture) : picture_(std::move(picture)) {}

    QSGTexture* createTexture(QQuickWindow* window) const override {
        return window->createTextureFromImage(picture_->image());
    }
    QSize textureSize() const override { return picture_->image().size(); }
    int textureByteCount() const override { return static_cast<int>(picture_->image().sizeInBytes()); }
    QImage image() const override { return picture_->image(); }

private:
    const std::unique_ptr<DecodedPicture> picture_;
};

// What the network thread may hold of a picture's reply before it is counted.
constexpr qint64 kReadBufferBytes = 1 << 20;

// One network access per picture thread, kept until the thread ends; the network thread holds
// no more than a chunk of a reply before this thread has counted it.
QNetworkAccessManager* threadNetwork() {
    static QThreadStorage<QNetworkAccessManager*> networks;
    if (!networks.hasLocalData()) {
        auto* network = new PlainNetworkAccess;
        network->setReadBufferSize(kReadBufferBytes);
        networks.setLocalData(network);
    }
    return networks.localData();
}

class PictureResponse;

// Where a decode hands its picture: the response, while it is still there.
struct Delivery {
    std::mutex mutex;
    PictureResponse* response = nullptr;
    std::atomic<bool> cancelled{false};
};

class PictureResponse : public QQuickImageResponse {
public:
    PictureResponse(QUrl address, QSize requested, PictureLimits limits, std::shared_ptr<PictureBudget> budget,
                    int decodeMs, std::shared_ptr<PictureDecoders> decoders, std::shared_ptr<RefusedPictures> refused)
        : address_(std::move(address)), requested_(requested), limits_(limits), budget_(std::move(budget)),
          decodeMs_(decodeMs), decoders_(std::move(decoders)), refused_(std::move(refused)), arrival_(limits),
          delivery_(std::make_shared<Delivery>()) {
        delivery_->response = this;
        // Started from the event loop, so that the engine has connected to `finished` first.
        QTimer::singleShot(0, this, [this] { start(); });
    }
    ~PictureResponse() override {
        std::lock_guard<std::mutex> lock(delivery_->mutex);
        delivery_->response = nullptr;
        delivery_->cancelled = true;
    }

    QQuickTextureFactory* textureFactory() const override {
        std::lock_guard<std::mutex> lock(delivery_->mutex);
        return picture_ != nullptr ? new HeldPicture(std::move(picture_)) : nullptr;
    }
    QString errorString() const override {
        std::lock_guard<std::mutex> lock(delivery_->mutex);
        return problem_;
    }
    void cancel() override {
        delivery_->cancelled = true;
        if (reply_ != nullptr) reply_->abort();
    }

    // On a decoding thread, with the delivery's mutex held.
    void deliver(std::unique_ptr<DecodedPicture> picture, const QString& problem) {
        picture_ = std::move(picture);
        problem_ = problem;
        emit finished();
    }

private:
    void start() {
        const QString scheme = address_.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            const QString earlier = refused_->refused(address_);
            if (!earlier.isEmpty()) fail(QStringLiteral("refused earlier: %1").arg(earlier));
            else fetch(address_);
        }
        else if (address_.isLocalFile() || scheme == QLatin1String("qrc")) readFile();
        else fail(QStringLiteral("no picture address: %1").arg(address_.toString()));
    }

    // Each hop of a redirect is a request of its own, so that its reply reads no further ahead
    // than the read buffer from its first byte on.
    void fetch(const QUrl& address) {
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        reply_ = threadNetwork()->get(request);
        reply_->setParent(this);
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
            if (followRedirect()) return;
            const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > limits_.maxBytes)
                refuse(QStringLiteral("more than %1 bytes").arg(limits_.maxBytes));
        });
        connect(reply_, &QNetworkReply::readyRead, this, [this] {
            if (arrival_.add(reply_->readAll()) == PictureHeader::Verdict::Refused) refuse(arrival_.header().problem);
        });
        connect(reply_, &QNetworkReply::finished, this, [this] {
            if (done_) return;
            if (reply_->error() != QNetworkReply::NoError) {
                const QString refusal = PlainNetworkAccess::refusal(reply_);
                return refusal.isEmpty() ? fail(reply_->errorString()) : refuse(refusal);
            }
            arrival_.add(reply_->readAll());
            decode();
        });
    }

    // A reply that redirects is dropped unread and the next hop asked for, or the picture fails;
    // false when the reply is no redirect.
    bool followRedirect() {
        const QVariant location = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (!location.isValid()) return false;
        const RedirectStep step = nextRedirect(reply_->url(), location.toUrl(), redirects_);
        if (step.next.isEmpty()) refuse(step.problem(location.toUrl()));
        if (done_) return true;
        ++redirects_;
        QNetworkReply* hop = reply_;
        disconnect(hop, nullptr, this, nullptr);
        hop->abort();
        hop->deleteLater();
        fetch(step.next);
        return true;
    }

    void readFile() {
        QFile file(address_.isLocalFile() ? address_.toLocalFile() : QLatin1Char(':') + address_.path());
        if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
        arrival_.add(file.read(limits_.maxBytes + 1));
        decode();
    }

    // The whole picture goes to a decoding thread; its data is checked there too.
    void decode() {
        if (arrival_.header().verdict == PictureHeader::Verdict::Refused) return refuse(arrival_.header().problem);
        done_ = true;
        job_ = std::make_shared<DecodeJob>(DecodeJob{arrival_.bytes(), requested_, limits_, budget_, {}});
        if (!startDecode(decoders_, job_, delivery_, decodeMs_)) {
            done_ = false;
            fail(QStringLiteral("the pictures are closed"));
        }
    }

    static bool startDecode(const std::shared_ptr<PictureDecoders>& decoders, const std::shared_ptr<DecodeJob>& job,
                            const std::shared_ptr<Delivery>& delivery, int ms) {
        // The task holds no decoders: the last of them must not go on one of their own threads.
        const std::weak_ptr<PictureDecoders> weakDecoders = decoders;
        return decoders->start([weakDecoders, job, delivery, ms] {
            if (const std::shared_ptr<PictureDecoders> decoders = weakDecoders.lock()) runDecode(decoders, job, delivery, ms);
        });
    }

    static void runDecode(const std::shared_ptr<PictureDecoders>& decoders, const std::shared_ptr<DecodeJob>& job,
                          const std::shared_ptr<Delivery>& delivery, int ms) {
        // Tried again, on a decoding thread, once bytes come back; not once its response has gone.
        const std::weak_ptr<PictureDecoders> weakDecoders = decoders;
        const std::weak_ptr<DecodeJob> weakJob = job;
        const std::weak_ptr<Delivery> weakDelivery = delivery;
        const auto retry = [weakDecoders, weakJob, weakDelivery, ms] {
            const std::shared_ptr<PictureDecoders> decoders = weakDecoders.lock();
            const std::shared_ptr<DecodeJob> job = weakJob.lock();
            const std::shared_ptr<Delivery> delivery = weakDelivery.lock();
            if (decoders != nullptr && job != nullptr && delivery != nullptr && !delivery->cancelled)
                startDecode(decoders, job, delivery, ms);
        };
        DecodeStop stop;
        stop.flags = {&decoders->closed(), &delivery->cancelled};
        stop.ms = ms;
        // A slow picture keeps no other waiting.
        stop.slow = [&decoders] { decoders->stepAside(); };
        DecodeOutcome outcome = decodeJob(*job, stop, retry);
        if (outcome.later) return;
        std::unique_ptr<DecodedPicture> picture;
        if (!outcome.image.isNull()) picture = std::make_unique<DecodedPicture>(std::move(outcome.image), job->budget);
        std::lock_guard<std::mutex> lock(delivery->mutex);
        if (delivery->response != nullptr) delivery->response->deliver(std::move(picture), outcome.problem);
    }

    // A failure for what the address gave, remembered for a web address.
    void refuse(const QString& problem) {
        if (done_) return;
        if (reply_ != nullptr) refused_->refuse(address_, problem);
        fail(problem);
    }

    void fail(const QString& problem) {
        if (done_) return;
        done_ = true;
        problem_ = problem;
        if (reply_ != nullptr) reply_->abort();
        emit finished();
    }

    const QUrl address_;
    const QSize requested_;
    const PictureLimits limits_;
    const std::shared_ptr<PictureBudget> budget_;
    const int decodeMs_;
    const std::shared_ptr<PictureDecoders> decoders_;
    const std::shared_ptr<RefusedPictures> refused_;
    PictureArrival arrival_;
    const std::shared_ptr<Delivery> delivery_;
    std::shared_ptr<DecodeJob> job_;
    QNetworkReply* reply_ = nullptr;
    int redirects_ = 0;
    bool done_ = false;
    QString problem_;
    mutable std::unique_ptr<DecodedPicture> picture_;
};

// Two threads, and a slow picture steps aside (see picture_decoders.h).
constexpr int kDecodingThreads = 2;

}  // namespace

PictureProvider::PictureProvider(PictureLimits limits, std::shared_ptr<PictureBudget> budget, int decodeMs,
                                 std::shared_ptr<RefusedPictures> refused)
    : limits_(limits), budget_(std::move(budget)), decodeMs_(decodeMs), refused_(std::move(refused)),
      decoders_(std::make_shared<PictureDecoders>(kDecodingThreads)) {}

PictureProvider::~PictureProvider() { decoders_->close(); }

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    const QUrl address(QUrl::fromPercentEncoding(id.toUtf8()));
    return new PictureResponse(address, requestedSize, limits_, budget_, decodeMs_, decoders_, refused_);
}
