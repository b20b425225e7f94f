/*
 * Checks how tuplets are recognised from the lengths of note lines and written back as even
 * members with flags, pattern, count and value codes. Most tests fill voice 0 of a one-measure
 * song, run DetectTuplets and compare the voice text and the line fields. One test starts from
 * plain notes instead and goes through ArrangeNotation. The drum tests use DetectDrumTuplets,
 * which works on measures with a drum layout and needs the lines indexed by part first. Rhythms
 * that are not tuplets must come out unchanged with hasTuplets at 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/notation_units.h"
#include "score/score_note.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddChordLine;
using testsupport::AddRestLine;
using testsupport::DescribeVoice;

struct Song {
    Song(int ticksPerQuarter, int numerator, int denominator) {
        testsupport::SmallSongOptions options;
        options.ticksPerQuarter = ticksPerQuarter;
        options.numerator = numerator;
        options.denominator = denominator;
        options.measures = 1;
        staff = testsupport::MakeSmallSong(options);
        track = testsupport::FirstTrack(*staff);
    }
    // The staff owns the track, so the pointer below is valid only as long as this object lives.
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track;
};

// Note lines one after another from tick 0; a negative length is a rest.
void FillVoice(CKBaseTrack& track, const std::vector<int>& lengths) {
    int tick = 0;
    for (int length : lengths) {
        if (length < 0) AddRestLine(track, 0, tick, -length);
        else AddChordLine(track, 0, tick, length, {67});
        tick += length < 0 ? -length : length;
    }
}

std::vector<uint32_t> TupletFlags(const CKBaseTrack& track, int first, int count) {
    std::vector<uint32_t> out;
    // The mask keeps the four tuplet bits. A first member reads 0x300000, an inner one 0x500000
    // and a last one 0x900000, and 0x100000 is common to all three.
    for (int i = first; i < first + count; ++i) out.push_back(track.noteLines[0][i]->flags & 0xF00000);
    return out;
}

TEST(DetectTupletsTest, PatternsInTableOrder) {
    struct Case {
        const char* name;
        int ticksPerQuarter;
        std::vector<int> lengths;
        int first;
        int count;
        int pattern;
        std::string voice;
        std::vector<int> codes;
    };
    // The lengths of a row add up to one full 4/4 measure. In the first row 42 + 38 + 40 = 120, so
    // the three uneven notes share one beat and become 40 ticks each, while their neighbours keep
    // their places.
    const Case cases[] = {
        {"eighth triplet played 42/38/40", 120, {120, 42, 38, 40, 240}, 1, 3, 5,
         "0+120 120+40 160+40 200+40 240+240", {3, 3, 3}},
        {"the same at 480", 480, {480, 168, 152, 160, 960}, 1, 3, 5,
         "0+480 480+160 640+160 800+160 960+960", {3, 3, 3}},
        {"sixteenth triplet", 120, {20, 20, 20, 60, 360}, 0, 3, 1, "0+20 20+20 40+20 60+60 120+360", {1, 1, 1}},
        {"quarter triplet over two beats", 120, {80, 80, 80, 240}, 0, 3, 6, "0+80 80+80 160+80 240+240",
         {6, 6, 6}},
        {"quarter and eighth of a triplet", 120, {120, 80, 40, 240}, 1, 2, 10, "0+120 120+80 200+40 240+240",
         {6, 3}},
        {"triplet with a rest", 120, {40, -40, 40, 360}, 0, 3, 5, "0+40 r40+40 80+40 120+360", {3, 3, 3}},
    };
    for (const Case& c : cases) {
        Song song(c.ticksPerQuarter, 4, 4);
        FillVoice(*song.track, c.lengths);
        song.track->DetectTuplets(1);
        EXPECT_EQ(DescribeVoice(*song.track, 0), c.voice) << c.name;
        EXPECT_EQ(song.track->hasTuplets, 1) << c.name;
        std::vector<uint32_t> flags = {0x300000};
        // Only members between the first and the last get the inner value, so a tuplet of two goes
        // straight from 0x300000 to 0x900000.
        for (int k = 1; k + 1 < c.count; ++k) flags.push_back(0x500000);
        flags.push_back(0x900000);
        EXPECT_EQ(TupletFlags(*song.track, c.first, c.count), flags) << c.name;
        for (int k = 0; k < c.count; ++k) {
            const CKScoreNoteLine* line = song.track->noteLines[0][c.first + k].get();
            EXPECT_EQ(line->tupletPattern, c.pattern) << c.name;
            EXPECT_EQ(line->tupletCount, c.count) << c.name;
            EXPECT_EQ(line->valueCode, c.codes[k]) << c.name;
        }
    }
}

// Triplets as a sequencer writes them, each start cut to a whole tick: eighths filling beat 1
// and sixteenths filling the first half of beat 3. At any division they read as triplets that
// fill their beat or half beat to the tick, each member starting at its exact start rounded to
// the tick, where the one before ends.
TEST(DetectTupletsTest, TripletsFillTheirBeatAtAnyDivision) {
    struct Triplet {
        int start;  // in quarters
        int parts;  // per quarter
        int valueCode;
    };
    // The first triplet starts at beat 1 with eighths, three to a quarter. The second starts at
    // beat 3 with sixteenths, six to a quarter, and so takes half a beat.
    const Triplet triplets[] = {{0, 3, 3}, {2, 6, 1}};
    for (int division : {96, 120, 192, 256, 384, 448, 480, 960}) {
        SCOPED_TRACE(division);
        testsupport::SmallSongOptions options;
        options.ticksPerQuarter = division;
        options.measures = 1;
        auto staff = testsupport::MakeSmallSong(options);
        CKScoreTrack* track = testsupport::FirstTrack(*staff);
        auto add = [&](int tick, int duration, int key) {
            auto* note = new CKScoreNote;
            note->tick = tick;
            note->duration = duration;
            note->key = static_cast<uint8_t>(key);
            note->velocity = 100;
            note->stemDir = 1;
            track->InsertNote(note);
        };
        for (const Triplet& t : triplets)
            for (int k = 0; k < 3; ++k) add(t.start * division + k * division / t.parts, division / t.parts, 72 + 2 * k);
        // These notes fill beat 2, the second half of beat 3 and beat 4, so that only the triplets
        // have to be worked out.
        add(division, division, 67);
        add(2 * division + division / 2, division / 2, 71);
        add(3 * division, division, 67);
        track->ArrangeNotation();
        for (const Triplet& t : triplets) {
            const int from = t.start * division;
            // Three members of division / parts ticks each, computed with the multiplication first
            // so that nothing is lost to rounding: at 256 the spans are 256 and 128.
            const int span = division * 3 / t.parts;
            int at = from;
            int members = 0;
            for (const auto& line : track->noteLines[0]) {
                if (line->tick < from || line->tick >= from + span) continue;
                // Each member starts at its exact start rounded to the nearest tick.
                EXPECT_EQ(line->tick, from + (2 * members * span + 3) / 6) << "member " << members << " at " << from;
                // The second check chains the members: each one has to start where the previous
                // one ended. At 256 the eighths are entered at 0, 85 and 170 but must be written
                // at 0, 85 and 171, with lengths of 85, 86 and 85.
                EXPECT_EQ(line->tick, at) << "member " << members << " of the triplet at " << from;
                EXPECT_NE(line->flags & 0x100000, 0u) << "at " << line->tick;
                EXPECT_EQ(line->valueCode, t.valueCode) << "at " << line->tick;
                at = line->tick + line->duration;
                ++members;
            }
            // Without this count the loop could pass with no line in the span at all.
            EXPECT_EQ(members, 3) << "triplet at " << from;
            EXPECT_EQ(at, from + span) << "triplet at " << from;
        }
    }
}

TEST(DetectTupletsTest, StraightRhythmsAreLeftAlone) {
    // These rows also fill the measure, but with plain halves, quarters, eighths and a dotted
    // eighth with its sixteenth, so no part of them may be taken for a triplet.
    const std::vector<int> rhythms[] = {{120, 60, 60, 240}, {60, 60, 120, 240}, {90, 30, 120, 240}, {480}};
    for (const auto& lengths : rhythms) {
        Song song(120, 4, 4);
        FillVoice(*song.track, lengths);
        const std::string before = DescribeVoice(*song.track, 0);
        song.track->DetectTuplets(1);
        EXPECT_EQ(DescribeVoice(*song.track, 0), before);
        EXPECT_EQ(song.track->hasTuplets, 0) << before;
    }
}

TEST(DetectTupletsTest, MembersShareTheFirstStemDirection) {
    Song song(120, 4, 4);
    FillVoice(*song.track, {120, 42, 38, 40, 240});
    // The first member has no direction of its own, since 0 means none is set. The first one that
    // is set, 2 on the second member, wins over the 1 on the third and is written to both
    // direction fields.
    song.track->noteLines[0][1]->stemDir2 = 0;
    song.track->noteLines[0][2]->stemDir2 = 2;
    song.track->noteLines[0][3]->stemDir2 = 1;
    song.track->DetectTuplets(1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(song.track->noteLines[0][i]->stemDir2, 2);
        EXPECT_EQ(song.track->noteLines[0][i]->stemDir, 2);
    }
}

TEST(DetectTupletsTest, MeasureStartTripletKeepsATiedRemainder) {
    struct Case {
        int ticksPerQuarter;
        std::vector<int> lengths;
        std::string voice;
    };
    const Case cases[] = {
        {120, {75, 90, 150, 165}, "0+80 80+80 160+80 240+75 315+165"},
        {480, {300, 360, 600, 660}, "0+320 320+320 640+320 960+300 1260+660"},
    };
    for (const Case& c : cases) {
        Song song(c.ticksPerQuarter, 4, 4);
        FillVoice(*song.track, c.lengths);
        song.track->DetectTuplets(1);
        EXPECT_EQ(DescribeVoice(*song.track, 0), c.voice);
        EXPECT_EQ(TupletFlags(*song.track, 0, 5), (std::vector<uint32_t>{0x300000, 0x500000, 0x900000, 0, 0}));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(song.track->noteLines[0][i]->tupletPattern, 6);
            EXPECT_EQ(song.track->noteLines[0][i]->valueCode, 6);
        }
        // The cut note is tied: 0x3000 starts the tie on the last member and 0x9000 ends it on the
        // remainder, which does not count as part of the tuplet.
        EXPECT_EQ(song.track->noteLines[0][2]->flags & 0xF000, 0x3000u);
        EXPECT_EQ(song.track->noteLines[0][3]->flags & 0xF000, 0x9000u);
        EXPECT_EQ(song.track->noteLines[0][3]->tupletCount, 0);
        EXPECT_EQ(song.track->hasTuplets, 1);
    }
}

TEST(DetectTupletsTest, MeasureStartTripletNeedsFourFour) {
    Song song(120, 3, 4);
    FillVoice(*song.track, {75, 90, 195});
    // The detector is called directly with a part here, so the lines have to be indexed first. The
    // lengths fill the 3/4 measure and begin with the same 75 and 90 as above, yet the answer is
    // -1, meaning no triplet.
    song.track->IndexNoteLinesByPart();
    EXPECT_EQ(song.track->DetectMeasureStartTriplet(song.track->parts[0].get(), 0, 0, 3), -1);
}

TEST(DetectDrumTupletsTest, OneRowPerCode) {
    struct Case {
        int code;
        int position;
        std::vector<int> lengths;  // negative: a rest
        std::vector<int> values;
    };
    // Positions and lengths are in ticks at 120 per quarter. Codes 2 and 4 both begin with a rest
    // of 20 and differ in what follows, one note of 40 or two of 20.
    const Case cases[] = {
        {2, 0, {-20, 40}, {1, 3}},   {3, 60, {20, 40}, {1, 3}},      {4, 0, {-20, 20, 20}, {1, 1, 1}},
        {1, 60, {20, 20, 20}, {1, 1, 1}}, {10, 0, {-40, 80}, {3, 6}}, {5, 0, {40, 40, 40}, {3, 3, 3}},
        {6, 0, {80, 80, 80}, {6, 6, 6}},
    };
    for (int q : {120, 480}) {
        for (const Case& c : cases) {
            Song song(q, 4, 4);
            song.track->flags |= CKBaseTrack::kDrumKit;
            song.track->parts[0]->staffLayout = 8;
            // Rows start in the second beat and are scaled to the division. At 480, code 3 starts
            // at 480 + 60 * 4 = 720 with lengths of 80 and 160.
            int tick = q + c.position * q / 120;
            for (int length : c.lengths) {
                const int ticks = (length < 0 ? -length : length) * q / 120;
                if (length < 0) AddRestLine(*song.track, 0, tick, ticks);
                else AddChordLine(*song.track, 0, tick, ticks, {38});
                tick += ticks;
            }
            song.track->IndexNoteLinesByPart();
            song.track->DetectDrumTuplets();
            const int count = static_cast<int>(c.lengths.size());
            for (int k = 0; k < count; ++k) {
                const CKScoreNoteLine* line = song.track->noteLines[0][k].get();
                EXPECT_EQ(line->tupletPattern, c.code) << "code " << c.code << " at " << q;
                // A rest is a member too, so it counts here and takes a pattern and a value code
                // like the notes.
                EXPECT_EQ(line->tupletCount, count) << "code " << c.code << " at " << q;
                EXPECT_EQ(line->valueCode, c.values[k]) << "code " << c.code << " at " << q;
            }
            EXPECT_EQ(song.track->noteLines[0][0]->flags & 0xF00000, 0x300000u);
            EXPECT_EQ(song.track->noteLines[0][count - 1]->flags & 0xF00000, 0x900000u);
            EXPECT_EQ(song.track->hasTuplets, 1);
        }
    }
}

TEST(DetectDrumTupletsTest, OnlyDrumLayoutMeasures) {
    Song song(120, 4, 4);
    // The track is a drum kit, but staffLayout keeps the value the song was built with. The three
    // 40-tick notes have the lengths of the row for code 5 and still must not be grouped.
    song.track->flags |= CKBaseTrack::kDrumKit;
    AddChordLine(*song.track, 0, 0, 40, {38});
    AddChordLine(*song.track, 0, 40, 40, {38});
    AddChordLine(*song.track, 0, 80, 40, {38});
    song.track->IndexNoteLinesByPart();
    song.track->DetectDrumTuplets();
    EXPECT_EQ(song.track->hasTuplets, 0);
    EXPECT_EQ(song.track->noteLines[0][0]->tupletCount, 0);
}

}  // namespace
