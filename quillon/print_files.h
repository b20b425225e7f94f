// Files and folders of a print job: the engine's folder, the images folder, text paths.
#ifndef QUILLON_PRINT_FILES_H
#define QUILLON_PRINT_FILES_H

#include <cstddef>
#include <string>

namespace quillon {

// Folder of the loaded engine library, without a closing '/'.
std::string GetEngineModuleDir();

// Creates every missing folder of the path, starting from "/" (or the current folder for a
// relative path). Fails on a component that is an existing file or cannot be created.
bool MakeDirectoryPath(const std::string& path);

// True when the file at the path holds exactly these bytes.
bool FileHolds(const std::string& path, const unsigned char* bytes, size_t size);

// Writes the embedded image of that resource number byte for byte, unless the file already
// holds those bytes: 1 when it does afterwards, 0 for a null path, an unknown resource or a
// failed write (which leaves an older file as it was).
int WritePngResource(int id, const char* path);

// Why the last print through the C interface wrote no PDF ("permission denied"); empty after a
// saved file. The C interface answers only a page count, so the reason waits here.
std::string LastPrintError();
void SetLastPrintError(const std::string& reason);

// UTF-16 to UTF-8, unit by unit, stopping before a character that would pass the buffer's
// end; always zero-terminated. Returns the bytes before the zero; 0 for a null argument.
int WideToUtf8(const char16_t* text, char* buffer, size_t size);

}  // namespace quillon

#endif
