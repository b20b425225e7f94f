// Drives the running program from a script of JSON lines and prints its events.
#ifndef LUMETTO_SHELL_DRIVE_SCRIPT_H
#define LUMETTO_SHELL_DRIVE_SCRIPT_H

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QFile;
class QQuickWindow;

// Prints one JSON line on standard output while a script drives the program; silent otherwise.
void setDriveEventsEnabled(bool on);
void printDriveEvent(const QJsonObject& event);  // {"event": ..., ...}

class DriveScript : public QObject {  // answers one JSON line per command line
    Q_OBJECT
public:
    using ItemLookup = std::function<QObject*(const QString& name)>;  // "main", "playButton", objectName
    DriveScript(QObject* target /*PstMgr*/, ItemLookup items, QQuickWindow* window, QObject* parent = nullptr);
    ~DriveScript() override;
    bool open(const QString& path);  // "-" = standard input; false with a message on stderr
    void start();                    // queued: reads and answers lines through the event loop

signals:
    void finished(int exitCode);  // {"quit": CODE} or end of input (0)

private:
    void step();

    QObject* target_;
    ItemLookup items_;
    QQuickWindow* window_;
    QFile* input_ = nullptr;
};

#endif
