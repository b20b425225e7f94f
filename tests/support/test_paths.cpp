#include "tests/support/test_paths.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string TestDataDir() {
    const char* dir = std::getenv("NOTARIX_TEST_DATA");
    return dir ? dir : TESTS_DATA_DIR;
}

std::string TempPath(const std::string& stem) {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    return (dir / (stem + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++))).string();
}

}  // namespace testsupport
