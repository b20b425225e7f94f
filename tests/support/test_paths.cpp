#include "tests/support/test_paths.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

std::string TestDataDir() {
    const char* dir = std::getenv("NOTARIX_TEST_DATA");
    return dir ? dir : TESTS_DATA_DIR;
}

namespace {

pid_t g_folderOwner = 0;
std::string g_folder;

void RemoveProcessFolder() {
    // A forked child that exits must not take its parent's files with it.
    if (getpid() != g_folderOwner) return;
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

// One fresh folder per test process, made by mkdtemp so that no file left by an
// earlier process (a killed run, a reused process id) is ever seen, and removed at exit.
const std::string& ProcessFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "nxtest_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder in " + pattern);
        g_folder = pattern;
        g_folderOwner = getpid();
        std::atexit(RemoveProcessFolder);
        return pattern;
    }();
    return folder;
}

}  // namespace

std::string TempPath(const std::string& stem) {
    static std::atomic<int> counter{0};
    return (std::filesystem::path(ProcessFolder()) / (stem + "_" + std::to_string(counter++))).string();
}

}  // namespace testsupport
