#include "library/picture_network.h"

#include <QNetworkReply>
#include <QUrl>
#include <QVariant>

#include <memory>

#include "library/plain_network_access.h"
#include "library/redirect_rule.h"

namespace {

// Watches one reply: its length, and what its header says while it is a picture's.
class PictureCheck {
public:
    PictureCheck(QNetworkReply* reply, PictureLimits limits) : reply_(reply), limits_(limits), header_(limits) {}

    void onHeaders() {
        // The engine follows a redirect by its own count (below the rule's); where it may lead
        // is the rule's: a refused one ends here as an error.
        const QVariant location = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (location.isValid() && nextRedirect(reply_->url(), location.toUrl(), 0).next.isEmpty()) {
            reply_->abort();
            return;
        }
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limits_.maxBytes) reply_->abort();
    }

    void onData() {
        // The engine reads a reply once it is complete, so what is available is all that came.
        const qint64 available = reply_->bytesAvailable();
        if (available > limits_.maxBytes) {
            reply_->abort();
            return;
        }
        if (headerRead_) return;
        const PictureHeader header = header_.read(reply_->peek(available), false);
        if (header.verdict == PictureHeader::Verdict::Incomplete) return;
        headerRead_ = true;
        // Replies that are no pictures (a page's XML) are left to their reader; drawings are not.
        if (header.verdict == PictureHeader::Verdict::Refused && !header.format.isEmpty()) reply_->abort();
    }

private:
    QNetworkReply* reply_;
    const PictureLimits limits_;
    PictureHeaderReader header_;
    bool headerRead_ = false;
};

class LimitedNetworkAccess : public PlainNetworkAccess {
public:
    LimitedNetworkAccess(PictureLimits limits, QObject* parent) : PlainNetworkAccess(parent), limits_(limits) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override {
        // The engine follows a redirect with a request of its own, which comes through here for
        // its limits; a hop that Qt made would read before it had them.
        QNetworkRequest hop(request);
        // Only web pictures come through here; a redirect off the web (to a file of this
        // machine) gets Qt's reply for an unknown protocol, an error.
        const QString scheme = hop.url().scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) hop.setUrl(QUrl("refused:"));
        hop.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = PlainNetworkAccess::createRequest(op, hop, outgoingData);
        // The engine reads a reply once it is complete: the network reads no further ahead than
        // one byte past the limit, however long the engine's thread is busy elsewhere.
        reply->setReadBufferSize(limits_.maxBytes + 1);
        auto check = std::make_shared<PictureCheck>(reply, limits_);
        connect(reply, &QNetworkReply::metaDataChanged, reply, [check] { check->onHeaders(); });
        connect(reply, &QNetworkReply::readyRead, reply, [check] { check->onData(); });
        return reply;
    }

private:
    const PictureLimits limits_;
};

}  // namespace

QNetworkAccessManager* PictureNetworkFactory::create(QObject* parent) {
    return new LimitedNetworkAccess(limits_, parent);
}
