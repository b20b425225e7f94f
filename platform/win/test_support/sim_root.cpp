/*
 * Gives a test its own state folder by pointing WINPLAT_ROOT at a new temporary directory, which
 * is deleted at the end; the environment belongs to the whole process, so only one SimRoot should
 * live at a time.
 */
#include "platform/win/test_support/sim_root.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace winplattest {

SimRoot::SimRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "winplat-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
    setenv("WINPLAT_ROOT", path_.c_str(), 1);
    unsetenv("WINPLAT_PROFILE");
    unsetenv("WINPLAT_TRACE");
}

SimRoot::~SimRoot() {
    unsetenv("WINPLAT_ROOT");
    unsetenv("WINPLAT_TRACE");
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void SimRoot::WriteProfile(const std::string& json) const { WriteWholeFile(path_ + "/profile.json", json); }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
    // A new file each time, so that a reader sees a new identity even within one clock tick.
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // The stream was closed by the end of its scope, so its buffered text is written out before
    // the rename.
    std::filesystem::rename(temporary, path);
}

}  // namespace winplattest
