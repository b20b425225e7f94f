// Voices of one staff where a note is held under shorter ones: what was struck together keeps
// its start and is written as without the held note, a held chord stays whole in its own voice
// (across the bar line when struck just before it), no tuplet appears where none was played and
// no tie reaches from one voice into the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings.h"
#include "score/base_track.h"
#include "tests/support/song_fixture.h"

namespace {

using L = CKScoreNoteLine;

constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67;
constexpr uint32_t kTupletMember = 0x100000;

struct Note {
    int tick;  // at 120 ticks a quarter
    int duration;
    int key;
};

// One line of a voice: its start and length at 120 ticks a quarter and its keys (none for a rest).
struct Line {
    int tick;
    int duration;
    std::vector<int> keys;
    bool operator==(const Line& other) const {
        return tick == other.tick && duration == other.duration && keys == other.keys;
    }
};

std::string Describe(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        out += "(" + std::to_string(line.tick) + "," + std::to_string(line.duration);
        for (int key : line.keys) out += "," + std::to_string(key);
        out += line.keys.empty() ? ",rest) " : ") ";
    }
    return out;
}

class HeldNoteVoicesTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }

    // Notes of one 4/4 staff at the division, written at 120 ticks a quarter.
    CKScoreTrack* Arrange(const std::vector<Note>& notes, int ticksPerQuarter) {
        testsupport::SmallSongOptions options;
        options.ticksPerQuarter = ticksPerQuarter;
        options.measures = 2;
        staff_ = testsupport::MakeSmallSong(options);
        scale_ = ticksPerQuarter / 120;
        CKScoreTrack* track = testsupport::FirstTrack(*staff_);
        for (const Note& n : notes) {
            auto* note = new CKScoreNote;
            note->tick = n.tick * scale_;
            note->duration = n.duration * scale_;
            note->key = static_cast<uint8_t>(n.key);
            note->velocity = 100;
            note->stemDir = 1;
            track->InsertNote(note);
        }
        track->ArrangeNotation();
        return track;
    }

    // The voice's lines of the first measure at 120 ticks a quarter.
    std::vector<Line> FirstBar(const CKBaseTrack* track, int voice) const {
        std::vector<Line> out;
        for (const auto& line : track->noteLines[voice]) {
            if (line->tick >= 480 * scale_) break;
            Line shown{line->tick / scale_, line->duration / scale_, {}};
            for (int e = 0; e < line->GetNoteCount(); ++e) shown.keys.push_back(track->GetNote(line->GetNoteIndex(e))->key);
            out.push_back(shown);
        }
        return out;
    }

    static void ExpectNoTupletAndNoTie(const CKBaseTrack* track) {
        for (int v = 0; v < 2; ++v)
            for (const auto& line : track->noteLines[v]) {
                EXPECT_EQ(line->flags & kTupletMember, 0u) << "voice " << v + 1 << " at " << line->tick;
                EXPECT_EQ(line->flags & (L::kTied | L::kTieStart), 0u) << "voice " << v + 1 << " at " << line->tick;
            }
    }

    std::unique_ptr<CKMidiStaff> staff_;
    int scale_ = 1;
};

// C4 held a half, a short E4 struck with it, F4 on beat 2: E4 stays on beat 1 and is written
// as without the held C4 (a silence after it is taken into it up to the beat, as everywhere);
// C4 is a half note of the second voice.
TEST_F(HeldNoteVoicesTest, AShortNoteStruckWithAHeldNoteIsWrittenAsWithoutIt) {
    const struct {
        const char* what;
        int length;
    } shapes[] = {{"an eighth", 60}, {"a sixteenth", 30}, {"a dotted eighth", 90}};
    for (int division : {120, 480}) {
        for (const auto& shape : shapes) {
            for (bool silence : {true, false}) {
                SCOPED_TRACE(std::string(shape.what) + (silence ? " then a silence" : " then D4") + " at " +
                             std::to_string(division));
                std::vector<Note> notes = {{0, shape.length, E4}, {120, 120, F4}, {240, 240, G4}};
                if (!silence) notes.push_back({shape.length, 120 - shape.length, D4});
                const std::vector<Line> alone = FirstBar(Arrange(notes, division), 0);
                notes.insert(notes.begin(), {0, 240, C4});
                const CKScoreTrack* track = Arrange(notes, division);

                std::vector<Line> upper = {{0, silence ? 120 : shape.length, {E4}}};
                if (!silence) upper.push_back({shape.length, 120 - shape.length, {D4}});
                upper.push_back({120, 120, {F4}});
                upper.push_back({240, 240, {G4}});
                const std::vector<Line> lower = {{0, 240, {C4}}};
                EXPECT_EQ(FirstBar(track, 0), upper) << Describe(FirstBar(track, 0));
                EXPECT_EQ(FirstBar(track, 0), alone) << Describe(alone);
                EXPECT_EQ(FirstBar(track, 1), lower) << Describe(FirstBar(track, 1));
                ExpectNoTupletAndNoTie(track);
            }
        }
    }
}

