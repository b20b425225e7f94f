/*
 * Does the installer's folder, file and resource work through Win32-style calls, with POSIX and C
 * calls where link details or file writing need them. Errors from the latter are translated into
 * the thread's last error, so callers have one place to look. Folder creation walks the path from
 * the top down, while removal empties a folder from the bottom up. The resource writer expects its
 * target folder to exist.
 */
#include "brannick/file_operations.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/win/utf.h"
#include "platform/win/win.h"

namespace brannick {
namespace {

std::string HostPath(const std::u16string& path) { return winplat::HostPath(winplat::Utf8FromUtf16(path)); }

void FailWith(int error) { win::SetLastError(static_cast<win::DWORD>(winplat::ErrorFromErrno(error))); }

// Removes the folder's contents, then the folder; the first failure's code is kept.
bool RemoveTree(const std::filesystem::path& folder) {
    win::DWORD firstError = 0;
    // Later calls overwrite the last error, so a failure is noted at once; the walk then goes on
    // to remove what it can.
    auto note = [&firstError] {
        if (firstError == 0) firstError = win::GetLastError();
    };
    win::SetFileAttributesA(folder.c_str(), win::FILE_ATTRIBUTE_DIRECTORY);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        FailWith(error.value());
        return false;
    }
    for (std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        const std::filesystem::path& entry = entries->path();
        std::filesystem::file_status status = entries->symlink_status(error);
        if (status.type() == std::filesystem::file_type::directory) {
            if (!RemoveTree(entry)) note();
            continue;
        }
        // A read-only file cannot be deleted on Windows, so its attributes are reset first; links
        // are left out so that nothing is changed through them.
        if (status.type() != std::filesystem::file_type::symlink) {
            win::SetFileAttributesA(entry.c_str(), win::FILE_ATTRIBUTE_NORMAL);
        }
        if (!win::DeleteFileA(entry.c_str())) note();
    }
    // Each increment resets the error, so one seen here means that reading the folder stopped
    // early.
    if (error) {
        FailWith(error.value());
        return false;
    }
    if (!win::RemoveDirectoryA(folder.c_str())) return false;
    if (firstError != 0) {
        win::SetLastError(firstError);
        return false;
    }
    return true;
}

}  // namespace

std::u16string GetExeFolder() {
    char16_t path[4096] = {};
    // A failure gives length 0 and so an empty folder.
    win::DWORD length = win::GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    return GetParentFolder(std::u16string(path, length));
}

bool CreateFolderChain(const std::u16string& path) {
    std::vector<std::u16string> parts;
    for (const std::u16string& part : SplitString(path, u"/")) {
        if (!part.empty()) parts.push_back(part);
    }
    if (parts.empty()) {
        win::SetLastError(static_cast<win::DWORD>(win::ERROR_PATH_NOT_FOUND));
        return false;
    }
    const bool absolute = path[0] == u'/';
    std::u16string chain;
    for (size_t i = 0; i < parts.size(); ++i) {
        // "/opt//app/" gives the parts opt and app and so the chain "/opt", "/opt/app"; the
        // relative "a/b" gives "a", "a/b".
        chain = i == 0 && !absolute ? parts[0] : chain + u"/" + parts[i];
        win::DWORD attributes = win::GetFileAttributesW(chain.c_str());
        if (attributes == win::INVALID_FILE_ATTRIBUTES) {
            if (!win::CreateDirectoryW(chain.c_str(), nullptr)) return false;
        } else if (!(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
            win::SetLastError(static_cast<win::DWORD>(win::ERROR_ALREADY_EXISTS));
            return false;
        }
    }
    win::DWORD attributes = win::GetFileAttributesW(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFolderTree(const std::u16string& path) {
    std::string host = HostPath(path);
    struct stat info {};
    // lstat sees a link itself, so a link to a folder goes to the single delete below and its
    // target stays intact.
    if (::lstat(host.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        FailWith(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) return win::DeleteFileA(host.c_str()) != win::FALSE;
    return RemoveTree(host);
}

std::u16string GetParentFolder(const std::u16string& path) {
    size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool IsExistingFile(const std::u16string& path) {
    win::DWORD attributes = win::GetFileAttributesW(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteResourceToFile(int id, const std::u16string& type, const std::u16string& path) {
    // Refuses the table's -1 before the cast to 16 bits could turn it into 65535.
    if (id < 0 || id > 0xFFFF) {
        win::SetLastError(static_cast<win::DWORD>(win::ERROR_RESOURCE_NAME_NOT_FOUND));
        return false;
    }
    // The lookup comes before fopen, whose "wb" mode would empty an existing file.
    win::HRSRC resource = win::FindResourceW(nullptr, win::MAKEINTRESOURCEW(static_cast<win::WORD>(id)), type.c_str());
    if (resource == nullptr) return false;
    std::FILE* file = std::fopen(HostPath(path).c_str(), "wb");
    if (file == nullptr) {
        FailWith(errno);
        return false;
    }
    const void* bytes = win::LockResource(win::LoadResource(nullptr, resource));
    size_t size = win::SizeofResource(nullptr, resource);
    bool written = std::fwrite(bytes, 1, size, file) == size;
    // Saved here because fclose may change errno; fclose also flushes, so its failure means lost
    // bytes even after a full fwrite.
    int writeError = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) FailWith(writeError);
    return written;
}

std::vector<std::u16string> SplitString(const std::u16string& text, const std::u16string& separator) {
    std::vector<std::u16string> pieces;
    if (text.empty()) return pieces;
    // An empty separator would match at the same place forever.
    if (separator.empty()) return {text};
    size_t start = 0;
    for (size_t found; (found = text.find(separator, start)) != std::u16string::npos; start = found + separator.size()) {
        pieces.push_back(text.substr(start, found - start));
    }
    // The rest after the last separator is added even when empty: "a/" gives "a" and "".
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace brannick
