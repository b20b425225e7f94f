/*
 * Decides which SoundFont a library name stands for, checking the files before the engine loads
 * them. Open looks at the content first: a SoundFont is taken as it is, and other files must carry
 * the map's name and pass a line-by-line check that stops at the first bad entry. SoundFontFor
 * then answers from what Open stored, so Open must have returned kDatabaseOk before its answers
 * count.
 */
#include "platform/sound/sound_database.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace sonteq {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxMapBytes = 1 << 20;

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// The path below root, or empty when it leaves root. Judged on the names, so a SoundFont
// linked in from elsewhere still counts as below the root.
fs::path BelowRoot(const fs::path& root, const std::string& relative) {
    fs::path candidate(relative);
    if (candidate.is_absolute()) return {};
    std::error_code ec;
    fs::path base = fs::absolute(root, ec).lexically_normal();
    if (ec) return {};
    fs::path full = (base / candidate).lexically_normal();
    fs::path inside = full.lexically_relative(base);
    // With root /snd, "piano/../a.sf2" comes out as "a.sf2" and passes, "../a.sf2" starts with
    // ".." and is refused, and "." would name the root itself.
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return {};
    return full;
}

}  // namespace

bool IsSoundFontFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head)) return false;
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
}

DatabaseStatus SoundDatabase::Open(const fs::path& database) {
    database_ = database;
    isSoundFont_ = false;
    map_.clear();
    std::error_code ec;
    if (database.empty() || !fs::is_regular_file(database, ec)) return kDatabaseMissing;
    if (IsSoundFontFile(database)) {
        isSoundFont_ = true;
        return kDatabaseOk;
    }
    if (database.filename() != kMapFileName) return kDatabaseInvalid;

    // An empty map or one above 1048576 bytes is refused before a line is read.
    auto size = fs::file_size(database, ec);
    if (ec || size == 0 || size > kMaxMapBytes) return kDatabaseInvalid;
    std::ifstream in(database, std::ios::binary);
    std::string line;
    const fs::path root = database.parent_path();
    while (std::getline(in, line)) {
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        size_t equals = text.find('=');
        if (equals == std::string::npos) return kDatabaseInvalid;
        // Unsigned, because UTF-8 bytes above 0x7F would be negative in a signed char and count as
        // control characters.
        for (unsigned char c : text)
            if (c < 0x20 && c != '\t') return kDatabaseInvalid;
        std::string name = Trim(text.substr(0, equals));
        std::string relative = Trim(text.substr(equals + 1));
        if (name.empty() || relative.empty()) return kDatabaseInvalid;
        fs::path soundFont = BelowRoot(root, relative);
        if (soundFont.empty() || !fs::is_regular_file(soundFont, ec)) return kDatabaseMissing;
        if (!IsSoundFontFile(soundFont)) return kDatabaseInvalid;
        // When a name occurs twice, the later line wins.
        map_[name] = soundFont;
    }
    return map_.empty() ? kDatabaseInvalid : kDatabaseOk;
}

fs::path SoundDatabase::SoundFontFor(const std::string& name) const {
    // A plain SoundFont database serves every name, so the name is not checked.
    if (isSoundFont_) return database_;
    auto found = map_.find(name);
    return found == map_.end() ? fs::path() : found->second;
}

bool IsMappedLibraryInstalled(const fs::path& soundRoot) {
    SoundDatabase database;
    return database.Open(soundRoot / SoundDatabase::kMapFileName) == kDatabaseOk && !database.IsSoundFont();
}

}  // namespace sonteq
