/*
 * Finds a named section by walking an ELF file's section headers on disk, with no loading or
 * mapping. FindElfSection checks the identification bytes, picks the field layout for 32 or 64
 * bits, reads the header, then settles the section count and the name table before it compares
 * names. Reads go through FileReader, which refuses ranges outside the file, so damaged offsets
 * end in a result code. The output section is written only when the result is Found.
 */
#include "platform/win/elf_sections.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace winplat {
namespace {

constexpr uint32_t kNoBits = 8;          // SHT_NOBITS: no bytes in the file
constexpr uint16_t kExtendedIndex = 0xFFFF;
// Bounds the section loop and keeps index * entrySize far below 64-bit overflow, since entrySize
// comes from a two-byte field.
constexpr uint64_t kMaxSections = 1 << 20;
constexpr size_t kMaxSectionName = 256;

class FileReader {
public:
    explicit FileReader(const std::string& path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            size_ = static_cast<uint64_t>(in_.tellg());
        }
    }
    bool open() const { return static_cast<bool>(in_); }
    uint64_t size() const { return size_; }

    bool Read(uint64_t offset, size_t length, unsigned char* out) {
        // Subtracting after the first test cannot wrap, whereas offset + length could. With a size
        // of 100, offset 90 and length 20, 20 > 10 refuses the read.
        if (offset > size_ || length > size_ - offset) return false;
        // A short read leaves the stream in a failed state, in which the seek below would do
        // nothing.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(length));
        return static_cast<size_t>(in_.gcount()) == length;
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

// Builds the number from the last byte down, so the host's byte order does not matter: bytes 34 12
// give 0x1234.
uint64_t Little(const unsigned char* bytes, size_t length) {
    uint64_t value = 0;
    for (size_t i = length; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// The fields of the file and section headers we need, at their places for one ELF class.
struct Layout {
    size_t headerSize, shoff, shoffSize, shentsize, shnum, shstrndx;
    size_t entrySize, name, type, link, offset, size, wordSize;
};

// The values follow the member order of Layout: file header fields first, then section entry
// fields. The 64-bit form has wider words, which shifts the later fields.
constexpr Layout kElf32{52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 0, 4, 0x18, 0x10, 0x14, 4};
constexpr Layout kElf64{64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 0, 4, 0x28, 0x18, 0x20, 8};

struct SectionHeader {
    uint32_t name = 0, type = 0, link = 0;
    uint64_t offset = 0, size = 0;
};

}  // namespace

ElfLookup FindElfSection(const std::string& path, const std::string& name, ElfSection* section) {
    FileReader file(path);
    if (!file.open()) return ElfLookup::NoFile;
    unsigned char header[64] = {};
    if (!file.Read(0, 16, header) || std::memcmp(header, "\x7F" "ELF", 4) != 0 || header[5] != 1) {
        return ElfLookup::NotElf;
    }
    if (header[4] != 1 && header[4] != 2) return ElfLookup::NotElf;
    const Layout& layout = header[4] == 1 ? kElf32 : kElf64;
    if (!file.Read(0, layout.headerSize, header)) return ElfLookup::NotElf;
    uint64_t shoff = Little(header + layout.shoff, layout.shoffSize);
    uint64_t entrySize = Little(header + layout.shentsize, 2);
    uint64_t count = Little(header + layout.shnum, 2);
    uint64_t namesIndex = Little(header + layout.shstrndx, 2);
    if (shoff == 0 || entrySize < layout.entrySize) return ElfLookup::NoSection;

    // Reads one table entry. Entries are entrySize apart, which may exceed the known layout, so
    // the step comes from the file while only the known part is read.
    auto readSection = [&](uint64_t index, SectionHeader* out) {
        std::vector<unsigned char> entry(layout.entrySize);
        if (index > kMaxSections || !file.Read(shoff + index * entrySize, entry.size(), entry.data())) return false;
        out->name = static_cast<uint32_t>(Little(&entry[layout.name], 4));
        out->type = static_cast<uint32_t>(Little(&entry[layout.type], 4));
        out->link = static_cast<uint32_t>(Little(&entry[layout.link], 4));
        out->offset = Little(&entry[layout.offset], layout.wordSize);
        out->size = Little(&entry[layout.size], layout.wordSize);
        return true;
    };
    // Files with very many sections keep the true counts in section 0.
    SectionHeader first;
    // A table offset beyond the file already fails here, so later entry positions start from an
    // offset inside it.
    if (!readSection(0, &first)) return ElfLookup::NotElf;
    if (count == 0) count = first.size;
    if (namesIndex == kExtendedIndex) namesIndex = first.link;
    if (count > kMaxSections || namesIndex >= count) return ElfLookup::NoSection;
    // A cut file loses the end of its section table: none of it is trusted then.
    if (shoff > file.size() || count * entrySize > file.size() - shoff) return ElfLookup::NoSection;

    SectionHeader names;
    if (!readSection(namesIndex, &names) || names.type == kNoBits) return ElfLookup::NoSection;
    if (name.size() >= kMaxSectionName) return ElfLookup::NoSection;
    // The extra byte takes in the terminator, so a search for ".data" does not match ".data1".
    std::vector<unsigned char> candidate(name.size() + 1);
    // Index 0 is the reserved entry and names no section.
    for (uint64_t index = 1; index < count; ++index) {
        SectionHeader entry;
        if (!readSection(index, &entry)) return ElfLookup::NoSection;
        // The name and its terminator must fit in the name table; an entry that fails this is
        // skipped and the search goes on.
        if (entry.name >= names.size || names.size - entry.name < candidate.size()) continue;
        if (!file.Read(names.offset + entry.name, candidate.size(), candidate.data())) continue;
        if (std::memcmp(candidate.data(), name.c_str(), candidate.size()) != 0) continue;
        // The first section with the right name decides the result: if its bytes are not wholly in
        // the file, no later one is tried.
        if (entry.type == kNoBits || entry.offset > file.size() || entry.size > file.size() - entry.offset) {
            return ElfLookup::NoSection;
        }
        section->offset = entry.offset;
        section->size = entry.size;
        return ElfLookup::Found;
    }
    return ElfLookup::NoSection;
}

}  // namespace winplat
