#include "library/plain_network_access.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace {

const char* const kRefusal = "plainNetworkRefusal";

}  // namespace

QString PlainNetworkAccess::refusal(const QNetworkReply* reply) {
    return reply != nullptr ? reply->property(kRefusal).toString() : QString();
}

QNetworkReply* PlainNetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    QNetworkRequest plain(request);
    // Asked for by name, the network layer leaves the body as it comes: it inflates only what it
    // asked to be compressed itself.
    plain.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, plain, outgoingData);
    // Qt has started the request already: the sooner the size follows, the less the network
    // thread can read unbounded before it arrives. It cannot come first: Qt hands it to the
    // network thread only by a signal connected as the request starts (a request whose start is
    // put off never gets it). Should this thread stall right here, the network thread reads on
    // unbounded until it resumes and the size arrives.
    if (readBufferBytes_ > 0) reply->setReadBufferSize(readBufferBytes_);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding.isEmpty() || encoding == "identity" || !refusal(reply).isEmpty()) return;
        reply->setProperty(kRefusal, QStringLiteral("the reply came compressed (%1), which was not asked for")
                                         .arg(QString::fromLatin1(encoding.left(40))));
        reply->abort();
    });
    return reply;
}
