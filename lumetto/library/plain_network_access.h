// The program's network access: every request asks for its body as it is ("Accept-Encoding:
// identity"), so no reply is inflated before its size limit sees it, and a reply that comes
// encoded anyway is aborted as soon as its header is read, before any of its body is kept.
// A redirect that Qt follows goes on in a transfer that does not keep the reply's read buffer
// size: a reply whose reading must stay bounded follows its redirects by hand. A read buffer
// size given here is set on every reply as soon as it is made.
#ifndef LUMETTO_LIBRARY_PLAIN_NETWORK_ACCESS_H
#define LUMETTO_LIBRARY_PLAIN_NETWORK_ACCESS_H

#include <QNetworkAccessManager>
#include <QString>

class QNetworkReply;

class PlainNetworkAccess : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // What the network thread may hold of each reply's body before it is read; 0 (the default)
    // leaves it unbounded.
    void setReadBufferSize(qint64 bytes) { readBufferBytes_ = bytes; }
    qint64 readBufferSize() const { return readBufferBytes_; }

    // Why the reply was aborted for its encoding; empty when it was not.
    static QString refusal(const QNetworkReply* reply);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    qint64 readBufferBytes_ = 0;
};

#endif
