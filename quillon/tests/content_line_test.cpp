/*
 * Checks number formatting and line building for PDF page content. The first test formats the same
 * floats with FormatReal and with libHaru's HPDF_FToA and compares the strings; the second chains
 * numbers and operators on a ContentLine and then overfills another.
 */
#include "quillon/content_line.h"

#include <gtest/gtest.h>
#include <hpdf_utils.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quillontest {
namespace {

std::string LibHaruReal(float value) {
    char buffer[64];
    std::memset(buffer, 0, sizeof buffer);
    char* end = HPDF_FToA(buffer, value, buffer + sizeof buffer - 1);
    return std::string(buffer, end);
}

std::string OurReal(float value) {
    char buffer[16];
    return std::string(buffer, quillon::FormatReal(buffer, value));
}

TEST(ContentLineTest, RealsAreWrittenDigitForDigitAsLibHaruWritesThem) {
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.24f, 595.28f, 841.89f, 3508.0f, -0.000001f,
                                 0.000004f, 0.000005f, 0.99999f, 0.999996f, 1.0f / 256, 255.0f / 256, 12.5f,
                                 -12.5f, 32767.0f, 40000.0f, -40000.0f, 32766.99f, 1e-9f};
    // Sevenths from about -514 to 514, most with decimals that do not end, so rounding is
    // exercised.
    for (int i = -3600; i <= 3600; ++i) values.push_back(static_cast<float>(i) / 7);
    // The fixed seed gives the same values on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-34000.0f, 34000.0f);
    for (int i = 0; i < 20000; ++i) values.push_back(any(random));
    // The count covers every mismatch, but only the first five are printed.
    int mismatches = 0;
    for (float value : values)
        if (OurReal(value) != LibHaruReal(value) && mismatches++ < 5)
            ADD_FAILURE() << value << ": " << OurReal(value) << " vs " << LibHaruReal(value);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(OurReal(-0.000001f), "-0");
    EXPECT_EQ(OurReal(0.24f), "0.24");
}

TEST(ContentLineTest, NumbersAndOperatorsFormLinesAndAFullLineIsRefused) {
    quillon::ContentLine line;
    line.Number(1).Number(2.5f).Number(-3).Number(4).Operator("re").Operator("b");
    EXPECT_EQ(std::string(line.data(), line.size()), "1 2.5 -3 4 re\nb\n");
    EXPECT_FALSE(line.full());

    quillon::ContentLine crowded;
    // A hundred numbers of at least seven bytes, space included, pass 512 bytes, so the line must
    // turn full while its size stays within that limit.
    for (int i = 0; i < 100; ++i) crowded.Number(-12345.678f);
    EXPECT_TRUE(crowded.full());
    EXPECT_LE(crowded.size(), 512u);
    EXPECT_FALSE(crowded.WriteTo(nullptr));
}

}  // namespace
}  // namespace quillontest
