// Song and output files of the fuzz entries that load through a path: in memory-backed /dev/shm
// where there is one, named per process so that parallel fuzz jobs never share a file.
#ifndef TESTS_FUZZ_FUZZ_TEMP_FILE_H
#define TESTS_FUZZ_FUZZ_TEMP_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzTempFile {
public:
    // A path named with the stem and the process id; nothing is written yet.
    explicit FuzzTempFile(const std::string& stem);
    ~FuzzTempFile();
    FuzzTempFile(const FuzzTempFile&) = delete;
    FuzzTempFile& operator=(const FuzzTempFile&) = delete;

    // Replaces the file's contents with the bytes; false when it cannot be written.
    bool Write(const uint8_t* data, size_t size) const;
    // The whole file; empty when it is missing.
    std::string Read() const;
    const std::string& path() const { return path_; }
    const std::u16string& path16() const { return path16_; }

private:
    std::string path_;
    std::u16string path16_;
};

#endif
