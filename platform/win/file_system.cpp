/*
 * Carries out Windows file and folder calls with POSIX calls on translated paths. The wide
 * functions convert their path to UTF-8 and hand over to the narrow ones, which pass it through
 * HostPath before touching the disk. Failures go through Fail or FailOnPath, which turn errno into
 * a Windows code in the thread's last error; a successful call leaves that code alone. The
 * read-only attribute is mapped to the owner's write permission.
 */
#include "platform/win/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/last_error.h"
#include "platform/win/state_root.h"
#include "platform/win/utf.h"

namespace winplat {

// Separators are changed first, then a leading drive is replaced, so "C:\Temp\a.txt" becomes
// "/drives/c/Temp/a.txt" below the state root. A path without a drive changes only its separators.
std::string HostPath(const std::string& path) {
    std::string host = path;
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    if (host.size() >= 2 && host[1] == ':' &&
        ((host[0] >= 'A' && host[0] <= 'Z') || (host[0] >= 'a' && host[0] <= 'z'))) {
        // Setting bit 0x20 lower-cases an ASCII letter, so "C:" and "c:" share one folder.
        char drive = static_cast<char>(host[0] | 0x20);
        host = StateRoot() + "/drives/" + drive + host.substr(2);
    }
    return host;
}

// Several permission-like errors share ERROR_ACCESS_DENIED, and an errno not listed becomes
// ERROR_INVALID_PARAMETER.
win::LONG ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT: return win::ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return win::ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY: return win::ERROR_ACCESS_DENIED;
        case EEXIST: return win::ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return win::ERROR_DIR_NOT_EMPTY;
        case ENOMEM: return win::ERROR_NOT_ENOUGH_MEMORY;
        default: return win::ERROR_INVALID_PARAMETER;
    }
}

}  // namespace winplat

namespace win {
namespace {

// Returns FALSE so that callers can set the error and leave in one expression.
BOOL Fail(int error) {
    SetLastError(static_cast<DWORD>(winplat::ErrorFromErrno(error)));
    return FALSE;
}

// A missing parent folder is ERROR_PATH_NOT_FOUND, as on Windows.
BOOL FailOnPath(const std::string& path, int error) {
    if (error == ENOENT) {
        std::string parent = path.substr(0, path.find_last_of('/'));
        struct stat info {};
        if (!parent.empty() && ::stat(parent.c_str(), &info) != 0) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
    }
    return Fail(error);
}

std::string Narrow(const char16_t* path) { return winplat::Utf8FromUtf16(path); }

}  // namespace

BOOL CreateDirectoryA(const char* path, void*) {
    if (path == nullptr) return Fail(EINVAL);
    std::string host = winplat::HostPath(path);
    return ::mkdir(host.c_str(), 0755) == 0 ? TRUE : FailOnPath(host, errno);
}

BOOL CreateDirectoryW(const char16_t* path, void* security) {
    // Null is answered before the conversion. The temporary UTF-8 string lives until the narrow
    // call returns.
    return path == nullptr ? Fail(EINVAL) : CreateDirectoryA(Narrow(path).c_str(), security);
}

BOOL RemoveDirectoryA(const char* path) {
    if (path == nullptr) return Fail(EINVAL);
    std::string host = winplat::HostPath(path);
    // ENOTDIR is caught before the shared mapping, which would turn it into ERROR_PATH_NOT_FOUND.
    return ::rmdir(host.c_str()) == 0 ? TRUE : (errno == ENOTDIR ? (SetLastError(ERROR_DIRECTORY), FALSE)
                                                                  : FailOnPath(host, errno));
}

BOOL RemoveDirectoryW(const char16_t* path) {
    return path == nullptr ? Fail(EINVAL) : RemoveDirectoryA(Narrow(path).c_str());
}

BOOL DeleteFileA(const char* path) {
    if (path == nullptr) return Fail(EINVAL);
    std::string host = winplat::HostPath(path);
    struct stat info {};
    // lstat looks at a symbolic link itself, so a link to a folder is not refused as a folder.
    if (::lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(EACCES);
    // On Linux, unlink depends on the folder's permissions and not the file's, so without this
    // test a read-only file would be deleted.
    if (::lstat(host.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) return Fail(EACCES);  // read-only
    return ::unlink(host.c_str()) == 0 ? TRUE : FailOnPath(host, errno);
}

BOOL DeleteFileW(const char16_t* path) { return path == nullptr ? Fail(EINVAL) : DeleteFileA(Narrow(path).c_str()); }

DWORD GetFileAttributesA(const char* path) {
    if (path == nullptr) {
        Fail(EINVAL);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string host = winplat::HostPath(path);
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0) {
        FailOnPath(host, errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL stands only when no other attribute applies: a writable file gives 0x80, a read-only
    // folder 0x11.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD GetFileAttributesW(const char16_t* path) {
    if (path == nullptr) return GetFileAttributesA(nullptr);
    return GetFileAttributesA(Narrow(path).c_str());
}

BOOL SetFileAttributesA(const char* path, DWORD attributes) {
    if (path == nullptr) return Fail(EINVAL);
    std::string host = winplat::HostPath(path);
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0) return FailOnPath(host, errno);
    // Drops the file type bits and keeps the permissions. Setting read-only turns 0644 into 0444,
    // and clearing it restores 0644; group and other bits stay as they were.
    mode_t mode = info.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    return ::chmod(host.c_str(), mode) == 0 ? TRUE : Fail(errno);
}

BOOL SetFileAttributesW(const char16_t* path, DWORD attributes) {
    return path == nullptr ? Fail(EINVAL) : SetFileAttributesA(Narrow(path).c_str(), attributes);
}

}  // namespace win
