// A one-page web service on 127.0.0.1 for the update check: every GET gets the same XML body,
// after an optional delay.
#ifndef LUMETTO_TESTS_VERSION_SERVER_H
#define LUMETTO_TESTS_VERSION_SERVER_H

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// Answers HTTP requests with one fixed body, driven by the owning thread's event loop. Each
// accepted socket's bytes are gathered in the shared request_ buffer, and the blank line that ends
// the headers starts the delayed reply.
class VersionServer : public QTcpServer {
public:
    explicit VersionServer(QByteArray body, int delayMs = 0) : body_(std::move(body)), delayMs_(delayMs) {
        // No port is given, so the system picks a free one; root() reads it back through
        // serverPort().
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) return;
                    // The socket may be deleted during the delay; the guard then turns null and
                    // the reply is dropped.
                    QPointer<QTcpSocket> guard(socket);
                    QTimer::singleShot(delayMs_, this, [this, guard] {
                        if (guard == nullptr) return;
                        // The length counts bytes, not characters: "é" in UTF-8 adds 2.
                        guard->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                     QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                        // Closes only after the pending bytes are written.
                        guard->disconnectFromHost();
                    });
                });
            }
        });
    }
    // The service root of this server, ending in "/".
    QString root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
    // Everything received so far.
    QByteArray request() const { return request_; }

    // Both strings are inserted unescaped, so markup in them becomes part of the XML.
    static QByteArray versionPage(const QString& version, const QString& content) {
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><result total_record=\"1\"><row><version>" + version +
                "</version><content>" + content + "</content></row></result>")
            .toUtf8();
    }

private:
    QByteArray body_;
    int delayMs_;
    QByteArray request_;
};

#endif
