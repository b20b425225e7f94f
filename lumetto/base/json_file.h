// Files holding one JSON object: read, written whole or not at all, and kept aside when damaged.
#ifndef LUMETTO_BASE_JSON_FILE_H
#define LUMETTO_BASE_JSON_FILE_H

#include <QFileDevice>
#include <QJsonObject>
#include <QString>

// The warning of every settings or user file that cannot be read or written.
extern const char* const kSaveFileWarning;

// How reading a JSON object file went.
enum class JsonFileRead {
    Read,
    Missing,     // no file (a first start): no error
    Unreadable,  // there, but it cannot be opened
    Damaged,     // its text is not a JSON object
};

// Reads a file holding one JSON object. False when there is no file, and with the warning
// when it cannot be opened or its text is not a JSON object; `object` is then left alone.
bool readJsonObjectFile(const QString& path, QJsonObject* object, JsonFileRead* outcome = nullptr);

// Moves a damaged file aside to "<path>.bak" (replacing an older one) before anything replaces
// it; the backup's path, or empty when the file could not be moved.
QString keepDamagedFile(const QString& path);

// Copies the bytes of a file that cannot be taken whole to the first free "<path>.bak",
// "<path>.bak2", ... "<path>.bak99", never replacing an older backup; a backup that holds the
// same bytes already is used again, so that a file left as it is gets one. The backup's path, or
// empty when none could be written.
QString keepDamagedCopy(const QString& path, const QByteArray& bytes);

// Writes `object` as indented JSON text, creating the folders. The file is replaced only once
// everything is written, so a failed write keeps the old file. With `permissions` the new file
// gets exactly those. False, with the warning and the system's reason in `problem`, on failure.
bool writeJsonObjectFile(const QString& path, const QJsonObject& object,
                         QFileDevice::Permissions permissions = {}, QString* problem = nullptr);

#endif
