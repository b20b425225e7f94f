// The installer's file operations. Paths are UTF-16 with "/" between parts; a failing
// operation leaves the cause in the thread's last error.
#ifndef BRANNICK_FILE_OPERATIONS_H
#define BRANNICK_FILE_OPERATIONS_H

#include <string>
#include <vector>

namespace brannick {

// The folder of the program's own file.
std::u16string GetExeFolder();
// Every missing folder of the path, from "/" on; true when the whole path is a folder.
bool CreateFolderChain(const std::u16string& path);
// Removes the folder and all in it; links inside are removed as links, never followed, and a
// link or file in the folder's place is removed itself. A missing folder counts as removed.
bool DeleteFolderTree(const std::u16string& path);
// The path cut at its last "/"; empty without one.
std::u16string GetParentFolder(const std::u16string& path);
// An existing entry that is not a folder.
bool IsExistingFile(const std::u16string& path);
// Writes the program's resource (id, type) to the file; true when every byte was written.
bool WriteResourceToFile(int id, const std::u16string& type, const std::u16string& path);
// Pieces between separators, empty ones included; none for an empty text.
std::vector<std::u16string> SplitString(const std::u16string& text, const std::u16string& separator);

}  // namespace brannick

#endif
