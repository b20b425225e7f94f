/*
 * Keeps one file per object: the constructor settles its path, Write fills it, Read takes it back
 * whole and the destructor removes it. Two live objects with the same stem in one process would
 * share a file.
 */
#include "tests/fuzz/fuzz_temp_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path TempFolder() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

}  // namespace

// path_ is declared before path16_, so it is ready when its bytes are widened one by one into
// UTF-16 units.
FuzzTempFile::FuzzTempFile(const std::string& stem)
    : path_((TempFolder() / (stem + "_" + std::to_string(getpid()))).string()),
      path16_(path_.begin(), path_.end()) {}

FuzzTempFile::~FuzzTempFile() { std::remove(path_.c_str()); }

bool FuzzTempFile::Write(const uint8_t* data, size_t size) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::string FuzzTempFile::Read() const {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    if (!in) return {};
    // Opening at the end makes tellg the file size; a failed tellg gives -1, which is clamped to
    // 0.
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
    return bytes;
}
