/*
 * Checks how Windows-style paths map into the state folder and which error codes failing file
 * calls leave. The second test builds a small C: drive, provokes a series of failures that must
 * leave it unchanged, then removes the file and the folder. Its order matters, since later checks
 * depend on what the earlier calls left behind.
 */
#include "platform/win/file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/win/last_error.h"
#include "platform/win/test_support/sim_root.h"

namespace {

using namespace win;

TEST(FileSystem, DrivesLiveUnderTheStateRoot) {
    winplattest::SimRoot root;
    // The drive letter becomes a lower-case folder under drives and backslashes become slashes,
    // while a path already in host form comes back unchanged.
    EXPECT_EQ(winplat::HostPath("C:\\Program Files\\Dravik v1\\Dravik.dll"),
              root.path() + "/drives/c/Program Files/Dravik v1/Dravik.dll");
    EXPECT_EQ(winplat::HostPath("/usr/lib"), "/usr/lib");
}

TEST(FileSystem, FailuresLeaveTheirCauseInTheLastError) {
    winplattest::SimRoot root;
    std::string drives = root.path() + "/drives";
    // Made through its host path first, because creating a folder fails while its parent is
    // missing.
    ASSERT_TRUE(CreateDirectoryA(drives.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Driver", nullptr));
    winplattest::WriteWholeFile(root.path() + "/drives/c/Driver/x.dll", "MZ");
    ASSERT_TRUE(SetFileAttributesA("C:\\Driver\\x.dll", FILE_ATTRIBUTE_READONLY));

    struct Case {
        const char* what;
        std::function<BOOL()> call;
        LONG error;
    };
    const Case cases[] = {
        {"folder exists", [] { return CreateDirectoryA("C:\\Driver", nullptr); }, ERROR_ALREADY_EXISTS},
        {"parent missing", [] { return CreateDirectoryA("C:\\No\\Such", nullptr); }, ERROR_PATH_NOT_FOUND},
        {"folder not empty", [] { return RemoveDirectoryA("C:\\Driver"); }, ERROR_DIR_NOT_EMPTY},
        {"file missing", [] { return DeleteFileA("C:\\Driver\\y.dll"); }, ERROR_FILE_NOT_FOUND},
        {"read-only file", [] { return DeleteFileA("C:\\Driver\\x.dll"); }, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Reset so that a code left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.what;
    }

    EXPECT_EQ(GetFileAttributesA("C:\\Driver\\x.dll"), FILE_ATTRIBUTE_READONLY);
    // Dropping the read-only attribute is what lets the deletion below succeed after the table saw
    // it refused.
    ASSERT_TRUE(SetFileAttributesA("C:\\Driver\\x.dll", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\Driver\\x.dll"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA("C:\\Driver\\x.dll"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Driver"), FILE_ATTRIBUTE_DIRECTORY);
    // Succeeds now that x.dll is gone; the same folder gave ERROR_DIR_NOT_EMPTY above.
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Driver"));
    EXPECT_EQ(GetFileAttributesA("C:\\Driver"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
