// The words of a track's name the hand rule reads: a keyboard's, a tune's, another instrument's or
// a choir's or pad's sound; and the staves the key control leaves to the second part.
#include <gtest/gtest.h>

#include <string>

#include "layout/hand_tracks.h"
#include "layout/transposed_tracks.h"
#include "score/score_track.h"

namespace {

notarix::Keyboard KeyboardNamed(const std::string& name, int program) {
    CKScoreTrack track(nullptr);
    track.name = name;
    track.eventTag1 = program;
    return notarix::KeyboardOf(track);
}

// Every word of the list, in a name of its own and beside the others: a tune's word names a melody
// only without another instrument's or sound's word, and is no keyboard; a keyboard's word makes a
// keyboard on any program; another instrument's or sound's word makes none even on a piano program.
TEST(HandNamesTest, EachWordOfTheListGivesItsKind) {
    using notarix::Keyboard;
    const struct {
        const char* name;
        int program;
        bool melody;
        Keyboard keyboard;
    } cases[] = {
        {"Melody", 0, true, Keyboard::None},          {"Lead Vocal", 0, true, Keyboard::None},
        {"Vocals", 0, true, Keyboard::None},          {"Lead Voice", 73, true, Keyboard::None},
        {"Voices", 52, true, Keyboard::None},         {"Vox", 0, true, Keyboard::None},
        {"Singer", 0, true, Keyboard::None},          {"Synth Voice", 54, true, Keyboard::None},
        {"Vox Organ", 16, true, Keyboard::Organ},     {"Melody Piano", 40, true, Keyboard::Piano},
        {"Voice Oohs", 53, false, Keyboard::None},    {"Choir Aahs", 52, false, Keyboard::None},
        {"Voice Ooh", 0, false, Keyboard::None},      {"Vocal Aah", 0, false, Keyboard::None},
        {"Vocal Harmony", 0, false, Keyboard::None},  {"Backing Vocals", 0, false, Keyboard::None},
        {"Voice Pad", 91, false, Keyboard::None},     {"Voice Pads", 0, false, Keyboard::None},
        {"Choir", 0, false, Keyboard::None},          {"Choir Voices", 0, false, Keyboard::None},
        {"Melody Strings", 0, false, Keyboard::None}, {"Melody Guitar", 0, false, Keyboard::None},
        {"Lead", 0, false, Keyboard::Piano},          {"Melodic Keys", 0, false, Keyboard::Piano},
        {"Lead", 30, false, Keyboard::None},          {"", 0, false, Keyboard::Piano},
        {"Harpsichord", 40, false, Keyboard::Piano},  {"Organ", 0, false, Keyboard::Organ},
        {"Piano Pad", 91, false, Keyboard::Piano},    {"Keys", 4, false, Keyboard::Piano},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notarix::NamesAMelody(c.name), c.melody);
        EXPECT_EQ(KeyboardNamed(c.name, c.program), c.keyboard);
    }
    // Each word of another instrument or sound makes no keyboard of a piano-program track.
    for (const char* word : {"guitar", "gtr", "string", "strings", "violin", "viola", "cello", "drum", "drums", "kit",
                             "percussion", "perc", "pad", "pads", "flute", "sax", "saxophone", "trumpet", "trombone",
                             "horn", "brass", "clarinet", "oboe", "choir", "oohs", "aahs", "ooh", "aah",
                             "backing", "harmony"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(KeyboardNamed(word, 0), Keyboard::None);
        EXPECT_FALSE(notarix::NamesAMelody(std::string("Melody ") + word));
    }
    for (const char* word : {"melody", "vocal", "vocals", "voice", "voices", "vox", "singer"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(notarix::NamesAMelody(word));
        EXPECT_EQ(KeyboardNamed(word, 0), Keyboard::None);
    }
    for (const char* word : {"piano", "pianos", "pianoforte", "epiano", "keyboard", "keyboards", "keys", "harpsichord",
                             "clavinet", "clav", "clavichord", "rhodes", "celesta"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(KeyboardNamed(std::string(word) + " guitar", 30), Keyboard::Piano);
    }
}

// The key control moves the staves of the first part (a song's tracks of no role) and leaves the
// low-bass staves and the tablature to the second part; a tablature track is in neither first-part
// list, whatever else it is.
TEST(HandNamesTest, TablatureAndLowBassStavesAreNoFirstPartStaves) {
    const struct {
        const char* what;
        uint32_t flags;
        bool roleless, secondPart;
    } cases[] = {
        {"a plain track", 0, true, false},
        {"a low-bass staff", CKBaseTrack::kLowBass, false, true},
        {"a guitar tablature", CKBaseTrack::kGuitarTab, false, false},
        {"a ukulele tablature", CKBaseTrack::kUkuleleTab, false, false},
        {"a low-bass tablature", CKBaseTrack::kLowBass | CKBaseTrack::kGuitarTab, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKScoreTrack track(nullptr);
        track.name = "Bass";
        track.flags = c.flags;
        EXPECT_EQ(notarix::IsRolelessSongTrack(track), c.roleless);
        EXPECT_EQ(notarix::IsSecondPartTrack(track), c.secondPart);
    }
}

}  // namespace
