// Where a named section lies in an ELF file, read from its section headers (the file is not loaded).
#ifndef PLATFORM_WIN_ELF_SECTIONS_H
#define PLATFORM_WIN_ELF_SECTIONS_H

#include <cstdint>
#include <string>

namespace winplat {

struct ElfSection {
    uint64_t offset = 0;  // in the file
    uint64_t size = 0;
};

enum class ElfLookup { Found, NoFile, NotElf, NoSection };

// Little-endian ELF32 and ELF64; every offset is checked against the file's size.
ElfLookup FindElfSection(const std::string& path, const std::string& name, ElfSection* section);

}  // namespace winplat

#endif
