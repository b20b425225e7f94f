// The ASIO driver's installer: copied into a folder of its own under the data folder, run
// there, and the user told whether the driver is now registered.
#ifndef LUMETTO_AUDIO_ASIO_DRIVER_INSTALL_H
#define LUMETTO_AUDIO_ASIO_DRIVER_INSTALL_H

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AsioDriverInstall : public QObject {
    Q_OBJECT
public:
    // installer is the program to copy; dataFolder gets its "Brannick" folder; notice tells
    // the user in the language that language gives.
    AsioDriverInstall(QString installer, QString dataFolder, std::function<int()> language,
                      std::function<void(const QString&)> notice, QObject* parent = nullptr);

    // Starts the installer; nothing while one runs.
    void run();

private:
    void failed();

    QString installer_;
    QString dataFolder_;
    std::function<int()> language_;
    std::function<void(const QString&)> notice_;
    QPointer<QObject> running_;
};

#endif
