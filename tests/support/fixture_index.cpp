/*
 * Serializes a glyph index description to bytes and can place them in a temporary folder beside a
 * four-byte font file. The constructor fills the tables with predictable codes, a caller may then
 * change single fields, and the byte writer emits them in a fixed order: magic, version, total
 * size, face length, face, tables.
 */
#include "tests/support/fixture_index.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/test_paths.h"

namespace testsupport {
namespace {

void Put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Row and column add at most 179, which is below 0x100, so slots of different tables never share a
// code. Table 2, row 17, column 9 gives 0x300 + 179 = 947.
uint16_t FixtureCode(int table, int row, int column) {
    return static_cast<uint16_t>(0x100 * (table + 1) + 10 * row + column);
}

FixtureIndex::FixtureIndex() {
    for (int t = 0; t < 3; ++t)
        for (int r = 0; r < 18; ++r)
            for (int c = 0; c < 10; ++c) tables[t][r][c] = FixtureCode(t, r, c);
}

std::vector<unsigned char> FixtureIndexBytes(const FixtureIndex& index) {
    std::vector<unsigned char> out(index.magic.begin(), index.magic.end());
    Put32(out, static_cast<uint32_t>(index.version));
    // 1098 is 18 bytes of fixed fields (with an 8-character magic) plus 3 * 18 * 10 codes of two
    // bytes; the default 16-unit face makes it 1130. Cutting the output with truncateTo leaves
    // this declared size unchanged.
    Put32(out, static_cast<uint32_t>(1098 + 2 * index.face.size()));
    Put16(out, static_cast<uint16_t>(index.faceLengthSet ? index.faceLength
                                                         : static_cast<int16_t>(index.face.size())));
    for (char16_t unit : index.face) Put16(out, unit);
    for (const auto& table : index.tables)
        for (const auto& row : table)
            for (uint16_t code : row) Put16(out, code);
    if (index.truncateTo < out.size()) out.resize(index.truncateTo);
    return out;
}

std::string MakeFixtureFontDir(const FixtureIndex& index, bool withFont, bool withIndex) {
    std::filesystem::path dir = TempPath("fixture_font");
    std::filesystem::create_directories(dir);
    if (withFont) WriteFile(dir / "GLYVANTA.ttf", {0, 1, 0, 0});
    if (withIndex) WriteFile(dir / "GLYVANTA.idx", FixtureIndexBytes(index));
    return dir.string();
}

}  // namespace testsupport
