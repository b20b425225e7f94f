/*
 * Checks how notes get their written name, step, accidental, octave and stem direction from a MIDI
 * key and a key signature. A table holds the expected spelling of twelve pitch classes under
 * fifteen signatures; each cell is parsed into numbers and compared with what SetPitch leaves in a
 * fresh note. Further cases cover octave shifts, the ends of the key range, signatures beyond
 * seven, respelling a note already spelled, and grace notes. Octaves count from the one starting
 * at key 60, which is octave 0 in the fields but 5 in names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "score/score_note.h"

namespace {

// Spelling of each pitch class (rows) under key signatures -7 ... +7, as musicians write it:
// name, printed sign (n # b x bb), '*' for an altered key, octave adjustment in parentheses.
const char* const kSpellingRows[12][15] = {
    {"Dbb bb", "C n", "C", "C", "C", "C", "C", "C", "C", "C n", "C n", "B# # (-1)", "C n", "B# # (-1)", "B#* (-1)"},
    {"Db*", "Db*", "Db*", "Db*", "Db b", "Db b", "C# #", "C# #*", "C# #", "C#*", "C#*", "C#*", "C#*", "C#*", "C#*"},
    {"Ebb bb", "D n", "Ebb bb", "D n", "D", "D", "D", "D", "D", "D", "D", "D n", "D n", "Cx x", "D n"},
    {"Eb*", "Eb*", "Eb*", "Eb*", "Eb*", "Eb*", "Eb b", "Eb b*", "D# #", "Eb b", "D# #", "D#*", "D#*", "D#*", "D#*"},
    {"Fb*", "Fb b", "Fb b", "E n", "Fb b", "E n", "E", "E", "E", "E", "E", "E", "E", "E n", "E n"},
    {"F n", "F", "F", "F", "F", "F", "F", "F", "F n", "F n", "E# #", "F n", "E# #", "E#*", "E#*"},
    {"Gb*", "Gb*", "Gb*", "Gb b", "Gb b", "F# #", "Gb b", "F# #*", "F#*", "F#*", "F#*", "F#*", "F#*", "F#*", "F#*"},
    {"G n", "Abb bb", "G n", "G", "G", "G", "G", "G", "G", "G", "G n", "G n", "Fx x", "G n", "Fx x"},
    {"Ab*", "Ab*", "Ab*", "Ab*", "Ab*", "Ab b", "Ab b", "G# #*", "Ab b", "G# #", "G#*", "G#*", "G#*", "G#*", "G#*"},
    {"Bbb bb", "Bbb bb", "A n", "Bbb bb", "A n", "A", "A", "A", "A", "A", "A", "A", "A n", "A n", "Gx x"},
    {"Bb*", "Bb*", "Bb*", "Bb*", "Bb*", "Bb*", "Bb*", "Bb b*", "Bb b", "A# #", "Bb b", "A# #", "A#*", "A#*", "A#*"},
    {"Cb* (+1)", "Cb* (+1)", "Cb b (+1)", "Cb b (+1)", "B n", "Cb b (+1)", "B n", "B", "B", "B", "B", "B", "B", "B", "B n"},
};

struct ExpectedSpelling {
    std::string name;
    int step = 0;
    // One value per printed sign, 0 when the signature already covers the note and nothing is
    // printed.
    int accidental = 0;
    int octaveAdjust = 0;
    int altered = 0;
};

// Turns a cell into numbers: "Cb* (+1)" gives name Cb, step 0, accidental 0, octaveAdjust 1 and
// altered 1.
ExpectedSpelling ParseCell(std::string cell) {
    ExpectedSpelling out;
    if (cell.find("(-1)") != std::string::npos) out.octaveAdjust = -1;
    if (cell.find("(+1)") != std::string::npos) out.octaveAdjust = 1;
    // The octave mark must be read before this cut and be gone before the stream reads, or "(+1)"
    // would be taken as the sign of a cell that has none.
    cell = cell.substr(0, cell.find('('));
    if (cell.find('*') != std::string::npos) out.altered = 1;
    cell.erase(std::remove(cell.begin(), cell.end(), '*'), cell.end());
    std::istringstream in(cell);
    // Stays empty when the cell holds only a name, which the map below turns into 0.
    std::string sign;
    in >> out.name >> sign;
    static const std::map<std::string, int> kSigns = {{"", 0}, {"n", 1}, {"#", 2}, {"b", 4}, {"x", 8}, {"bb", 16}};
    // at() throws on an unknown sign, so a mistyped cell fails the test instead of passing as no
    // accidental.
    out.accidental = kSigns.at(sign);
    out.step = static_cast<int>(std::string("CDEFGAB").find(out.name[0]));
    return out;
}

TEST(NoteSpelling, EveryPitchClassUnderEveryKeySignature) {
    for (int pc = 0; pc < 12; ++pc) {
        for (int column = 0; column < 15; ++column) {
            const int keySig = column - 7;
            const ExpectedSpelling want = ParseCell(kSpellingRows[pc][column]);
            CKScoreNote note;
            // Keys 60 to 71 lie in octave 0, so the note's octave equals the cell's adjustment
            // alone.
            note.key = static_cast<uint8_t>(60 + pc);
            note.SetPitch(keySig, 0, 0);
            SCOPED_TRACE("pc " + std::to_string(pc) + " keySig " + std::to_string(keySig));
            EXPECT_EQ(note.step, want.step);
            EXPECT_EQ(note.accidental, want.accidental);
            EXPECT_EQ(note.octave, want.octaveAdjust);
            EXPECT_EQ(note.keyAltered, want.altered);
            EXPECT_EQ(note.name, want.name + std::to_string(want.octaveAdjust + 5));
            // Staff steps above the C of key 60, seven to an octave: B# with adjustment -1 gives 7
            // * -1 + 6 = -1.
            EXPECT_EQ(note.position, 7 * want.octaveAdjust + want.step);
            // The stem value changes between A (5) and B (6).
            EXPECT_EQ(note.stemDir, note.position > 5 ? 2 : 1);
            EXPECT_EQ(note.keySig, keySig);
        }
    }
}

struct SpellingCase {
    int key;
    int keySig;
    // Counted in octaves: key 48 with shift 1 spells as key 60.
    int shift;
    const char* name;
    int octave;
    int position;
    int accidental;
    int keyAltered;
    int stemDir;
};

TEST(NoteSpelling, NamedCases) {
    // Octave is key / 12 - 5 plus the spelling's adjustment. Key 72 in seven sharps starts in
    // octave 1, but B# takes it back to 0, so position is 6. Key 127 gives 10 - 5 = 5 and position
    // 35 + 4 = 39.
    const SpellingCase cases[] = {
        {60, 0, 0, "C5", 0, 0, 0, 0, 1},
        {71, 0, 0, "B5", 0, 6, 0, 0, 2},
        {69, 0, 0, "A5", 0, 5, 0, 0, 1},
        {72, 7, 0, "B#5", 0, 6, 0, 1, 2},
        {71, -7, 0, "Cb6", 1, 7, 0, 1, 2},
        {66, -2, 0, "F#5", 0, 3, 2, 0, 1},
        {62, -5, 0, "Ebb5", 0, 2, 16, 0, 1},
        {61, 0, 0, "C#5", 0, 0, 2, 1, 1},
        {60, 0, 17, "G#0", -5, -31, 2, 1, 1},   // 60 + 204 wraps to 8
        {48, 0, 1, "C5", 0, 0, 0, 0, 1},
        {127, 0, 0, "G10", 5, 39, 0, 0, 2},
    };
    for (const SpellingCase& c : cases) {
        CKScoreNote note;
        note.key = static_cast<uint8_t>(c.key);
        note.SetPitch(c.keySig, c.shift, 1);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(note.name, c.name);
        EXPECT_EQ(note.octave, c.octave);
        EXPECT_EQ(note.position, c.position);
        EXPECT_EQ(note.accidental, c.accidental);
        EXPECT_EQ(note.keyAltered, c.keyAltered);
        EXPECT_EQ(note.stemDir, c.stemDir);
        EXPECT_EQ(note.keyMode, 1);
    }
}

TEST(NoteSpelling, SignaturesBeyondSevenSpellAsSeven) {
    CKScoreNote wide;
    CKScoreNote seven;
    // Key 72 tells the two ends apart: B#5 in seven sharps, Dbb6 in seven flats, and plain C6 with
    // no signature.
    wide.key = seven.key = 72;
    wide.SetPitch(120, 0, 0);
    seven.SetPitch(7, 0, 0);
    EXPECT_EQ(wide.name, seven.name);
    wide.SetPitch(-128, 0, 0);
    seven.SetPitch(-7, 0, 0);
    EXPECT_EQ(wide.name, seven.name);
}

TEST(NoteSpelling, RespellClearsAccidentalAndKeepsName) {
    CKScoreNote note;
    note.key = 62;
    note.SetPitch(-5, 0, 0);
    ASSERT_EQ(note.accidental, 16);
    // A junk value shows that Respell writes the accidental itself rather than leaving it alone.
    note.accidental = 99;
    note.Respell(0, 0, 0);
    // The name still says Ebb while step and position move to D, so after Respell the name may
    // disagree with the other fields.
    EXPECT_EQ(note.name, "Ebb5");
    EXPECT_EQ(note.accidental, 0);
    EXPECT_EQ(note.step, 1);
    EXPECT_EQ(note.position, 1);
}

// One grace note is spelled repeatedly, so each call must overwrite the step and accidental left
// by the one before.
TEST(NoteSpelling, GraceNotesUseTheSameRulesWithoutName) {
    CKGraceNote grace;
    grace.key = 70;
    grace.SpellSharpKey(2);
    EXPECT_EQ(grace.step, 5);  // A#
    EXPECT_EQ(grace.accidental, 2);
    grace.SpellFlatKey(-3);
    EXPECT_EQ(grace.step, 6);  // Bb, in the signature
    EXPECT_EQ(grace.accidental, 0);
    grace.SpellFlatKey(0);
    EXPECT_EQ(grace.step, 6);  // natural table: Bb with its sign
    EXPECT_EQ(grace.accidental, 4);
    // Key 59 lies in octave -1, and spelling it Cb raises that to 0. The table has B for this
    // pitch class at +7, so the flat method yields a flat name even for a positive argument.
    grace.key = 59;
    grace.SpellFlatKey(7);
    EXPECT_EQ(grace.octave, 0);  // Cb of the octave above
    EXPECT_EQ(grace.step, 0);
}

}  // namespace
