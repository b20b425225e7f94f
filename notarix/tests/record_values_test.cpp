// Where and in what values the record staff writes played notes: wrong keys at odd starts and of
// odd lengths in whole practice runs, saved and reloaded as the program does; the grid of a bar
// after a pickup; the measure that splits the hands; the replay after a key change.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "engine/midi_editor.h"
#include "engine/notarix_engine.h"
#include "engine/settings.h"
#include "engine_fixture.h"
#include "practice_run.h"
#include "layout/midi_staff.h"
#include "midi/midi_stream.h"
#include "midi/score_data.h"
#include "recorder_fixture.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"
#include "tests/support/meter_songs.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"
#include "tests/support/song_fixture.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kSongUsPerQuarter = 500000;
constexpr int kMsPerBeat = kSongUsPerQuarter / 1000;

// A played note in beats from the song's start.
struct Touch {
    double start;
    double length;
    int key;
};

// 4/4 in quarters: a 16th and a rest opening the first bar, a bar of quarters, a bar with two
// beats of rest, then halves.
MeterSong RestsAndQuarters() {
    MeterSong s{"rests and quarters", 4, 2};
    s.unitsPerEighth = 2;
    s.right = {{0, 1, 72},   {8, 4, 76},   {12, 4, 77},  {16, 4, 79}, {20, 4, 77}, {24, 4, 76},
               {28, 4, 74},  {32, 4, 72},  {44, 4, 74},  {48, 8, 76}, {56, 8, 72}};
    for (int bar = 0; bar < 4; ++bar) s.left.push_back({16 * bar, 16, 48});
    s.lengthEighths = 32;
    return s;
}

// The right hand as written, in beats, with the notes at the indexes left out.
std::vector<Touch> AsWritten(const MeterSong& song, std::initializer_list<size_t> leftOut) {
    std::vector<Touch> touches;
    const double perBeat = 4.0 * song.unitsPerEighth / 2;
    for (size_t i = 0; i < song.right.size(); ++i)
        if (std::find(leftOut.begin(), leftOut.end(), i) == leftOut.end())
            touches.push_back({song.right[i].start / perBeat, song.right[i].length / perBeat, song.right[i].key});
    return touches;
}

class RecordValuesTest : public PracticeRunTest {
protected:
    // A live run at the level, saved and reloaded into the result view.
    void PlayTouches(const MeterSong& song, int division, int level, const std::vector<Touch>& touches,
                     int editMode = kRightHand) {
        const std::string path = testsupport::TempPath("record_values") + ".mid";
        const testsupport::Bytes bytes = testsupport::BuildMeterSong(song, division, kSongUsPerQuarter);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::vector<Played> played;
        for (const Touch& t : touches) {
            played.push_back({static_cast<int>(t.start * kMsPerBeat), true, t.key});
            played.push_back({static_cast<int>((t.start + t.length) * kMsPerBeat), false, t.key});
        }
        std::stable_sort(played.begin(), played.end(),
                         [](const Played& a, const Played& b) { return std::tie(a.ms, a.on) < std::tie(b.ms, b.on); });
        RunFile(path, song.lengthEighths * kMsPerBeat / 2, editMode, played, false, level);
    }

    // The record track that holds what the hand played (the first of the hand's pair).
    const CKScoreTrack* PlayedTrack(const char* name = "NewMelodyTrack") {
        for (const auto& track : E().Staff()->tracks)
            if (track && track->sourceTrack != nullptr && track->name && *track->name == name) return track.get();
        return nullptr;
    }
};

bool OnlyWrongNotes(const CKScoreTrack& track, const CKScoreNoteLine& line) {
    if (line.IsRest() || line.GetNoteCount() == 0) return false;
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note == nullptr || note->matchResult != kMatchWrong) return false;
    }
    return true;
}

