#include "base/json_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

const char* const kSaveFileWarning = "Couldn't open save file.";

bool readJsonObjectFile(const QString& path, QJsonObject* object, JsonFileRead* outcome) {
    JsonFileRead ignored = JsonFileRead::Read;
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
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) return QString();
    return QFile::rename(path, backup) ? backup : QString();
}

bool writeJsonObjectFile(const QString& path, const QJsonObject& object, QFileDevice::Permissions permissions,
                         QString* problem) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    QString why;
    bool ok = file.open(QIODevice::WriteOnly);
    // Before the text goes in, so that no other user can read it even briefly.
    if (ok && permissions != QFileDevice::Permissions()) ok = file.setPermissions(permissions);
    // commit() would keep a file that its own final flush cut short (disk full), so flush first.
    ok = ok && file.write(text) == text.size() && file.flush();
    if (!ok) {
        why = file.errorString();
        if (file.isOpen()) file.cancelWriting();
    } else if (!file.commit()) {
        ok = false;
        why = file.errorString();
    }
    if (!ok) {
        qWarning() << kSaveFileWarning << path << why;
        if (problem != nullptr) *problem = why;
    }
    return ok;
}
