// A stand-in until the scripted driver lands: it reads lines, answers {"quit": CODE} and
// ends at the end of its input.
#include "shell/drive_script.h"

#include <QFile>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace {
bool g_driveEvents = false;
}

void setDriveEventsEnabled(bool on) { g_driveEvents = on; }

void printDriveEvent(const QJsonObject& event) {
    if (!g_driveEvents) return;
    std::fputs(QJsonDocument(event).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

DriveScript::DriveScript(QObject* target, ItemLookup items, QQuickWindow* window, QObject* parent)
    : QObject(parent), target_(target), items_(std::move(items)), window_(window) {}

DriveScript::~DriveScript() { delete input_; }

bool DriveScript::open(const QString& path) {
    input_ = new QFile(path == "-" ? QString() : path);
    const bool ok = path == "-" ? input_->open(stdin, QIODevice::ReadOnly) : input_->open(QIODevice::ReadOnly);
    if (!ok) std::fprintf(stderr, "cannot read the drive script %s\n", qPrintable(path));
    return ok;
}

void DriveScript::start() { QTimer::singleShot(0, this, &DriveScript::step); }

void DriveScript::step() {
    const QByteArray line = input_ != nullptr ? input_->readLine() : QByteArray();
    if (line.isEmpty()) {
        emit finished(0);
        return;
    }
    const QJsonObject command = QJsonDocument::fromJson(line).object();
    if (command.contains("quit")) {
        emit finished(command.value("quit").toInt());
        return;
    }
    std::puts("{\"error\":\"unknown command\"}");
    std::fflush(stdout);
    QTimer::singleShot(0, this, &DriveScript::step);
}