// Each piece of a wrong note starts on the level's grid from its measure's start and is one plain
// or dotted value made of whole grid units.
TEST_F(RecordValuesTest, AWrongNoteIsWrittenInPlainValuesOnTheLevelsGrid) {
    const MeterSong song = RestsAndQuarters();
    constexpr int kWrong = 61;
    struct Case {
        const char* name;
        int division;
        int level;
        std::vector<Touch> touches;
    };
    auto with = [&](std::initializer_list<size_t> leftOut, Touch wrong) {
        std::vector<Touch> touches = AsWritten(song, leftOut);
        touches.push_back(wrong);
        return touches;
    };
    const Case cases[] = {
        // A 32nd late for 0.37 of a beat, filled up to the note on the next beat.
        {"a 32nd late before a beat", 480, 32, with({4}, {5.125, 0.37, kWrong})},
        // After a 16th of the song, which ends off the grid of eighths.
        {"after a 16th at the eighths' level", 192, 8, with({}, {1.3, 0.37, kWrong})},
        // Held over a beat in a rest of the song.
        {"held over a beat", 192, 16, with({}, {9.3, 1.45, kWrong})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(c.level));
        ASSERT_NO_FATAL_FAILURE(PlayTouches(song, c.division, c.level, c.touches));
        ScopedLock lock(&E().ManagerLock());
        const CKScoreTrack* track = PlayedTrack();
        ASSERT_NE(track, nullptr);
        const ScoreData& data = *E().Staff()->scoreData;
        const int unit = E().Staff()->UnitOf(c.level);
        std::ostringstream written;
        int pieces = 0;
        bool plain = true;
        for (const auto& voice : track->noteLines) {
            for (const auto& line : voice) {
                if (!OnlyWrongNotes(*track, *line)) continue;
                ++pieces;
                const int value = data.noteValueTicks[line->valueCode];
                const int fromBar = line->tick - track->GetPart(track->MeasureOfTick(line->tick))->startTick;
                written << " [" << fromBar << "+" << line->duration << " value " << line->valueCode << "]";
                plain = plain && !CKBaseTrack::IsDoubleDotted(line.get()) && line->duration == value &&
                        value % unit == 0 && fromBar % unit == 0;
            }
        }
        for (const auto& note : track->notes)
            written << (&note == &track->notes.front() ? "\nnotes: " : " ") << note->tick << "+" << note->duration
                    << " k" << int(note->key) << " r" << note->matchResult;
        EXPECT_GT(pieces, 0) << written.str();
        EXPECT_TRUE(plain) << "grid " << unit << ":" << written.str();
    }
}

