/*
 * Checks the key arithmetic with tables of inputs and expected results. Key signatures are signed
 * counts, sharps positive and flats negative, and shifts are in semitones. The functions take all
 * their input as arguments, so the cases do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "midi/key_tables.h"

namespace {

struct KeySigCase {
    int k, s, minor, expected;
};

TEST(KeyTables, TransposeKeySig) {
    // Enharmonic results matter: 2 sharps down a semitone give 7 sharps, not 5 flats, and 2 flats
    // up a semitone give 7 flats, not 5 sharps. Shifts beyond an octave wrap, so -25 acts as -1.
    const KeySigCase cases[] = {
        {0, 1, 0, -5},  {2, -1, 0, 7},  {-2, 1, 0, -7}, {-1, -6, 0, -7}, {1, -1, 0, 6},
        {-1, 1, 0, -6}, {0, 12, 0, 0},  {0, -25, 0, 5}, {7, 0, 0, 7},    {-7, 0, 0, -7},
        {0, 0, 1, 0},   {0, 2, 1, 2},   {-3, 1, 1, 4},  {-1, 1, 1, -6},  {40, 1, 0, -1},
    };
    for (const KeySigCase& c : cases)
        EXPECT_EQ(TransposeKeySig(c.k, c.s, c.minor), c.expected) << c.k << " by " << c.s << " minor " << c.minor;
}

struct RootCase {
    const char* root;
    int s, spelling;
    const char* expected;  // null: nothing written
};

TEST(KeyTables, TransposeChordRoot) {
    const RootCase cases[] = {
        {"Bb", 2, 1, "C"},   {"F#m", -1, -1, "Fm"}, {"E#", 0, -1, "F"},   {"B#", 1, 1, "C#"},
        {"Fb", 1, 1, "F"},   {"Cb", 0, -1, "Cb"},   {"C", -13, 1, "B"},   {"Ebm", 2, 1, "Fm"},
        {"E#m", 1, 1, "F#m"}, {"H", 2, 1, nullptr}, {"", 1, 1, nullptr},  {"Cmaj", 1, 1, nullptr},
    };
    for (const RootCase& c : cases) {
        // Filled beforehand to show that a refused root leaves the buffer untouched.
        char out[kChordPartSize] = "unchanged";
        bool wrote = TransposeChordRoot(c.root, c.s, c.spelling, out);
        EXPECT_EQ(wrote, c.expected != nullptr) << c.root;
        EXPECT_STREQ(out, c.expected != nullptr ? c.expected : "unchanged") << c.root;
    }
}

TEST(KeyTables, ParseAndNameKeys) {
    bool major = false;
    EXPECT_EQ(ParseKeyName("Gb", &major), 6);
    EXPECT_TRUE(major);
    EXPECT_EQ(ParseKeyName("Cbm", &major), 11);
    EXPECT_FALSE(major);
    EXPECT_EQ(ParseKeyName("Fb", &major), 4);
    // An unknown name gives 0, which is also the number of C, so the result alone cannot tell them
    // apart.
    EXPECT_EQ(ParseKeyName("X", &major), 0);

    EXPECT_EQ(KeyNameToKeySig("F#", 0), 6);
    EXPECT_EQ(KeyNameToKeySig("Ebm", 1), -6);
    // A minor name asked for as a major key gives 0.
    EXPECT_EQ(KeyNameToKeySig("Ebm", 0), 0);
    EXPECT_EQ(KeyNameToKeySig("Cb", 0), -7);
    EXPECT_STREQ(KeySigName(-3, 1), "Cm");
    EXPECT_EQ(KeySigName(8, 0), nullptr);
}

TEST(KeyTables, TonicOffsets) {
    // Within 7 sharps or flats the offset is minus the semitones from C up to the tonic: 3 flats
    // is E flat, 3 above C, hence -3.
    const int cases[][2] = {{0, 0},   {1, -7},   {-3, -3}, {7, -1},   {-7, -11},     {8, -7},
                            {-8, -5}, {15, -7},  {-15, -5}, {100, -11}, {INT32_MIN, -5}, {INT32_MAX, -7}};
    for (const auto& c : cases) EXPECT_EQ(KeySigTonicOffset(c[0]), c[1]) << c[0];
}

TEST(KeyTables, ShiftForModeIsFixedPerMode) {
    for (int minor = 0; minor <= 1; ++minor)
        for (int p = -7; p <= 6; ++p) {
            EXPECT_EQ(KeySigShiftForMode(p, 1, minor), 2) << p;
            EXPECT_EQ(KeySigShiftForMode(p, 2, minor), -3) << p;
            EXPECT_EQ(KeySigShiftForMode(p, 0, minor), 0) << p;
        }
    // One step outside the loop's range on either side, the shift is 0 whatever the mode.
    EXPECT_EQ(KeySigShiftForMode(7, 1, 0), 0);
    EXPECT_EQ(KeySigShiftForMode(-8, 2, 1), 0);
}

}  // namespace
