/*
 * Builds and checks the binary version record and moves it between memory and a section of an ELF
 * file. For stamping, a version text becomes a VersionRecord, which is encoded to exactly the
 * section's size and written over the old bytes. For reading, the section's raw bytes are fetched
 * first and decoded separately into a view of offsets, so the view is useful only alongside the
 * buffer it was made from. Output parameters for records, views and section bytes are set on
 * success alone.
 */
#include "platform/win/version_record.h"

#include <cstring>
#include <fstream>

#include "platform/win/elf_sections.h"

namespace winplat {
namespace {

constexpr char kMagic[8] = {'W', 'I', 'N', 'V', 'E', 'R', '1', 0};
// 8 bytes of magic, four u16 version parts and two u16 counts: 8 + 8 + 4 = 20.
constexpr size_t kHeaderSize = 20;

void PutU16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// The closing 0 is not part of the unit count stored in front of the texts, so readers must add it
// themselves.
void PutUnits(std::string& out, const std::u16string& text) {
    for (char16_t unit : text) PutU16(out, unit);
    PutU16(out, 0);
}

// Built from single bytes, so the offset may be unaligned and the host's byte order does not
// matter.
uint16_t GetU16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

bool EncodeVersionRecord(const VersionRecord& record, size_t size, std::string* bytes) {
    // Both counts are stored as u16; a larger one would be cut down silently by the casts below.
    if (record.translations.size() > 0xFFFF || record.strings.size() > 0xFFFF) return false;
    std::string out(kMagic, sizeof kMagic);
    for (uint16_t part : record.fixed) PutU16(out, part);
    PutU16(out, static_cast<uint16_t>(record.translations.size()));
    PutU16(out, static_cast<uint16_t>(record.strings.size()));
    for (const VersionTranslation& translation : record.translations) {
        PutU16(out, translation.language);
        PutU16(out, translation.codePage);
    }
    for (const auto& entry : record.strings) {
        if (entry.first.size() >= 0xFFFF || entry.second.size() >= 0xFFFF) return false;
        PutU16(out, static_cast<uint16_t>(entry.first.size()));
        PutU16(out, static_cast<uint16_t>(entry.second.size()));
        PutUnits(out, entry.first);
        PutUnits(out, entry.second);
    }
    // This has to come before the resize, which would otherwise chop a record that is too long.
    if (out.size() > size) return false;
    // Zero padding up to the full size also wipes what is left of a longer earlier record.
    out.resize(size, '\0');
    *bytes = std::move(out);
    return true;
}

bool DecodeVersionRecord(const unsigned char* bytes, size_t size, VersionRecordView* view) {
    if (size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    VersionRecordView result;
    for (size_t i = 0; i < 4; ++i) result.fixed[i] = GetU16(bytes + 8 + 2 * i);
    size_t translations = GetU16(bytes + 16);
    size_t strings = GetU16(bytes + 18);
    size_t at = kHeaderSize;
    // The loop and this check keep at <= size, so size - at cannot wrap around.
    if (translations * 4 > size - at) return false;
    result.translationsOffset = at;
    result.translationCount = translations;
    at += translations * 4;
    for (size_t i = 0; i < strings; ++i) {
        if (size - at < 4) return false;
        size_t keyUnits = GetU16(bytes + at);
        size_t valueUnits = GetU16(bytes + at + 2);
        at += 4;
        size_t need = 2 * (keyUnits + 1 + valueUnits + 1);
        if (need > size - at) return false;
        VersionRecordView::Text text{at, keyUnits, at + 2 * (keyUnits + 1), valueUnits};
        // Both texts end in a 0, so callers may hand them out as terminated strings.
        if (GetU16(bytes + text.keyOffset + 2 * keyUnits) != 0 || GetU16(bytes + text.valueOffset + 2 * valueUnits) != 0) {
            return false;
        }
        result.strings.push_back(text);
        at += need;
    }
    *view = std::move(result);
    return true;
}

VersionRecord RecordForVersionText(const std::u16string& text) {
    VersionRecord record;
    size_t at = 0;
    // Reads up to four numbers separated by dots and leaves the rest 0: "1.2.70000-x" gives 1, 2,
    // 65535, 0.
    for (uint16_t& part : record.fixed) {
        uint32_t value = 0;
        bool digits = false;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            value = value * 10 + static_cast<uint32_t>(text[at++] - u'0');
            // Capping after each digit also keeps the multiplication within 32 bits however long
            // the number is.
            if (value > 0xFFFF) value = 0xFFFF;
            digits = true;
        }
        part = static_cast<uint16_t>(value);
        if (!digits || at >= text.size() || text[at] != u'.') break;
        ++at;
    }
    record.translations.push_back({kStampLanguage, kStampCodePage});
    // The text is kept whole here, including a suffix that the fixed version could not take in.
    record.strings.emplace_back(u"FileVersion", text);
    return record;
}

VersionRead ReadVersionSection(const std::string& path, std::string* bytes) {
    ElfSection section;
    ElfLookup found = FindElfSection(path, kVersionSectionName, &section);
    if (found == ElfLookup::NoFile) return VersionRead::NoFile;
    // A file that is not ELF counts as having no record. The size limit also bounds the buffer
    // allocated below.
    if (found != ElfLookup::Found || section.size > kMaxVersionSectionSize) return VersionRead::NoRecord;
    std::ifstream in(path, std::ios::binary);
    std::string data(section.size, '\0');
    in.seekg(static_cast<std::streamoff>(section.offset));
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // Catches a failed open as well as a file that became shorter after the section was looked up.
    if (static_cast<uint64_t>(in.gcount()) != section.size) return VersionRead::NoRecord;
    *bytes = std::move(data);
    return VersionRead::Read;
}

bool StampVersionSection(const std::string& path, const VersionRecord& record, std::string* why) {
    ElfSection section;
    ElfLookup found = FindElfSection(path, kVersionSectionName, &section);
    if (found != ElfLookup::Found) {
        *why = found == ElfLookup::NoFile ? "cannot read the file"
               : found == ElfLookup::NotElf ? "not an ELF file"
                                            : std::string("no ") + kVersionSectionName + " section";
        return false;
    }
    std::string bytes;
    if (section.size > kMaxVersionSectionSize || !EncodeVersionRecord(record, section.size, &bytes)) {
        *why = "the record does not fit the " + std::to_string(section.size) + "-byte section";
        return false;
    }
    // Opening with both in and out keeps the existing contents; out alone would truncate the
    // module.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(section.offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first makes a buffered write error show in the stream state tested next.
    out.flush();
    if (!out) {
        *why = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace winplat
