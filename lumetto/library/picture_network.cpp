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
    PictureCheck(QNetworkReply* reply, PictureLimits limits, std::shared_ptr<RefusedPictures> refused)
        : reply_(reply), limits_(limits), refused_(std::move(refused)), header_(limits) {}

    void onHeaders() {
        // The engine follows a redirect by its own count (below the rule's); where it may lead
        // is the rule's: a refused one ends here as an error.
        const QVariant location = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (location.isValid()) {
            const RedirectStep step = nextRedirect(reply_->url(), location.toUrl(), 0);
            if (step.next.isEmpty()) refuse(step.problem(location.toUrl()));
            return;
        }
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limits_.maxBytes)
            refuse(QStringLiteral("more than %1 bytes").arg(limits_.maxBytes));
    }

    void onData() {
        // The engine reads a reply once it is complete, so what is available is all that came.
        const qint64 available = reply_->bytesAvailable();
        if (available > limits_.maxBytes) {
            refuse(QStringLiteral("more than %1 bytes").arg(limits_.maxBytes));
            return;
        }
        if (headerRead_) return;
        const PictureHeader header = header_.read(reply_->peek(available), false);
        if (header.verdict == PictureHeader::Verdict::Incomplete) return;
        headerRead_ = true;
        // Replies that are no pictures (a page's XML) are left to their reader; drawings are not.
        if (header.verdict == PictureHeader::Verdict::Refused && !header.format.isEmpty()) refuse(header.problem);
    }

private:
    void refuse(const QString& problem) {
        refused_->refuse(reply_->url(), problem);
        reply_->abort();
    }

    QNetworkReply* reply_;
    const PictureLimits limits_;
    const std::shared_ptr<RefusedPictures> refused_;
    PictureHeaderReader header_;
    bool headerRead_ = false;
};

class LimitedNetworkAccess : public PlainNetworkAccess {
public:
    // The engine reads a reply once it is complete: the network reads no further ahead than
    // one byte past the limit, however long the engine's thread is busy elsewhere.
    LimitedNetworkAccess(PictureLimits limits, std::shared_ptr<RefusedPictures> refused, QObject* parent)
        : PlainNetworkAccess(parent), limits_(limits), refused_(std::move(refused)) {
        setReadBufferSize(limits_.maxBytes + 1);
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override {
        // The engine follows a redirect with a request of its own, which comes through here for
        // its limits; a hop that Qt made would read before it had them.
        QNetworkRequest hop(request);
        // Only web pictures come through here; a redirect off the web (to a file of this
        // machine) gets Qt's reply for an unknown protocol, an error.
        const QString scheme = hop.url().scheme().toLower();
        // So does an address refused before (see refused_pictures.h).
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !refused_->refused(hop.url()).isEmpty())
            hop.setUrl(QUrl("refused:"));
        hop.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = PlainNetworkAccess::createRequest(op, hop, outgoingData);
        auto check = std::make_shared<PictureCheck>(reply, limits_, refused_);
        connect(reply, &QNetworkReply::metaDataChanged, reply, [check] { check->onHeaders(); });
        connect(reply, &QNetworkReply::readyRead, reply, [check] { check->onData(); });
        return reply;
    }

private:
    const PictureLimits limits_;
    const std::shared_ptr<RefusedPictures> refused_;
};

}  // namespace

QNetworkAccessManager* PictureNetworkFactory::create(QObject* parent) {
    return new LimitedNetworkAccess(limits_, refused_, parent);
}
