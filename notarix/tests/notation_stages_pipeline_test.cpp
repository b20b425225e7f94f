/*
 * Plays short note sequences into a small song, runs the track's whole ArrangeNotation pass and
 * checks the note lines it makes. PlayedSong builds the song and inserts the notes, so the order
 * is Play, then ArrangeNotation, then the checks. Voice 0 is compared as text, a tick+duration
 * pair per line with r in front of a rest, or line by line through its value, flags and tuplet
 * fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/score_data.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::DescribeVoice;

struct PlayedSong {
    PlayedSong(int numerator, int denominator, int measures) {
        testsupport::SmallSongOptions options;
        options.numerator = numerator;
        options.denominator = denominator;
        options.measures = measures;
        staff = testsupport::MakeSmallSong(options);
        track = testsupport::FirstTrack(*staff);
    }

    // Notes one after another from tick 0; a negative length leaves a gap.
    void Play(const std::vector<int>& lengths, int key = 67) {
        // A negative length moves the clock without a note: {120, 120, -240} puts notes at 0 and
        // 120 and leaves ticks 240 to 480 silent.
        int tick = 0;
        for (int length : lengths) {
            if (length > 0) {
                auto* note = new CKScoreNote;
                note->tick = tick;
                note->key = static_cast<uint8_t>(key);
                note->duration = length;
                note->velocity = 90;
                note->flags = CKScoreNote::kSounding;
                note->SetPitch(0, 0, 0);
                track->InsertNote(note);
            }
            tick += length < 0 ? -length : length;
        }
    }

    std::vector<int> Groups() const {
        std::vector<int> out;
        for (const auto& line : track->noteLines[0]) out.push_back(line->beamGroup);
        return out;
    }

    std::unique_ptr<CKMidiStaff> staff;
    // Points into the song that staff holds, so it is valid only while staff lives.
    CKScoreTrack* track;
};

TEST(NotationStagesThroughThePipeline, BeamsAndRests) {
    struct Case {
        const char* name;
        int numerator;
        int denominator;
        std::vector<int> lengths;
        std::string voice;
        std::vector<int> groups;
    };
    // Each line of a beam group carries the group's size and 0 means no beam, so the same six
    // eighths read 4, 4, 4, 4, 2, 2 in 3/4 but all 3 in 6/8. The played triplet starts at 120, 162
    // and 200 and must come out as three even lines of 40.
    const Case cases[] = {
        {"quarter and six eighths", 4, 4, {120, 60, 60, 60, 60, 60, 60}, "0+120 120+60 180+60 240+60 300+60 360+60 420+60",
         {0, 2, 2, 4, 4, 4, 4}},
        {"3/4 six eighths", 3, 4, {60, 60, 60, 60, 60, 60}, "0+60 60+60 120+60 180+60 240+60 300+60", {4, 4, 4, 4, 2, 2}},
        {"6/8 six eighths", 6, 8, {60, 60, 60, 60, 60, 60}, "0+60 60+60 120+60 180+60 240+60 300+60", {3, 3, 3, 3, 3, 3}},
        {"rests on beats 3 and 4 merge", 4, 4, {120, 120, -240}, "0+120 120+120 r240+240", {0, 0, 0}},
        {"played triplet", 4, 4, {120, 42, 38, 40, 240}, "0+120 120+40 160+40 200+40 240+240", {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PlayedSong song(c.numerator, c.denominator, 1);
        song.Play(c.lengths);
        song.track->ArrangeNotation();
        EXPECT_EQ(DescribeVoice(*song.track, 0), c.voice) << c.name;
        EXPECT_EQ(song.Groups(), c.groups) << c.name;
        EXPECT_TRUE(song.track->noteLines[1].empty()) << c.name;
    }
}

TEST(NotationStagesThroughThePipeline, AnEmptyMeasureGetsAWholeMeasureRest) {
    PlayedSong song(4, 4, 2);
    // One note fills ticks 0 to 480, so the rest under test is the second line of voice 0.
    song.Play({480});
    song.track->ArrangeNotation();
    EXPECT_EQ(DescribeVoice(*song.track, 0), "0+480 r480+480");
    const CKScoreNoteLine* rest = song.track->noteLines[0][1].get();
    EXPECT_EQ(rest->flags & 0x400, 0x400u);
    EXPECT_EQ(rest->valueCode, 11);
    EXPECT_TRUE(song.track->noteLines[1].empty());
}

TEST(NotationStagesThroughThePipeline, PlayedTripletIsMarked) {
    PlayedSong song(4, 4, 1);
    song.Play({120, 42, 38, 40, 240});
    song.track->ArrangeNotation();
    EXPECT_EQ(song.track->hasTuplets, 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(song.track->noteLines[0][i]->tupletPattern, 5);
        EXPECT_EQ(song.track->noteLines[0][i]->valueCode, 3);
    }
}

}  // namespace