// The notation of one note of a 4/4 bar at 120 ticks per quarter (a 32nd is 15 ticks): the
// pieces of a played note's double-dotted value meet on its plain value's grid, and the song's
// own values stay as written.
TEST(PlayedNoteValuesTest, ADoubleDottedPlayedNoteIsWrittenAsTwoTiedValues) {
    struct Case {
        const char* name;
        int tick, duration, result;
        std::vector<std::pair<int, int>> lines;  // tick and length of each piece
    };
    const Case cases[] = {
        {"wrong, a 32nd late", 15, 105, kMatchWrong, {{15, 45}, {60, 60}}},
        {"wrong, on the beat", 0, 105, kMatchWrong, {{0, 60}, {60, 45}}},
        {"partly matched, a double-dotted quarter", 0, 210, kMatchPartial, {{0, 120}, {120, 90}}},
        {"the song's note", 15, 105, kMatchNone, {{15, 105}}},
        {"a hit", 15, 105, kMatchHit, {{15, 105}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notarix::ResetSettings();
        testsupport::SmallSongOptions options;
        options.measures = 2;
        const std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong(options);
        CKScoreTrack* track = testsupport::FirstTrack(*staff);
        // The note and a song note right after it, so that no rest follows to be filled.
        const int end = c.tick + c.duration;
        for (const auto& [tick, duration, result] :
             {std::tuple{c.tick, c.duration, c.result}, std::tuple{end, (end / 120 + 2) * 120 - end, 0}}) {
            auto* note = new CKScoreNote;
            note->tick = tick;
            note->duration = duration;
            note->key = 72;
            note->velocity = 100;
            note->stemDir = 1;
            note->matchResult = result;
            track->InsertNote(note);
        }
        track->ArrangeNotation();
        std::vector<std::pair<int, int>> lines;
        for (const auto& line : track->noteLines[0]) {
            if (line->IsRest() || line->tick >= end) continue;
            lines.emplace_back(line->tick, line->duration);
            EXPECT_EQ(line->duration, staff->scoreData->noteValueTicks[line->valueCode]) << line->tick;
            const bool tiedOn = (line->flags & (CKScoreNoteLine::kTieStart | CKScoreNoteLine::kTieMiddle)) != 0;
            EXPECT_EQ(tiedOn, line->tick + line->duration < end) << line->tick;
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// A wrong note in a bar that does not start on the level's grid counted from the song's start
// (after a pickup of one 16th, at the eighths' level) still starts on the beat or half beat it
// was played at: the grid counts from its bar line.
TEST(PickupGridTest, AWrongNoteSnapsToTheGridOfItsBar) {
    constexpr int kBar = 30;  // the first full bar's start, after the pickup
    struct Case {
        int played;    // ticks after the bar line
        int expected;  // the bar's eighths: 0, 60, 120, ...
    };
    for (const Case c : {Case{10, 0}, Case{65, 60}, Case{130, 120}, Case{235, 240}}) {
        SCOPED_TRACE(c.played);
        testsupport::SmfBuilder b;
        b.Division(120);
        b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 1, 4).TimeSignature(kBar, 4, 2);
        // The melody rests until the third bar, so that nothing matches in the first one.
        b.Track().Name("Melody").NoteOn(kBar + 960, 0, 72, 100).NoteOff(480, 0, 72);
        CMidiStream stream;
        ASSERT_EQ(testsupport::LoadStream(b.Build(), &stream), 0);
        testsupport::LayoutTestScope scope;
        CKMidiEditor editor;
        scope.Use(editor);
        editor.Initialize(1u);
        ASSERT_EQ(editor.LoadSong(&stream), 1);
        int r = -1;
        for (size_t i = 0; i < editor.tracks.size(); ++i)
            if (editor.tracks[i]->name.value_or("") == "Melody") r = static_cast<int>(i);
        ASSERT_GE(r, 0);
        editor.NewRecordTrack("played");
        const int t = static_cast<int>(editor.tracks.size()) - 1;
        editor.recordTrackCount = 1;
        editor.quantizingUnit = editor.durationUnit = editor.timeForMatch = editor.delayForMatch = 8;
        const CKScoreNote* reference = nullptr;
        const int index = editor.AddRecordedNote(kBar + c.played, t, r, 50, 61, &reference, false);
        ASSERT_GE(index, 0);
        EXPECT_EQ(reference, nullptr);
        EXPECT_EQ(editor.tracks[t]->notes[index]->tick, kBar + c.expected);
    }
}

// In the two-hand mode a key that no hand expects goes to the hand the split key of its measure
// gives, and a key played less than half the match note value before a bar line belongs to the
// next measure: in 3/4 at the eighths' level half an eighth is 120 ticks, whatever the bar's length.
class SplitMeasureTest : public RecorderTest {
protected:
    // Division 480 at 480000 us per quarter (a millisecond is a tick), 3/4. The melody holds 84
    // then 64, the bass 48 then 36: the split key is 66 in the first bar and 50 in the second.
    static std::string WriteWaltz() {
        constexpr int kBar = 1440;
        testsupport::SmfBuilder b;
        b.Division(480);
        b.Track().Name("Song").Tempo(0, 480000).TimeSignature(0, 3, 2);
        b.Track().Name("Melody").NoteOn(0, 0, 84, 100).NoteOff(kBar, 0, 84).NoteOn(0, 0, 64, 100).NoteOff(kBar, 0, 64);
        b.Track().Name("Bass").NoteOn(0, 1, 48, 100).NoteOff(kBar, 1, 48).NoteOn(0, 1, 36, 100).NoteOff(kBar, 1, 36);
        return b.WriteTempFile("split_waltz");
    }
};

TEST_F(SplitMeasureTest, AKeyJustBeforeABarLineIsSplitByTheNextMeasure) {
    constexpr int kKey = 60;  // in neither hand
    struct Case {
        int ms;
        int hand;
    };
    for (const Case c : {Case{1310, 1}, Case{1330, 0}}) {
        SCOPED_TRACE(c.ms);
        NX_SetTimeForMatch(8);
        ASSERT_NO_FATAL_FAILURE(LoadTwoHands(3, WriteWaltz()));
        NX_SetRtEditMode(7);
        Begin();
        NX_NotifyNoteEvent(0, kKey, true, c.ms);
        NX_NotifyNoteEvent(0, kKey, false, c.ms + 60);
        const std::vector<RecordedNote> played = Notes(c.hand);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].key, kKey);
        EXPECT_TRUE(Notes(1 - c.hand).empty());
    }
}

// A reopened two-hand run in which one hand played nothing keeps that hand's missed marks when
// the key is set again, which replays the run into the record tracks from the start.
TEST_F(RecordValuesTest, AKeyChangeAfterTheReopenKeepsTheMissedMarksOfAHandThatDidNotPlay) {
    const MeterSong song = RestsAndQuarters();
    ASSERT_NO_FATAL_FAILURE(PlayTouches(song, 192, 16, AsWritten(song, {}), kBothHands));
    const auto missed = [&] {
        ScopedLock lock(&E().ManagerLock());
        const CKScoreTrack* left = PlayedTrack("NewObligatoTrack");
        if (left == nullptr) return -1;
        return static_cast<int>(std::count_if(left->notes.begin(), left->notes.end(),
                                              [](const auto& n) { return n->matchResult == kMatchMissed; }));
    };
    const int leftOut = static_cast<int>(song.left.size());
    EXPECT_EQ(missed(), leftOut);
    NX_SetTransposeTone(0);
    EXPECT_EQ(missed(), leftOut);
}

}  // namespace