// A swung line: a triplet-eighth chord struck with a held C4, a silence, then a triplet on beat 2.
// The short note is no straight value, so it lasts the beat as in one voice and the triplet stays.
TEST_F(HeldNoteVoicesTest, ATripletNoteStruckWithAHeldNoteKeepsTheSwing) {
    for (int division : {120, 480}) {
        SCOPED_TRACE(division);
        const CKScoreTrack* track = Arrange({{0, 480, C4}, {0, 38, E4}, {0, 38, G4}, {120, 38, E4}, {160, 38, G4},
                                             {200, 38, E4}, {240, 240, F4}},
                                            division);
        const std::vector<Line> upper = {{0, 120, {E4, G4}}, {120, 40, {E4}}, {160, 40, {G4}}, {200, 40, {E4}},
                                         {240, 240, {F4}}};
        EXPECT_EQ(FirstBar(track, 0), upper) << Describe(FirstBar(track, 0));
        for (const auto& line : track->noteLines[0]) {
            const int at = line->tick / scale_;
            if (at >= 120 && at < 240) {
                EXPECT_NE(line->flags & kTupletMember, 0u) << "at " << at;
            }
        }
    }
}

// A silence shorter than the voice window (two grid units) after the short note is no rest:
// the note lasts until the next line, as in one voice.
TEST_F(HeldNoteVoicesTest, ASilenceShorterThanTheWindowIsNoRest) {
    for (int length : {95, 105}) {
        SCOPED_TRACE(length);
        const CKScoreTrack* track = Arrange({{0, 240, C4}, {0, length, E4}, {120, 120, F4}, {240, 240, G4}}, 120);
        const std::vector<Line> upper = {{0, 120, {E4}}, {120, 120, {F4}}, {240, 240, {G4}}};
        EXPECT_EQ(FirstBar(track, 0), upper) << Describe(FirstBar(track, 0));
    }
}

// A chord struck a 32nd or a 16th before the bar line and held most of the next bar, over a
// low quarter struck on the bar line: the chord goes whole to the second voice and is written
// across the bar line, tied; the low quarter is the first voice's.
TEST_F(HeldNoteVoicesTest, AChordStruckBeforeTheBarLineIsHeldAcrossIt) {
    constexpr int G2 = 43, D3 = 50, F3 = 53, G1 = 31;
    for (int division : {120, 480}) {
        for (int early : {15, 30}) {
            SCOPED_TRACE("struck " + std::to_string(early) + " early at " + std::to_string(division));
            const CKScoreTrack* track =
                Arrange({{0, 480 - early, G1}, {480 - early, 400, G2}, {480 - early, 400, D3}, {480 - early, 400, F3},
                         {480, 120, G1}},
                        division);
            int heldAcross = 0;
            for (const auto& line : track->noteLines[1]) {
                if (line->tick >= 480 * scale_ && line->GetNoteCount() == 3) heldAcross += line->duration / scale_;
            }
            EXPECT_GE(heldAcross, 360);
            for (const auto& line : track->noteLines[0]) {
                if (line->tick >= 480 * scale_ && line->tick < 600 * scale_) {
                    EXPECT_EQ(line->GetNoteCount(), 1) << "at " << line->tick / scale_;
                }
            }
        }
    }
}

// A chord struck a 16th or an eighth before the bar line and held through a note struck on it,
// while the second voice still holds a note to the bar line: the chord stays whole in the first
// voice, written across the bar line, and the note struck on the bar line is the second voice's.
TEST_F(HeldNoteVoicesTest, AChordStruckBeforeTheBarLineOverAHeldNoteIsHeldAcrossIt) {
    constexpr int A4 = 69, Bb4 = 70, D5 = 74, G5 = 79;
    for (int division : {120, 480}) {
        for (int early : {30, 60}) {
            SCOPED_TRACE("struck " + std::to_string(early) + " early at " + std::to_string(division));
            const int struck = 480 - early;
            const CKScoreTrack* track = Arrange({{0, 480, C4}, {0, 240, G4}, {240, struck - 240, A4}, {struck, 840 - struck, Bb4},
                                                 {struck, 840 - struck, G5}, {480, 360, C4}, {840, 120, D5}},
                                                division);
            int chord = 0;
            for (const auto& line : track->noteLines[0]) {
                if (line->GetNoteCount() != 2) continue;
                EXPECT_EQ(track->GetNote(line->GetNoteIndex(0))->key, Bb4);
                chord += line->duration / scale_;
            }
            EXPECT_EQ(chord, 840 - struck);
            std::vector<Line> lower;
            for (const auto& line : track->noteLines[1]) {
                Line shown{line->tick / scale_, line->duration / scale_, {}};
                for (int e = 0; e < line->GetNoteCount(); ++e) shown.keys.push_back(track->GetNote(line->GetNoteIndex(e))->key);
                lower.push_back(shown);
            }
            EXPECT_EQ(lower, (std::vector<Line>{{0, 480, {C4}}, {480, 360, {C4}}})) << Describe(lower);
        }
    }
}

