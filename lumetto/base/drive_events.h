// The lines a drive script reads back on standard output: replies and events, one JSON object
// a line, never interleaved.
#ifndef LUMETTO_BASE_DRIVE_EVENTS_H
#define LUMETTO_BASE_DRIVE_EVENTS_H

#include <QJsonObject>

// Writes one compact JSON line and flushes it.
void writeDriveLine(const QJsonObject& object);
// Prints one JSON line while a script drives the program; silent otherwise.
void setDriveEventsEnabled(bool on);
void printDriveEvent(const QJsonObject& event);  // {"event": ..., ...}

#endif
