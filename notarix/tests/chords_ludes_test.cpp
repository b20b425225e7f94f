/*
 * Checks the chord list and the lude list on their own, without a staff or a layout. A marker's
 * text is split into root, quality, bass root and bass quality, and a second set of shown parts is
 * what transposing rewrites. The written parts stay as they were, so every shift starts from them
 * and a shift of 0 restores the original. Ludes are kept sorted by start time, while chords stay
 * in the order they were added.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "midi/score_data.h"

namespace {

// The four parts as they are stored, then the shown parts joined into one string.
struct ChordCase {
    const char* text;
    const char* root;
    const char* quality;
    const char* bassRoot;
    const char* bassQuality;
    const char* shown;
};

TEST(ChordSymbols, ParseParts) {
    // An m straight after the root letter and its accidental joins the root, so Cmaj7 splits into
    // Cm and aj7. The slash stays at the end of the quality, which lets the parts be joined again
    // without adding anything.
    const ChordCase cases[] = {
        {"C7/G", "C", "7/", "G", "", "C7/G"},
        {"C/E", "C", "/", "E", "", "C/E"},
        {"Am7", "Am", "7", "", "", "Am7"},
        {"F#m7b5", "F#m", "7b5", "", "", "F#m7b5"},
        {"Bb", "Bb", "", "", "", "Bb"},
        {"Cmaj7", "Cm", "aj7", "", "", "Cmaj7"},
        {"DSus4", "D", "sus4", "", "", "Dsus4"},
        {"C", "C", "", "", "", "C"},
        {"/E", "/", "E", "", "", "/E"},
        {"Dm7/F#m", "Dm", "7/", "F#m", "", "Dm7/F#m"},
        {"G/BSus", "G", "/", "B", "sus", "G/Bsus"},
        {"C/", "C", "/", "", "", "C/"},
        {"C/m", "C/m", "", "m", "", "C/mm"},  // a root reaching past the slash keeps its bytes
    };
    for (const ChordCase& c : cases) {
        CKMngCode chords(nullptr);
        chords.AddMarker(0, c.text);
        const CodeEntry* e = chords.GetAt(0);
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_STREQ(e->root, c.root) << c.text;
        EXPECT_STREQ(e->quality, c.quality) << c.text;
        EXPECT_STREQ(e->bassRoot, c.bassRoot) << c.text;
        EXPECT_STREQ(e->bassQuality, c.bassQuality) << c.text;
        std::string shown = std::string(e->shownRoot) + e->shownQuality + e->shownBassRoot + e->shownBassQuality;
        EXPECT_EQ(shown, c.shown) << c.text;
        // The full text keeps its capitals, while the parts of DSus4 hold sus4.
        EXPECT_EQ(e->text, c.text);
    }
}

TEST(ChordSymbols, LongPartsAreCutAtCharacterBoundaries) {
    // 'C' then 33 two-byte characters: the quality is cut to 62 bytes, not inside a character.
    std::string quality;
    for (int i = 0; i < 33; ++i) quality += "\xC3\xA9";
    std::string text = "C" + quality + "/" + std::string(100, 'x');
    CKMngCode chords(nullptr);
    chords.AddMarker(0, text.c_str());
    const CodeEntry* e = chords.GetAt(0);
    ASSERT_NE(e, nullptr);
    // A part holds at most 63 bytes. The 63rd would be the first half of the 32nd two-byte
    // character, so the cut falls back to 31 * 2 = 62.
    EXPECT_EQ(std::strlen(e->quality), 62u);
    EXPECT_EQ(std::string(e->quality), quality.substr(0, 62));
    // Single-byte characters can use the full 63.
    EXPECT_EQ(std::strlen(e->bassQuality), 63u);
    EXPECT_EQ(e->text, text);
}

TEST(ChordSymbols, FirstChordAtATickWins) {
    CKMngCode chords(nullptr);
    chords.AddMarker(480, "G");
    chords.AddMarker(480, "A");
    chords.AddMarker(0, "F");
    chords.AddMarker(960, "");
    // The second marker at 480 and the empty name add nothing.
    ASSERT_EQ(chords.entries.size(), 2u);
    EXPECT_STREQ(chords.GetAt(0)->root, "G");
    EXPECT_STREQ(chords.GetAt(1)->root, "F");
    EXPECT_EQ(chords.GetAt(2), nullptr);
    EXPECT_EQ(chords.GetAt(-1), nullptr);
    // This is the tick of the last entry added, not the highest one.
    EXPECT_EQ(chords.lastTick, 0);
}

TEST(ChordSymbols, TransposeStartsFromTheWrittenRoots) {
    CKMngCode chords(nullptr);
    chords.AddMarker(0, "C/E");
    chords.AddMarker(10, "H7");
    chords.Transpose(2, 1);
    EXPECT_STREQ(chords.GetAt(0)->shownRoot, "D");
    EXPECT_STREQ(chords.GetAt(0)->shownBassRoot, "F#");
    EXPECT_STREQ(chords.GetAt(1)->shownRoot, "H");
    EXPECT_STREQ(chords.GetAt(1)->shownQuality, "7");
    // Repeating the same shift changes nothing, because it is counted from the written C and not
    // from the D on show.
    chords.Transpose(2, 1);
    EXPECT_STREQ(chords.GetAt(0)->shownRoot, "D");
    // A second argument of -1 asks for flats: E down one semitone is Eb, where 1 gave F# above.
    chords.Transpose(-1, -1);
    EXPECT_STREQ(chords.GetAt(0)->shownRoot, "B");
    EXPECT_STREQ(chords.GetAt(0)->shownBassRoot, "Eb");
    EXPECT_EQ(chords.transposeShift, -1);
    chords.Transpose(0, 1);
    EXPECT_STREQ(chords.GetAt(0)->shownRoot, "C");
    EXPECT_STREQ(chords.GetAt(0)->shownBassRoot, "E");
    EXPECT_STREQ(chords.GetAt(1)->shownRoot, "H");
}

// Names in no table keep their written root and bass through every shift.
TEST(ChordSymbols, UnknownRootsStayShownWhenTransposed) {
    const struct {
        const char* marker;
        const char* root;
        const char* bassRoot;
        const char* shownBassRoot;  // after a shift of 3, sharp spelling
    } cases[] = {{"H7", "H", "", ""}, {"N.C.", "N", "", ""}, {"H7/X", "H", "X", "X"}, {"H/E", "H", "E", "G"}};
    for (const auto& c : cases) {
        CKMngCode chords(nullptr);
        chords.AddMarker(0, c.marker);
        for (int shift : {3, -5, 0}) {
            chords.Transpose(shift, 1);
            const CodeEntry* e = chords.GetAt(0);
            EXPECT_STREQ(e->shownRoot, c.root) << c.marker << " by " << shift;
            if (shift == 3) {
                EXPECT_STREQ(e->shownBassRoot, c.shownBassRoot) << c.marker;
            }
        }
        // The last shift was 0, so even a bass that did move, such as E to G, must be back as
        // written.
        EXPECT_STREQ(chords.GetAt(0)->shownBassRoot, c.bassRoot) << c.marker;
    }
}

TEST(ChordSymbols, SongMarkersCheckTickLengthAndGuard) {
    ScoreData song;
    const std::string c7 = "C7";
    const std::string guarded = "x ob modify : y";
    song.AddChordMarker(-1, reinterpret_cast<const uint8_t*>(c7.data()), 2);
    song.AddChordMarker(0, reinterpret_cast<const uint8_t*>(c7.data()), -1);
    // Rejected markers may leave the chord list either uncreated or empty; both are accepted.
    EXPECT_TRUE(!song.chords || song.chords->entries.empty());
    song.AddChordMarker(0, reinterpret_cast<const uint8_t*>(guarded.data()), static_cast<int32_t>(guarded.size()));
    // Same tick as the guarded text before it. Had that been stored, this chord would be dropped
    // as a duplicate. The length of 1 takes only the C.
    song.AddChordMarker(0, reinterpret_cast<const uint8_t*>(c7.data()), 1);
    ASSERT_TRUE(song.chords);
    ASSERT_EQ(song.chords->entries.size(), 1u);
    EXPECT_STREQ(song.chords->GetAt(0)->root, "C");
    EXPECT_EQ(song.chords->owner, &song);
}

TEST(Ludes, OrderedByTime) {
    ScoreData song;
    EXPECT_TRUE(song.AddLude(0, 1000, 1, "-Prelude-"));
    EXPECT_TRUE(song.AddLude(5000, 6000, 80, nullptr));
    EXPECT_TRUE(song.AddLude(2000, 3000, 20, "-Interlude-"));
    // Added as 0, 5000, 2000, so the last one has to be inserted between the other two.
    const int32_t starts[] = {0, 2000, 5000};
    ASSERT_EQ(song.ludes->entries.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(song.ludes->GetAt(i)->start, starts[i]);
    EXPECT_EQ(song.ludes->GetAt(1)->label.value_or("?"), "-Interlude-");
    // A missing label is stored as an empty string; the question mark would appear only if no
    // value were held.
    EXPECT_EQ(song.ludes->GetAt(2)->label.value_or("?"), "");
    EXPECT_EQ(song.ludes->GetAt(3), nullptr);
    // A range that ends after every start goes to the front.
    song.AddLude(-500, -100, 101, nullptr);
    EXPECT_EQ(song.ludes->GetAt(0)->start, -500);
    EXPECT_EQ(song.ludes->Clear(), 1);
    EXPECT_TRUE(song.ludes->entries.empty());
}

}  // namespace
