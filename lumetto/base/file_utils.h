// Folder walks over the data folder and copies into it.
#ifndef LUMETTO_BASE_FILE_UTILS_H
#define LUMETTO_BASE_FILE_UTILS_H

#include <QFileInfoList>
#include <QString>

// Appends every file under `folder`, depth first in name order; folders themselves are not
// appended. Symbolic links to folders are not entered, and nothing deeper than
// kMaxFolderDepth folders below `folder` is listed, so a looping tree still ends.
constexpr int kMaxFolderDepth = 32;
void listFilesRecursive(QFileInfoList* files, const QString& folder);

// Copies a file (a read-only resource, say) and makes the copy the user's to change; false when
// the copy failed or the target already exists.
bool copyUserFile(const QString& source, const QString& target);

#endif
