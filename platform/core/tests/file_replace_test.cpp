/*
 * Checks file replacement and file identity against real files in a scratch folder that is rebuilt
 * for each test. Successful writes run in the test process itself. The cases that need a size
 * limit or another user go through RunInChild, whose callback returns either "written" or the
 * error text, so that one string shows both the outcome and its cause.
 */
#include "platform/core/file_replace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNobody = 65534;

class FileReplaceTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time apart. Removing the folder
    // first clears what an aborted run with the same id may have left.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("file_replace_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = (folder_ / "song.pdf").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before the test goes on.
    static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // Counts directory entries, so a temporary file left behind shows up as one too many.
    size_t FilesInFolder() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator())); }

    fs::path folder_;
    std::string target_;
};

TEST_F(FileReplaceTest, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    // The old contents are far longer than the new three bytes, so writing in place without
    // truncating would leave a tail and fail the comparison.
    Write(target_, std::string(5000, 'o'));
    std::string error = "untouched";
    ASSERT_TRUE(platform::ReplaceFileContents(target_, "new", 3, &error));
    EXPECT_EQ(Read(target_), "new");
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplaceTest, WritesThroughALinkToItsFile) {
    const std::string real = (folder_ / "real.pdf").string();
    Write(real, "old");
    fs::create_symlink(real, target_);
    ASSERT_TRUE(platform::ReplaceFileContents(target_, "new", 3));
    EXPECT_TRUE(fs::is_symlink(target_));
    EXPECT_EQ(Read(real), "new");
}

// The disk fills during the write: the old file keeps every byte and the error says why.
TEST_F(FileReplaceTest, AFullDiskKeepsTheOldFile) {
    const std::string old(300, 'p');
    Write(target_, old);
    const std::string answer = testsupport::RunInChild({1024, -1}, [&] {
        std::string error;
        // 64 KB is well past the 1024 given to RunInChild, while the old 300 bytes are below it.
        const std::string big(64 * 1024, 'x');
        return platform::ReplaceFileContents(target_, big.data(), big.size(), &error) ? "written" : error;
    });
    EXPECT_EQ(answer, "file too large");
    EXPECT_EQ(Read(target_), old);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplaceTest, AFolderWithoutWriteAccessSaysPermissionDenied) {
    // Root passes permission checks, so the write has to run under another user id, and only a
    // privileged process can switch to one.
    if (getuid() != 0) GTEST_SKIP() << "needs root to run the write as another user";
    Write(target_, "old");
    const std::string answer = testsupport::RunInChild({-1, kNobody}, [&] {
        std::string error;
        return platform::ReplaceFileContents(target_, "new", 3, &error) ? "written" : error;
    });
    EXPECT_EQ(answer, "permission denied");
    EXPECT_EQ(Read(target_), "old");
}

TEST_F(FileReplaceTest, AMissingFolderSaysSo) {
    std::string error;
    // The failure comes from creating the temporary file, since its folder does not exist.
    EXPECT_FALSE(platform::ReplaceFileContents((folder_ / "none" / "a.pdf").string(), "x", 1, &error));
    EXPECT_EQ(error, "no such file or directory");
}

TEST_F(FileReplaceTest, SameFileSeesThroughLinksAndDots) {
    Write(target_, "a");
    const std::string other = (folder_ / "other.pdf").string();
    // Same byte as the target, so the test tells file identity from equal contents.
    Write(other, "a");
    const std::string link = (folder_ / "link.pdf").string();
    fs::create_symlink(target_, link);
    const std::string dotted = (folder_ / "." / ".." / folder_.filename() / "song.pdf").string();
    EXPECT_TRUE(platform::SameFile(target_, target_));
    EXPECT_TRUE(platform::SameFile(target_, link));
    EXPECT_TRUE(platform::SameFile(dotted, target_));
    EXPECT_FALSE(platform::SameFile(target_, other));
    // A missing file makes the comparison fail with an error, which SameFile reports as false.
    EXPECT_FALSE(platform::SameFile(target_, (folder_ / "missing.pdf").string()));
}

}  // namespace
