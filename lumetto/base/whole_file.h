// Files written whole or not at all, with the system's reason when a write fails.
#ifndef LUMETTO_BASE_WHOLE_FILE_H
#define LUMETTO_BASE_WHOLE_FILE_H

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Writes `bytes` to `path`, which is replaced only once everything is written, so a failed write
// keeps the old file. With `permissions` the new file gets exactly those. False, with the
// system's reason in `problem` ("No space left on device" on a full disk), on failure.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {},
                    QString* problem = nullptr);

#endif
