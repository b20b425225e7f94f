// A fresh simulator state folder for one test: WINPLAT_ROOT points at it while the object lives.
#ifndef PLATFORM_WIN_TEST_SUPPORT_SIM_ROOT_H
#define PLATFORM_WIN_TEST_SUPPORT_SIM_ROOT_H

#include <string>

namespace winplattest {

class SimRoot {
public:
    SimRoot();
    ~SimRoot();
    SimRoot(const SimRoot&) = delete;
    SimRoot& operator=(const SimRoot&) = delete;

    const std::string& path() const { return path_; }

    // Writes <root>/profile.json.
    void WriteProfile(const std::string& json) const;

private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);

}  // namespace winplattest

#endif
