// The local web service with a small catalogue written into a temporary folder, for the song
// library's tests.
#ifndef LUMETTO_TESTS_WEB_TEST_SERVICE_H
#define LUMETTO_TESTS_WEB_TEST_SERVICE_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include "fake_web_service.h"

class WebTestService {
public:
    // `catalog` goes to catalog.json; files are added with addFile before start.
    explicit WebTestService(const QJsonObject& catalog = QJsonObject()) : service_(dir_.path()) {
        addFile("catalog.json", QJsonDocument(catalog).toJson());
    }
    void addFile(const QString& relative, const QByteArray& bytes) {
        const QString path = dir_.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    bool start() { return service_.start(); }
    FakeWebService& service() { return service_; }
    QString root() const { return service_.root(); }
    QString page(const QString& rest) const { return root() + "user/piano/_xml/" + rest; }

    // A root on which nothing listens.
    static QString closedRoot() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1/").arg(port);
    }

private:
    QTemporaryDir dir_;
    FakeWebService service_;
};

#endif
