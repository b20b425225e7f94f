// Files named by UTF-16 paths.
#ifndef PLATFORM_CORE_FILE_PATH_H
#define PLATFORM_CORE_FILE_PATH_H

#include <cstdio>
#include <string>

namespace platform {

// The UTF-8 form of a UTF-16 path.
std::string PathFromUtf16(const char16_t* path);

// fopen on a UTF-16 path; null for a null or empty path.
FILE* OpenFileUtf16(const char16_t* path, const char* mode);

}  // namespace platform

#endif
