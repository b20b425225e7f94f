// An HTTPS server on 127.0.0.1 with the tests' own certificate (data/tls: a self-signed one for
// 127.0.0.1, which only the tests trust): it answers each request with the answer set for its
// path, its query left out (a 404 without one), and then closes.
// It runs on the thread that made it, while that thread's event loop runs.
#ifndef LUMETTO_TESTS_TLS_TEST_SERVER_H
#define LUMETTO_TESTS_TLS_TEST_SERVER_H

#include <QFile>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <memory>

class TlsTestServer : public QTcpServer {
public:
    explicit TlsTestServer(const QString& folder)
        : certificate_(read(folder + "/loopback.crt")), key_(read(folder + "/loopback.key"), QSsl::Rsa) {
        listen(QHostAddress::LocalHost);
    }
    bool usable() const { return isListening() && !certificate_.isNull() && !key_.isNull(); }
    QString root() const { return QStringLiteral("https://127.0.0.1:%1/").arg(serverPort()); }
    // Makes this process's requests trust the certificate.
    void trust() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(certificate_);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    void setAnswer(const QByteArray& path, const QByteArray& answer) { answers_.insert(path, answer); }
    int requests() const { return requests_; }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QIODevice::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n")) return;
            ++requests_;
            const QByteArray path = request->split(' ').value(1).split('?').value(0);
            socket->write(answers_.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
            socket->disconnectFromHost();
        });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QSslCertificate certificate_;
    const QSslKey key_;
    QMap<QByteArray, QByteArray> answers_;
    int requests_ = 0;
};

#endif
