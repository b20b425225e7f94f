/*
 * Turns JSON objects into lines on standard output; events first pass a flag that is off at start,
 * while replies written directly do not.
 */
#include "base/drive_events.h"

#include <QByteArray>
#include <QJsonDocument>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<bool> driveEvents{false};
std::mutex outputMutex;

}  // namespace

void writeDriveLine(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    // Held over write and flush, so lines from two threads cannot mix.
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void setDriveEventsEnabled(bool on) { driveEvents = on; }

void printDriveEvent(const QJsonObject& event) {
    if (driveEvents) writeDriveLine(event);
}
