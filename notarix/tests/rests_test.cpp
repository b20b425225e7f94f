/*
 * Checks the passes that tidy rests in a track: InsertRests fills the gaps between notes,
 * MergeRests joins neighbouring rests by the meter, MarkWholeMeasureRests and
 * RemoveSecondVoiceMeasureRests deal with full-bar rests, and ExtendNotesOverRests lengthens notes
 * over short rests. Each test builds a small song, adds lines at given ticks, runs a pass on the
 * track and mostly compares the voice as text. In that text "r" marks a rest and each line reads
 * tick+duration, so "r120+30" is a rest of 30 ticks at tick 120.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/score_data.h"
#include "score/notation_units.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddChordLine;
using testsupport::AddRestLine;
using testsupport::DescribeVoice;

// Owns the staff, while `track` only points into it and is good as long as the Song lives. The
// defaults give 4 measures of 4 * 120 = 480 ticks, 1920 in all, which is where the trailing rests
// below end.
struct Song {
    explicit Song(int numerator = 4, int denominator = 4, int measures = 4, int ticksPerQuarter = 120) {
        testsupport::SmallSongOptions options;
        options.ticksPerQuarter = ticksPerQuarter;
        options.numerator = numerator;
        options.denominator = denominator;
        options.measures = measures;
        staff = testsupport::MakeSmallSong(options);
        track = testsupport::FirstTrack(*staff);
    }
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track;
};

TEST(InsertRestsTest, EmptyVoicesGetOnlyTheLeadingAndTrailingRests) {
    Song song;
    song.track->InsertRests();
    // The zero-length leading rest goes at the next short-line removal.
    EXPECT_EQ(DescribeVoice(*song.track, 0), "r0+0 r0+1920");
    // Only the first voice is filled to the end of the song; an empty second voice gets no
    // trailing rest.
    EXPECT_EQ(DescribeVoice(*song.track, 1), "r0+0");
}

TEST(InsertRestsTest, GapsBetweenNotes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> notes;  // tick, duration
        std::string voice;
        int ticksPerQuarter = 120;
    };
    // Small gaps are judged against the quarter: 10 of 120 and 40 of 480 are both a twelfth and
    // lengthen the note before, while 20 of 120 is a sixth and becomes a rest. Across the bar line
    // at 480, a note ending at 450 gets a 30-tick rest up to the bar, and a next note at 490 is
    // moved back to 480 with its duration kept. A note ending at 360 gets one rest of 240 straight
    // over the bar.
    const Case cases[] = {
        {"10-tick gap absorbed", {{0, 120}, {130, 60}}, "r0+0 0+130 130+60 r190+1730"},
        {"an eighth before an 80-tick note takes any gap", {{0, 60}, {100, 80}}, "r0+0 0+100 100+80 r180+1740"},
        {"the same at 480", {{0, 240}, {400, 320}}, "r0+0 0+400 400+320 r720+6960", 480},
        {"40-tick gap absorbed at 480 (U 60)", {{0, 480}, {520, 240}}, "r0+0 0+520 520+240 r760+6920", 480},
        {"20-tick gap rested", {{0, 120}, {140, 60}}, "r0+0 0+120 r120+20 140+60 r200+1720"},
        {"short tail kept, next note pulled to the bar", {{0, 450}, {490, 120}},
         "r0+0 0+450 r450+30 480+120 r600+1320"},
        {"long tail rested whole", {{0, 360}, {600, 120}}, "r0+0 0+360 r360+240 600+120 r720+1200"},
        {"eighth-ish note after a long gap split", {{0, 450}, {600, 80}},
         "r0+0 0+450 r450+30 r480+120 600+60 660+20 r680+1240"},
    };
    for (const Case& c : cases) {
        Song song(4, 4, 4, c.ticksPerQuarter);
        for (const auto& [tick, duration] : c.notes) AddChordLine(*song.track, 0, tick, duration, {60});
        song.track->InsertRests();
        EXPECT_EQ(DescribeVoice(*song.track, 0), c.voice) << c.name;
    }
}

TEST(InsertRestsTest, SplitPiecesAfterALongGapAreTied) {
    Song song;
    AddChordLine(*song.track, 0, 0, 450, {60});
    AddChordLine(*song.track, 0, 600, 80, {60});
    song.track->InsertRests();
    ASSERT_EQ(song.track->noteLines[0].size(), 7u);
    EXPECT_EQ(song.track->noteLines[0][4]->flags & 0xF000, 0x3000u);
    EXPECT_EQ(song.track->noteLines[0][5]->flags & 0xF000, 0x9000u);
}

// The gap from 60 to 400 is cut into quarters counted from the end of the note, not from the
// beats: 120, 120 and the 100 left over. The trailing rest is not cut.
TEST(InsertRestsTest, DrumLayoutGapsAreFilledBeatByBeat) {
    Song song;
    song.track->flags |= CKBaseTrack::kDrumKit;
    for (auto& part : song.track->parts) part->staffLayout = 8;
    AddChordLine(*song.track, 0, 0, 60, {38});
    AddChordLine(*song.track, 0, 400, 60, {38});
    song.track->InsertRests();
    EXPECT_EQ(DescribeVoice(*song.track, 0), "r0+0 0+60 r60+120 r180+120 r300+100 400+60 r460+1460");
}

// Lines of the first measure: 'n' a note, 'r' a rest, each lasting the given ticks.
void FillMeasure(CKBaseTrack& track, const std::string& kinds, const std::vector<int>& lengths) {
    // Lines follow each other without gaps, so a tick is the sum of the lengths before it;
    // `lengths` needs an entry for each letter of `kinds`. The index by part is built last, once
    // all the lines are in.
    int tick = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (kinds[k] == 'r') AddRestLine(track, 0, tick, lengths[k]);
        else AddChordLine(track, 0, tick, lengths[k], {60});
        tick += lengths[k];
    }
    track.IndexNoteLinesByPart();
}

TEST(MergeRestsTest, BeatRulesPerMeter) {
    struct Case {
        int numerator;
        const char* kinds;
        std::vector<int> lengths;
        std::string after;
        int changed;
    };
    // In 4/4 rests join within a half of the bar but not across its middle, so those at 120 and
    // 240 stay apart. In 3/4 two beats of rest stay apart, yet three fill the bar and become one.
    // The result is not the number of rests removed: four rests turned into one still give 1.
    const Case cases[] = {
        {4, "rrn", {120, 120, 240}, "r0+240 240+240", 1},
        {4, "nrrn", {120, 120, 120, 120}, "0+120 r120+120 r240+120 360+120", 0},
        {4, "rrrr", {120, 120, 120, 120}, "r0+480", 1},
        {4, "nrr", {240, 60, 180}, "0+240 r240+60 r300+180", 0},
        {4, "nrrn", {120, 30, 30, 300}, "0+120 r120+60 180+300", 1},
        {3, "rrn", {120, 120, 120}, "r0+120 r120+120 240+120", 0},
        {3, "rrr", {120, 120, 120}, "r0+360", 1},
        {2, "rr", {120, 120}, "r0+240", 1},
    };
    for (const Case& c : cases) {
        Song song(c.numerator, 4, 1);
        FillMeasure(*song.track, c.kinds, c.lengths);
        EXPECT_EQ(song.track->MergeRests(), c.changed) << c.kinds << " in " << c.numerator << "/4";
        EXPECT_EQ(DescribeVoice(*song.track, 0), c.after) << c.kinds << " in " << c.numerator << "/4";
    }
}

// After the first eighth, 480 ticks of rest remain in the 9/8 bar. They become two rests of 240, a
// half note each, since a merged length must be one that a single note value can show.
TEST(MergeRestsTest, MergedRestsStayDrawable) {
    Song song(9, 8, 1);
    FillMeasure(*song.track, "nrrrrrrrr", {60, 60, 60, 60, 60, 60, 60, 60, 60});
    EXPECT_EQ(song.track->MergeRests(), 1);
    EXPECT_EQ(DescribeVoice(*song.track, 0), "0+60 r60+240 r300+240");
    const ScoreData* data = song.track->GetScoreData();
    for (const auto& line : song.track->noteLines[0]) EXPECT_TRUE(data->IsNoteValue(line->duration)) << line->tick;
}

// Three quarters make 360 ticks, and the merged rest must carry the whole-measure bit in both
// `flags` and `kind`.
TEST(MergeRestsTest, AMeasureLongMergeBecomesAWholeMeasureRest) {
    Song song(3, 4, 1);
    FillMeasure(*song.track, "rrr", {120, 120, 120});
    song.track->MergeRests();
    const CKScoreNoteLine* rest = song.track->noteLines[0][0].get();
    EXPECT_EQ(rest->flags & 0x400, 0x400u);
    EXPECT_EQ(rest->kind & 0x400, 0x400u);
}

// Both voices rest through the first bar and play through the second. The lines are added
// directly, so they are indexed before the marking pass; the note that fills the second bar must
// not get the rest's mark.
TEST(MeasureRestsTest, FirstVoiceKeepsAWholeMeasureRestSecondVoiceLosesIt) {
    Song song(4, 4, 2);
    AddRestLine(*song.track, 0, 0, 480);
    AddChordLine(*song.track, 0, 480, 480, {60});
    AddRestLine(*song.track, 1, 0, 480);
    AddChordLine(*song.track, 1, 480, 480, {48});
    song.track->IndexNoteLinesByPart();
    song.track->MarkWholeMeasureRests();
    CKScoreNoteLine* rest = song.track->noteLines[0][0].get();
    EXPECT_EQ(rest->flags & 0x400, 0x400u);
    EXPECT_EQ(rest->kind, 0x600u);
    EXPECT_EQ(notation::AssignValue(*song.track, rest, nullptr), 11);
    EXPECT_EQ(song.track->noteLines[0][1]->flags & 0x400, 0u);

    EXPECT_EQ(song.track->RemoveSecondVoiceMeasureRests(), 1);
    EXPECT_EQ(DescribeVoice(*song.track, 1), "480+480");
    EXPECT_EQ(DescribeVoice(*song.track, 0), "r0+480 480+480");
    // A second run finds nothing left to remove, and the first voice's rest is never counted.
    EXPECT_EQ(song.track->RemoveSecondVoiceMeasureRests(), 0);
}

TEST(ExtendNotesOverRestsTest, ANoteTakesTheRestsOfItsBeat) {
    struct Case {
        const char* kinds;
        std::vector<int> lengths;
        std::string after;
    };
    // A note shorter than its beat grows to fill it, as 30 + 30 + 60 = 120 does, but a full
    // quarter takes nothing from the next beat. In the last case 60 + 90 reaches 150, so the note
    // stops at 120 and a rest of 30 remains.
    const Case cases[] = {
        {"nrn", {60, 60, 360}, "0+120 120+360"},
        {"nrrn", {30, 30, 60, 360}, "0+120 120+360"},
        {"nrn", {120, 120, 240}, "0+120 r120+120 240+240"},
        // The rest ends in beat 2, which pairs with beat 1 in 4/4; the part past the
        // quarter is given back as a rest.
        {"nrn", {60, 90, 330}, "0+120 r120+30 150+330"},
    };
    for (const Case& c : cases) {
        Song song(4, 4, 1);
        FillMeasure(*song.track, c.kinds, c.lengths);
        song.track->ExtendNotesOverRests();
        EXPECT_EQ(DescribeVoice(*song.track, 0), c.after) << c.kinds;
    }
}

}  // namespace
