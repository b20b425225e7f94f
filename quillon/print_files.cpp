// Printer: files and folders of a print job: the engine's folder, the images folder, text paths.
#include "quillon/print_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "midi/text_encoding.h"
#include "quillon/png_resources.h"

namespace fs = std::filesystem;

namespace quillon {

std::string GetEngineModuleDir() {
    std::string dir;
    GetModuleDirUtf8(&dir);
    return dir;
}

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
        if (!fs::create_directory(current, ec) && !fs::is_directory(current, ec)) return false;
    }
    return fs::is_directory(target, ec);
}

int WritePngResource(int id, const char* path) {
    if (path == nullptr) return 0;
    const PngResource* resource = FindPngResource(id);
    if (resource == nullptr) return 0;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 0;
    bool written = std::fwrite(resource->bytes, 1, *resource->size, file) == *resource->size;
    written = std::fclose(file) == 0 && written;
    return written ? 1 : 0;
}

int WideToUtf8(const char16_t* text, char* buffer, size_t size) {
    return Utf16ToUtf8Bounded(text, buffer, size);
}

}  // namespace quillon
