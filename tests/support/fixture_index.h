// Writes small glyph index files (and a stand-in font file) for tests.
#ifndef TESTS_SUPPORT_FIXTURE_INDEX_H
#define TESTS_SUPPORT_FIXTURE_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct FixtureIndex {
    std::string magic = "VIRELLAN";
    int32_t version = 1;
    std::u16string face = u"GLYVANT Virellan";
    bool faceLengthSet = false;  // write faceLength instead of face.size()
    int16_t faceLength = 0;
    // Table t, row r, column c holds FixtureCode(t, r, c) unless changed.
    uint16_t tables[3][18][10];
    size_t truncateTo = SIZE_MAX;  // cut the file to this many bytes

    FixtureIndex();
};

// The code the fixture writes at a slot: 0x100 * (table + 1) + 10 * row + column.
uint16_t FixtureCode(int table, int row, int column);

std::vector<unsigned char> FixtureIndexBytes(const FixtureIndex& index);

// A fresh folder holding GLYVANTA.idx and a stand-in GLYVANTA.ttf as asked; returns its path.
std::string MakeFixtureFontDir(const FixtureIndex& index, bool withFont = true, bool withIndex = true);

}  // namespace testsupport

#endif
