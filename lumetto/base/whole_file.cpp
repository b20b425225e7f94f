#include "base/whole_file.h"

#include <QSaveFile>

bool writeWholeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions,
                    QString* problem) {
    QSaveFile file(path);
    // Unbuffered: a write the disk cuts short gives its count without an error, and the write of
    // the rest then fails with the system's reason. A buffered flush would report "Unknown error".
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // Before the bytes go in, so that no other user can read them even briefly.
    if (ok && permissions != QFileDevice::Permissions()) ok = file.setPermissions(permissions);
    for (qint64 written = 0; ok && written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        ok = count > 0;
        written += count;
    }
    QString why;
    if (!ok) {
        why = file.errorString();
        if (file.isOpen()) file.cancelWriting();
    } else if (!file.commit()) {
        ok = false;
        why = file.errorString();
    }
    if (!ok && problem != nullptr) *problem = why;
    return ok;
}
