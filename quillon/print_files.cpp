// Printer: files and folders of a print job: the engine's folder, the images folder, text paths.
#include "quillon/print_files.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "midi/text_encoding.h"
#include "platform/core/file_replace.h"
#include "quillon/png_resources.h"

namespace fs = std::filesystem;

namespace quillon {

std::string GetEngineModuleDir() {
    std::string dir;
    GetModuleDirUtf8(&dir);
    return dir;
}

// Walks the path one component at a time, so "a/b" is tried as "./a" and then "./a/b". Folders
// made before a failing component stay in place; an empty path fails at once.
bool MakeDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    fs::path target(path);
    fs::path current = target.is_absolute() ? fs::path("/") : fs::path(".");
    std::error_code ec;
    for (const fs::path& part : target.relative_path()) {
        if (part.empty() || part == ".") continue;
        current /= part;
        fs::file_status status = fs::status(current, ec);
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return false;
        // create_directory also answers false when the folder has appeared since the status check,
        // so a second look decides whether that is a failure.
        if (!fs::create_directory(current, ec) && !fs::is_directory(current, ec)) return false;
    }
    return fs::is_directory(target, ec);
}

bool FileHolds(const std::string& path, const unsigned char* bytes, size_t size) {
    std::error_code ec;
    // A missing file sets ec and fails here; a file of another size is turned down without being
    // read.
    if (fs::file_size(path, ec) != size || ec) return false;
    std::ifstream in(path, std::ios::binary);
    std::string held(size, '\0');
    in.read(held.data(), static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size) && std::memcmp(held.data(), bytes, size) == 0;
}

int WritePngResource(int id, const char* path) {
    if (path == nullptr) return 0;
    const PngResource* resource = FindPngResource(id);
    if (resource == nullptr) return 0;
    // A file that already matches is left untouched, so its timestamp does not change.
    if (FileHolds(path, resource->bytes, *resource->size)) return 1;
    return platform::ReplaceFileContents(path, resource->bytes, *resource->size) ? 1 : 0;
}

namespace {
// The one string behind both LastPrintError and SetLastPrintError, created on first use.
std::string& LastError() {
    static std::string reason;
    return reason;
}
}  // namespace

std::string LastPrintError() { return LastError(); }

void SetLastPrintError(const std::string& reason) { LastError() = reason; }

int WideToUtf8(const char16_t* text, char* buffer, size_t size) {
    return Utf16ToUtf8Bounded(text, buffer, size);
}

}  // namespace quillon
