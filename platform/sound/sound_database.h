// The sample database handed to the engine: a SoundFont ("obfont.dat") or a map of library
// names to SoundFonts below the sound root ("obmap.db", lines "name = relative/path.sf2").
#ifndef PLATFORM_SOUND_SOUND_DATABASE_H
#define PLATFORM_SOUND_SOUND_DATABASE_H

#include <filesystem>
#include <map>
#include <string>

namespace sonteq {

// Results of SoundDatabase::Open, as SQ_Init returns them.
enum DatabaseStatus { kDatabaseOk = 0, kDatabaseInvalid = -2, kDatabaseMissing = -3 };

// True when the file starts as a SoundFont 2 (RIFF ... sfbk).
bool IsSoundFontFile(const std::filesystem::path& path);

class SoundDatabase {
public:
    static constexpr const char* kMapFileName = "obmap.db";

    // Reads the database; the sound root is its folder. Missing files (also a map path that
    // leaves the sound root) give kDatabaseMissing, damaged ones kDatabaseInvalid.
    DatabaseStatus Open(const std::filesystem::path& database);

    bool IsSoundFont() const { return isSoundFont_; }
    // The SoundFont that SQ_LoadSoundLib(name) loads; empty when the map has no such name.
    std::filesystem::path SoundFontFor(const std::string& name) const;

private:
    std::filesystem::path database_;
    bool isSoundFont_ = false;
    std::map<std::string, std::filesystem::path> map_;
};

// SQ_IsSoundInstalled: the folder's map opens and every SoundFont it names is there and valid.
bool IsMappedLibraryInstalled(const std::filesystem::path& soundRoot);

}  // namespace sonteq

#endif
