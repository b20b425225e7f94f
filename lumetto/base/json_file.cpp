/*
 * Reads and writes files of one JSON object and sets damaged ones aside. A read sorts its failures
 * into outcomes, so that a caller can tell a first start from a damaged file. Of the two backup
 * functions one moves the file away, the other leaves it in place and writes its bytes to a
 * numbered copy.
 */
#include "base/json_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "base/whole_file.h"

const char* const kSaveFileWarning = "Couldn't open save file.";

bool readJsonObjectFile(const QString& path, QJsonObject* object, JsonFileRead* outcome) {
    JsonFileRead ignored = JsonFileRead::Read;
    // Lets each exit store its outcome without testing for a null pointer.
    JsonFileRead& result = outcome != nullptr ? *outcome : ignored;
    QFile file(path);
    if (!file.exists()) {
        result = JsonFileRead::Missing;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result = JsonFileRead::Unreadable;
        qWarning() << kSaveFileWarning << path << file.errorString();
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // An empty file counts as damaged, and so does valid JSON with another top level, such as [].
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        result = JsonFileRead::Damaged;
        qWarning() << kSaveFileWarning << path << "holds no JSON object";
        return false;
    }
    result = JsonFileRead::Read;
    *object = doc.object();
    return true;
}

QString keepDamagedFile(const QString& path) {
    const QString backup = path + ".bak";
    // QFile::rename does not overwrite, so an older backup must go first; if it cannot, the
    // damaged file stays where it is.
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) return QString();
    return QFile::rename(path, backup) ? backup : QString();
}

QString keepDamagedCopy(const QString& path, const QByteArray& bytes) {
    for (int number = 1; number < 100; ++number) {
        const QString backup = path + ".bak" + (number > 1 ? QString::number(number) : QString());
        QFile older(backup);
        if (!older.exists()) return writeWholeFile(backup, bytes) ? backup : QString();
        // Comparing sizes first avoids reading backups that cannot match.
        if (older.size() == bytes.size() && older.open(QIODevice::ReadOnly) && older.readAll() == bytes) return backup;
    }
    return QString();
}

bool writeJsonObjectFile(const QString& path, const QJsonObject& object, QFileDevice::Permissions permissions,
                         QString* problem) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString why;
    if (writeWholeFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented), permissions, &why)) return true;
    qWarning() << kSaveFileWarning << path << why;
    if (problem != nullptr) *problem = why;
    return false;
}
