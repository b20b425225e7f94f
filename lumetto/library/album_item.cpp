#include "library/album_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

bool AlbumItem::isFileSafeName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains(QChar(0));
}

bool AlbumItem::isPictureExt(const QString& ext) {
    const QString lower = ext.toLower();
    return lower == "png" || lower == "ico" || lower == "jpg" || lower == "jpeg";
}

QString AlbumItem::picturePath(const QString& pictureFolder) const {
    const QString file = name_ + "." + ext_;
    if (ext_.isEmpty() || !isFileSafeName(name_) || !isFileSafeName(file)) return QString();
    return QDir(pictureFolder).filePath(file);
}

bool liesInFolder(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty()) return false;
    const QFileInfo entry(path);
    // The entry itself may be a link; its own name must not leave the folder.
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    return parent == canonicalFolder && entry.fileName() != "." && entry.fileName() != "..";
}

namespace {

// Gives the file the second name, never replacing another file; a name that is this file
// already (a start cut short made it) counts.
bool secondName(const QString& from, const QString& to) {
    const std::filesystem::path source(QFile::encodeName(from).toStdString());
    const std::filesystem::path target(QFile::encodeName(to).toStdString());
    std::error_code error;
    if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found)
        return !error && std::filesystem::equivalent(source, target, error) && !error;
    std::filesystem::create_hard_link(source, target, error);
    // A disk without links gets a copy.
    return !error || QFile::copy(from, to);
}

}  // namespace

bool AlbumItem::setName(const QString& name, const QString& pictureFolder) {
    const QString from = picturePath(pictureFolder);
    if (!from.isEmpty() && QFileInfo::exists(from) && liesInFolder(from, pictureFolder)) {
        AlbumItem renamed(name);
        renamed.setExt(ext_);
        const QString to = renamed.picturePath(pictureFolder);
        // Another picture is never taken, nor this one left behind.
        if (to.isEmpty() || !liesInFolder(to, pictureFolder) || !secondName(from, to)) return false;
    }
    name_ = name;
    return true;
}