// The same chord over two or three lines struck one after the other under it, from the bar line:
// each of them goes to the second voice, not only the first, and the chord stays whole above.
TEST_F(HeldNoteVoicesTest, EveryLineStruckUnderTheHeldChordGoesToTheSecondVoice) {
    constexpr int A4 = 69, Bb4 = 70, D5 = 74, G5 = 79;
    const struct {
        const char* what;
        std::vector<Note> under;  // struck from the bar line while the chord sounds
    } cases[] = {
        {"a quarter and a half", {{480, 120, C4}, {600, 240, D4}}},
        {"three quarters", {{480, 120, C4}, {600, 120, D4}, {720, 120, E4}}},
    };
    for (int division : {120, 480}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(division));
            std::vector<Note> notes = {{0, 480, C4}, {0, 240, G4}, {240, 180, A4}, {420, 420, Bb4}, {420, 420, G5},
                                       {840, 120, D5}};
            notes.insert(notes.end(), c.under.begin(), c.under.end());
            const CKScoreTrack* track = Arrange(notes, division);
            int chord = 0;
            for (const auto& line : track->noteLines[0])
                if (line->GetNoteCount() == 2) chord += line->duration / scale_;
            EXPECT_EQ(chord, 420);
            std::vector<Line> lower;
            for (const auto& line : track->noteLines[1]) {
                Line shown{line->tick / scale_, line->duration / scale_, {}};
                for (int e = 0; e < line->GetNoteCount(); ++e) shown.keys.push_back(track->GetNote(line->GetNoteIndex(e))->key);
                lower.push_back(shown);
            }
            std::vector<Line> expected = {{0, 480, {C4}}};
            for (const Note& n : c.under) expected.push_back({n.tick, n.duration, {n.key}});
            EXPECT_EQ(lower, expected) << Describe(lower);
        }
    }
}

// The same chord struck on beat 1 and held a half within its bar, over a note struck on beat 2:
// it stays a chord of the first voice, cut at the later note as before, with no rest over it.
TEST_F(HeldNoteVoicesTest, AChordHeldWithinItsBarStaysInTheFirstVoice) {
    const CKScoreTrack* track =
        Arrange({{0, 240, C4}, {0, 240, E4}, {0, 240, G4}, {120, 120, D4}, {240, 240, F4}}, 120);
    const std::vector<Line> upper = {{0, 120, {C4, E4, G4}}, {120, 120, {D4}}, {240, 240, {F4}}};
    EXPECT_EQ(FirstBar(track, 0), upper) << Describe(FirstBar(track, 0));
    EXPECT_TRUE(FirstBar(track, 1).empty()) << Describe(FirstBar(track, 1));
}

// A chord struck before the bar line while the second voice still holds an earlier note: the
// held note keeps its length there; the chord stays in the first voice.
TEST_F(HeldNoteVoicesTest, AChordBeforeTheBarLineLeavesTheSecondVoicesHeldNoteWhole) {
    constexpr int G3 = 55, B3 = 59;
    const CKScoreTrack* track =
        Arrange({{0, 600, C4}, {0, 60, E4}, {465, 405, G3}, {465, 405, B3}, {480, 120, D4}}, 120);
    ASSERT_FALSE(track->noteLines[1].empty());
    int heldC4 = 0;
    for (const auto& line : track->noteLines[1])
        if (line->GetNoteCount() == 1 && track->GetNote(line->GetNoteIndex(0))->key == C4) heldC4 += line->duration;
    EXPECT_EQ(heldC4, 600);
}

