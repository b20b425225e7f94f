#include "library/album_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool AlbumItem::isFileSafeName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains(QChar(0));
}

QString AlbumItem::checkedExt(const QString& ext) {
    const QString lower = ext.toLower();
    return lower == "png" || lower == "ico" || lower == "jpg" || lower == "jpeg" ? ext : QString();
}

QString AlbumItem::picturePath(const QString& pictureFolder) const {
    if (!isFileSafeName(name_)) return QString();
    return QDir(pictureFolder).filePath(name_ + "." + ext_);
}

bool liesInFolder(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty()) return false;
    const QFileInfo entry(path);
    // The entry itself may be a link; its own name must not leave the folder.
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    return parent == canonicalFolder && entry.fileName() != "." && entry.fileName() != "..";
}

void AlbumItem::setName(const QString& name, const QString& pictureFolder) {
    const QString from = picturePath(pictureFolder);
    if (!from.isEmpty() && isFileSafeName(name) && QFileInfo::exists(from) && liesInFolder(from, pictureFolder)) {
        const QString to = QDir(pictureFolder).filePath(name + "." + ext_);
        if (liesInFolder(to, pictureFolder)) QFile::rename(from, to);
    }
    name_ = name;
}
