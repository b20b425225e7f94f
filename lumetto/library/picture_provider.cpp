#include "library/picture_provider.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QThreadStorage>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "library/picture_arrival.h"

namespace {

// A decoded picture the engine holds; its bytes go back to the budget when the engine lets it go.
class HeldPicture : public QQuickTextureFactory {
public:
    HeldPicture(QImage image, std::shared_ptr<PictureBudget> budget)
        : image_(std::move(image)), budget_(std::move(budget)) {}
    ~HeldPicture() override { budget_->giveBack(image_.sizeInBytes()); }

    QSGTexture* createTexture(QQuickWindow* window) const override { return window->createTextureFromImage(image_); }
    QSize textureSize() const override { return image_.size(); }
    int textureByteCount() const override { return static_cast<int>(image_.sizeInBytes()); }
    QImage image() const override { return image_; }

private:
    const QImage image_;
    const std::shared_ptr<PictureBudget> budget_;
};

// One network access per picture thread, kept until the thread ends.
QNetworkAccessManager* threadNetwork() {
    static QThreadStorage<QNetworkAccessManager*> networks;
    if (!networks.hasLocalData()) networks.setLocalData(new QNetworkAccessManager);
    return networks.localData();
}

class PictureResponse : public QQuickImageResponse {
public:
    PictureResponse(QUrl address, QSize requested, PictureLimits limits, std::shared_ptr<PictureBudget> budget)
        : address_(std::move(address)), requested_(requested), limits_(limits), budget_(std::move(budget)),
          arrival_(limits) {
        // Started from the event loop, so that the engine has connected to `finished` first.
        QTimer::singleShot(0, this, [this] { start(); });
    }

    QQuickTextureFactory* textureFactory() const override { return picture_.release(); }
    QString errorString() const override { return problem_; }
    void cancel() override {
        if (reply_ != nullptr) reply_->abort();
    }

private:
    void start() {
        const QString scheme = address_.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) fetch();
        else if (address_.isLocalFile() || scheme == QLatin1String("qrc")) readFile();
        else fail(QStringLiteral("no picture address: %1").arg(address_.toString()));
    }

    void fetch() {
        QNetworkRequest request(address_);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        reply_ = threadNetwork()->get(request);
        reply_->setParent(this);
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > limits_.maxBytes)
                fail(QStringLiteral("more than %1 bytes").arg(limits_.maxBytes));
        });
        connect(reply_, &QNetworkReply::readyRead, this, [this] {
            if (arrival_.add(reply_->readAll()) == PictureHeader::Verdict::Refused) fail(arrival_.header().problem);
        });
        connect(reply_, &QNetworkReply::finished, this, [this] {
            if (done_) return;
            if (reply_->error() != QNetworkReply::NoError) return fail(reply_->errorString());
            arrival_.add(reply_->readAll());
            decode();
        });
    }

    void readFile() {
        QFile file(address_.isLocalFile() ? address_.toLocalFile() : QLatin1Char(':') + address_.path());
        if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
        arrival_.add(file.read(limits_.maxBytes + 1));
        decode();
    }

    void decode() {
        if (arrival_.finish() == PictureHeader::Verdict::Refused) return fail(arrival_.header().problem);
        const PictureHeader& header = arrival_.header();
        const QSize shown = shownPictureSize(header.size, requested_);
        // While it is decoded the picture may take its whole size, whatever it is scaled to.
        const qint64 decoding = std::max(header.decodedBytes, qint64(shown.width()) * shown.height() * 4);
        if (!budget_->take(decoding)) return fail(QStringLiteral("the pictures shown take all their memory"));
        QBuffer buffer;
        buffer.setData(arrival_.bytes());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, header.format);
        if (shown != header.size) reader.setScaledSize(shown);
        QImage image = reader.read();
        if (!image.isNull())
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        budget_->giveBack(decoding);
        if (image.isNull()) return fail(reader.errorString());
        if (!budget_->take(image.sizeInBytes())) return fail(QStringLiteral("the pictures shown take all their memory"));
        picture_.reset(new HeldPicture(std::move(image), budget_));
        done_ = true;
        emit finished();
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
    PictureArrival arrival_;
    QNetworkReply* reply_ = nullptr;
    bool done_ = false;
    QString problem_;
    mutable std::unique_ptr<HeldPicture> picture_;
};

}  // namespace

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    const QUrl address(QUrl::fromPercentEncoding(id.toUtf8()));
    return new PictureResponse(address, requestedSize, limits_, budget_);
}