// A chord struck a 16th before the bar line and held through most of the next bar is the second
// voice's. While it sounds, nothing more joins that voice: neither a line struck under a held
// note of the first voice nor the held note of a chord struck under it, so the voices' lines
// never overlap.
TEST_F(HeldNoteVoicesTest, NothingJoinsTheSecondVoiceUnderAHeldChord) {
    constexpr int G3 = 55, B3 = 59, C5 = 72, E5 = 76, F5 = 77, G5 = 79;
    const struct {
        const char* what;
        std::vector<Note> above;  // the first voice's notes from the bar line
    } cases[] = {
        {"a line struck under a held note", {{480, 360, C5}, {600, 60, E5}, {660, 60, F5}, {720, 120, G5}}},
        {"a chord with one note held", {{480, 240, C5}, {480, 60, E5}, {540, 60, F5}, {600, 120, G5}}},
    };
    for (int division : {120, 480}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(division));
            std::vector<Note> notes = {{0, 465, C4}, {465, 405, G3}, {465, 405, B3}};
            notes.insert(notes.end(), c.above.begin(), c.above.end());
            const CKScoreTrack* track = Arrange(notes, division);
            int heldAcross = 0;
            for (const auto& line : track->noteLines[1]) {
                const int at = line->tick / scale_;
                if (at < 480 || at >= 870 || line->IsRest()) continue;
                std::vector<int> keys;
                for (int e = 0; e < line->GetNoteCount(); ++e) keys.push_back(track->GetNote(line->GetNoteIndex(e))->key);
                EXPECT_EQ(keys, (std::vector<int>{G3, B3})) << "second voice at " << at;
                heldAcross += line->duration / scale_;
            }
            EXPECT_GE(heldAcross, 360);
        }
    }
}

// The same chord alone in one voice, its lowest key short: the empty rest before the first line
// is no tuplet member, so nothing becomes a triplet.
TEST_F(HeldNoteVoicesTest, AChordOnTheFirstBeatMakesNoTuplet) {
    for (int division : {120, 480}) {
        SCOPED_TRACE(division);
        const CKScoreTrack* track = Arrange({{0, 60, C4}, {0, 120, E4}, {120, 120, F4}, {240, 240, G4}}, division);
        const std::vector<Line> upper = {{0, 120, {C4, E4}}, {120, 120, {F4}}, {240, 240, {G4}}};
        EXPECT_EQ(FirstBar(track, 0), upper) << Describe(FirstBar(track, 0));
        ExpectNoTupletAndNoTie(track);
    }
}

// Half-note chords C4 E4 G4 under eighths D4 E4 F4 G4. The melody's E4 is struck while the chord
// holds E4, and note-offs pair in order, so the chord's E4 ends at the melody E4's release and
// the melody E4 runs on to the chord's end: the notes below are as that pairing gives them. The
// chord stays one half-note chord of the second voice, the eighths are the first voice's.
TEST_F(HeldNoteVoicesTest, AHeldChordStaysWholeUnderAMelodyThatStrikesItsKey) {
    for (int division : {120, 480}) {
        SCOPED_TRACE(division);
        std::vector<Note> notes;
        for (int at : {0, 240}) {
            notes.insert(notes.end(), {{at, 240, C4}, {at, 120, E4}, {at, 240, G4}, {at, 60, D4}, {at + 60, 180, E4},
                                       {at + 120, 60, F4}, {at + 180, 60, G4}});
        }
        const CKScoreTrack* track = Arrange(notes, division);
        std::vector<Line> upper;
        for (int at : {0, 240})
            for (int k = 0; k < 4; ++k) upper.push_back({at + 60 * k, 60, {std::vector<int>{D4, E4, F4, G4}[k]}});
        const std::vector<Line> lower = {{0, 240, {C4, E4, G4}}, {240, 240, {C4, E4, G4}}};
        EXPECT_EQ(FirstBar(track, 0), upper) << Describe(FirstBar(track, 0));
        EXPECT_EQ(FirstBar(track, 1), lower) << Describe(FirstBar(track, 1));
        ExpectNoTupletAndNoTie(track);
    }
}

// A chord of which a key ends with the earlier release, its E4 struck again inside it: the
// strikes keep their pairing, so the later E4 sounds on to the end of the half note.
TEST_F(HeldNoteVoicesTest, AChordEndingWithTheFirstReleaseKeepsThePairing) {
    const CKScoreTrack* track = Arrange({{0, 240, C4}, {0, 120, E4}, {0, 120, G4}, {60, 180, E4}}, 120);
    const std::vector<Line> bar = FirstBar(track, 0);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar[0], (Line{0, 60, {C4, E4, G4}})) << Describe(bar);
    int laterE4 = 0;
    for (size_t i = 1; i < bar.size() && bar[i].keys == std::vector<int>{E4}; ++i) laterE4 += bar[i].duration;
    EXPECT_EQ(laterE4, 180) << Describe(bar);
}

}  // namespace
