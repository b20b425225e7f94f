// Files written whole or not at all, and the checks a writer makes before it starts.
#ifndef PLATFORM_CORE_FILE_REPLACE_H
#define PLATFORM_CORE_FILE_REPLACE_H

#include <cstddef>
#include <string>

namespace platform {

// Makes the bytes the file's whole contents: they go to a temporary file in the target's folder,
// which takes the target's name only once every byte is written and synced. On failure the
// temporary file is removed, the target keeps its old bytes and *error (when given) says why
// ("permission denied", "file too large"). A symbolic link is written through to its file.
bool ReplaceFileContents(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

// True when both paths name one existing file (through links, "." and "..").
bool SameFile(const std::string& a, const std::string& b);

// The system's text for an errno value, starting in lower case: "permission denied".
std::string ErrorText(int error);

}  // namespace platform

#endif
