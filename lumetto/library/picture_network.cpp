#include "library/picture_network.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace {

// Watches one picture reply: its length, and the size its header says it decodes to.
class PictureCheck {
public:
    PictureCheck(QNetworkReply* reply, qint64 maxBytes, QSize maxSize)
        : reply_(reply), maxBytes_(maxBytes), maxSize_(maxSize) {}

    void onHeaders() {
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes_) reply_->abort();
    }

    void onData() {
        // The engine reads a picture once it is complete, so what is available is all that came.
        const qint64 available = reply_->bytesAvailable();
        if (available > maxBytes_) {
            reply_->abort();
            return;
        }
        if (sizeKnown_ || available < 2 * triedBytes_) return;
        triedBytes_ = std::max<qint64>(available, 64);
        QByteArray head = reply_->peek(available);
        QBuffer buffer(&head);
        buffer.open(QIODevice::ReadOnly);
        // The header alone: nothing is decoded here.
        const QSize size = QImageReader(&buffer).size();
        if (!size.isValid()) return;
        sizeKnown_ = true;
        if (PictureNetworkFactory::decodesTooLarge(size, maxSize_)) reply_->abort();
    }

private:
    QNetworkReply* reply_;
    const qint64 maxBytes_;
    const QSize maxSize_;
    bool sizeKnown_ = false;
    qint64 triedBytes_ = 0;  // a header not yet whole is read again once twice as much came
};

class LimitedNetworkAccess : public QNetworkAccessManager {
public:
    LimitedNetworkAccess(qint64 maxBytes, QSize maxSize, QObject* parent)
        : QNetworkAccessManager(parent), maxBytes_(maxBytes), maxSize_(maxSize) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        auto check = std::make_shared<PictureCheck>(reply, maxBytes_, maxSize_);
        connect(reply, &QNetworkReply::metaDataChanged, reply, [check] { check->onHeaders(); });
        connect(reply, &QNetworkReply::readyRead, reply, [check] { check->onData(); });
        return reply;
    }

private:
    const qint64 maxBytes_;
    const QSize maxSize_;
};

}  // namespace

bool PictureNetworkFactory::decodesTooLarge(QSize size, QSize maxSize) {
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels > qint64(maxSize.width()) * maxSize.height() || size.width() > kMaxSide || size.height() > kMaxSide;
}

QNetworkAccessManager* PictureNetworkFactory::create(QObject* parent) {
    return new LimitedNetworkAccess(maxBytes_, maxSize_, parent);
}
