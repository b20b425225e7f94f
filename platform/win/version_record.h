// A module's version record: a fixed version (4 x u16), a translation list and a string table
// ("FileVersion", ...), kept in the ELF section ".winver" of a fixed size. Modules get an empty
// record from version_section/blank_record.cpp; `winver stamp` fills it in after the link.
//
// Layout, little-endian: "WINVER1\0", u16 fixed[4], u16 translation count, u16 string count,
// {u16 language, u16 code page} per translation, then per string: u16 key units, u16 value units,
// the key's UTF-16 units and a 0, the value's units and a 0. Unused bytes are 0.
#ifndef PLATFORM_WIN_VERSION_RECORD_H
#define PLATFORM_WIN_VERSION_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace winplat {

constexpr char kVersionSectionName[] = ".winver";
constexpr size_t kVersionRecordSize = 512;
constexpr size_t kMaxVersionSectionSize = 64 * 1024;
constexpr uint16_t kStampLanguage = 0x0412;   // Korean
constexpr uint16_t kStampCodePage = 0x04B0;   // UTF-16

struct VersionTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
};

struct VersionRecord {
    uint16_t fixed[4] = {0, 0, 0, 0};
    std::vector<VersionTranslation> translations;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// Where the parts of an encoded record lie (offsets from its start).
struct VersionRecordView {
    uint16_t fixed[4] = {0, 0, 0, 0};
    size_t translationsOffset = 0;
    size_t translationCount = 0;
    struct Text {
        size_t keyOffset, keyUnits, valueOffset, valueUnits;
    };
    std::vector<Text> strings;
};

// False when the record does not fit in `size` bytes.
bool EncodeVersionRecord(const VersionRecord& record, size_t size, std::string* bytes);
// False for bytes that are not a whole record.
bool DecodeVersionRecord(const unsigned char* bytes, size_t size, VersionRecordView* view);

// The record a text stamps: "FileVersion" = text, the fixed version from its leading numbers.
VersionRecord RecordForVersionText(const std::u16string& text);

enum class VersionRead { Read, NoFile, NoRecord };
// The bytes of the file's version section.
VersionRead ReadVersionSection(const std::string& path, std::string* bytes);

// Rewrites the file's version section in place; false with a reason.
bool StampVersionSection(const std::string& path, const VersionRecord& record, std::string* why);

}  // namespace winplat

#endif
