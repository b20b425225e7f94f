#include "library/picture_network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVariant>

namespace {

class LimitedNetworkAccess : public QNetworkAccessManager {
public:
    LimitedNetworkAccess(qint64 maxBytes, QObject* parent) : QNetworkAccessManager(parent), maxBytes_(maxBytes) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        const qint64 maxBytes = maxBytes_;
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > maxBytes) reply->abort();
        });
        // The engine reads a picture once it is complete, so what is available is all that came.
        connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
            if (reply->bytesAvailable() > maxBytes) reply->abort();
        });
        return reply;
    }

private:
    const qint64 maxBytes_;
};

}  // namespace

QNetworkAccessManager* PictureNetworkFactory::create(QObject* parent) {
    return new LimitedNetworkAccess(maxBytes_, parent);
}
