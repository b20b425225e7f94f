/*
 * Maps relative names to absolute file paths under one mutex; a name is checked before it is
 * stored, and lookups hand back copies.
 */
#include "sound_file_table.h"

#include <QFileInfo>
#include <QMutexLocker>

bool SoundFileTable::add(const QString& name, const QString& path, QString* problem) {
    // An empty name, "/a.sf2" and "a//b.sf2" each split into an empty segment, so all are refused.
    for (const QString& segment : name.split('/')) {
        if (segment.isEmpty() || segment == "." || segment == ".." || segment.contains('\\')) {
            if (problem != nullptr) *problem = "a sound file name is a relative path of plain segments: " + name;
            return false;
        }
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        if (problem != nullptr) *problem = "no readable file " + path;
        return false;
    }
    QMutexLocker lock(&mutex_);
    // The absolute path stays valid if the working directory changes.
    files_.insert(name, info.absoluteFilePath());
    return true;
}

QString SoundFileTable::pathFor(const QString& name) const {
    QMutexLocker lock(&mutex_);
    // An unknown name gives an empty string.
    return files_.value(name);
}

QStringList SoundFileTable::names() const {
    QMutexLocker lock(&mutex_);
    return files_.keys();
}
