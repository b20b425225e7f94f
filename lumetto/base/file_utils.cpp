/*
 * Flattens a folder tree into a list, and copies single files with fresh permissions.
 */
#include "base/file_utils.h"

#include <QDir>
#include <QFile>

namespace {

void listFolder(QFileInfoList* files, const QString& folder, int depth) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A link to a folder is neither entered nor appended. The top folder has depth 0, so
            // files 32 folders down are still listed.
            if (!entry.isSymLink() && depth < kMaxFolderDepth) listFolder(files, entry.filePath(), depth + 1);
        } else {
            files->append(entry);
        }
    }
}

}  // namespace

void listFilesRecursive(QFileInfoList* files, const QString& folder) {
    if (files == nullptr || !QFileInfo(folder).isDir()) return;
    listFolder(files, folder, 0);
}

bool copyUserFile(const QString& source, const QString& target) {
    if (!QFile::copy(source, target)) return false;
    // QFile::copy carries the source's permissions over, so a read-only source would give a
    // read-only copy.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}
