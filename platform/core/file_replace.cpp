/*
 * Replaces a file by filling a temporary file beside it, syncing that and renaming it over the
 * target. A symbolic link is resolved first, because rename would replace the link itself. Causes
 * travel as errno values, saved before cleanup calls can change them, and become text only in
 * Fail.
 */
#include "platform/core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr int kTempNameTries = 100;

// The file a write to path lands in: the target of a symbolic link, else the path itself.
fs::path WriteTarget(const std::string& path) {
    std::error_code ec;
    const fs::path target(path);
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    const fs::path resolved = fs::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

// A new file beside target, opened for writing; -1 with errno set when none can be made.
int OpenTempBeside(const fs::path& target, std::string* tempPath) {
    static std::atomic<unsigned> counter{0};
    // A bare file name has no parent path. Staying in the target's folder keeps the rename inside
    // one directory.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int i = 0; i < kTempNameTries; ++i) {
        // The process id separates processes and the counter separates calls and threads: song.pdf
        // in process 42 first gives ".song.pdf.tmp-42-0".
        const std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1));
        *tempPath = (folder / name).string();
        // O_EXCL refuses a name that exists, so another writer's file is not overwritten. Only
        // that refusal leads to a new name; other errors return at once.
        const int fd = ::open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so the caller is given a cause here.
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool Fail(int cause, std::string* error) {
    if (error != nullptr) *error = ErrorText(cause);
    return false;
}

}  // namespace

std::string ErrorText(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

bool ReplaceFileContents(const std::string& path, const void* data, size_t size, std::string* error) {
    if (path.empty()) return Fail(ENOENT, error);
    if (data == nullptr && size > 0) return Fail(EINVAL, error);
    const fs::path target = WriteTarget(path);
    std::string temp;
    const int fd = OpenTempBeside(target, &temp);
    if (fd < 0) return Fail(errno, error);
    // A replaced file keeps its permissions.
    struct stat old;
    // fchmod is not subject to the umask, unlike the mode given to open; the mask drops the file
    // type bits.
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size) && ::fsync(fd) == 0;
    int cause = ok ? 0 : errno;
    // close can still report a write error, so it comes before the rename. An earlier cause is
    // kept over one from close.
    if (::close(fd) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        cause = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(cause, error);
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace platform
