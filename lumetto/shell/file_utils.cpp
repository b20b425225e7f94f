/*
 * Collects a folder's files, hidden ones included, going down into subfolders in name order.
 */
#include "shell/file_utils.h"

#include <QDir>

namespace {

void listFolder(QFileInfoList* files, const QString& folder, int depth) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // Linked folders are skipped, as one could lead back to a parent; the start folder is
            // depth 0.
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
