/*
 * Checks that a song handed over as host event lists gives the same score as the same song read
 * from a MIDI file. One builder supplies both the file and the bytes, and the bytes are parsed and
 * flattened into sorted lists, so both loads start from the same music. The file is loaded first
 * and its score written out as text, then the lists go into the same engine and the texts are
 * compared. The other tests spoil the lists one way at a time, or look for leftovers of the song
 * loaded before.
 */
#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host_event_list.h"
#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "midi/midi_track_list.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// A conductor track and two note tracks in 3/4 and D major: a chord, a rest, a note tied over
// the bar line, and a bass on channel 1.
void BuildSong(SmfBuilder& b) {
    // 120 ticks make a quarter note, so a 3/4 measure is 360 ticks long and the bar lines fall at
    // 360 and 720.
    b.Division(120);
    b.Track().Name("Song").Text(0, "Maker/Composer/Singer").Tempo(0, 500000).TimeSignature(0, 3, 2).KeySignature(0, 2);
    // The first number of each note call is the distance from the event before it. Key 79 thus
    // starts at 120 + 120 + 60 = 300, after a rest of 60 ticks, and its end at 480 lies past the
    // bar line at 360.
    b.Track()
        .Name("Melody")
        .Program(0, 0, 0)
        .NoteOn(0, 0, 74, 100)
        .NoteOff(120, 0, 74)
        .NoteOn(0, 0, 78, 100)
        .NoteOn(0, 0, 81, 100)
        .NoteOff(120, 0, 78)
        .NoteOff(0, 0, 81)
        .NoteOn(60, 0, 79, 100)
        .NoteOff(180, 0, 79)
        .NoteOn(0, 0, 76, 90)
        .NoteOff(60, 0, 76)
        .NoteOn(0, 0, 74, 90)
        .NoteOff(60, 0, 74)
        .NoteOn(0, 0, 73, 90)
        .NoteOff(480, 0, 73);
    // The bass ends at 360 + 720 = 1080 ticks, together with the melody.
    b.Track().Name("Bass").NoteOn(0, 1, 50, 100).NoteOff(360, 1, 50).NoteOn(0, 1, 45, 100).NoteOff(720, 1, 45);
}

// The same song as host lists: the conductor and the melody in list 0, the bass in list 1.
class SongAsLists {
public:
    explicit SongAsLists(const std::vector<uint8_t>& bytes) {
        // EXPECT_EQ because the return inside ASSERT_EQ does not compile in a constructor.
        EXPECT_EQ(testsupport::LoadStream(bytes, &stream_), 0);
        Add(1, 0);
        Add(2, 0);
        Add(3, 1);
        // The sort has to be stable: at tick 120 the note-off of key 74 must stay ahead of the
        // note-ons of 78 and 81, and at tick 0 the conductor's events stay ahead of the melody's.
        std::stable_sort(events.begin(), events.end(),
                         [](const MidiListEvent& a, const MidiListEvent& b) { return a.list < b.list || (a.list == b.list && a.tick < b.tick); });
        info.division = 120;
        // Borrowed from the vector: the pointer goes stale if events reallocates, and a copy of
        // this object would still point into the original's vector.
        info.events = events.data();
    }
    int Count() const { return static_cast<int>(events.size()); }

    std::vector<MidiListEvent> events;
    MidiEventListInfo info{};

private:
    void Add(int trackNumber, int list) {
        for (const CMidiEvent* e : testsupport::TrackEvents(stream_.Tracks().TrackAt(trackNumber))) {
            MidiListEvent out{};
            out.list = list;
            out.tick = static_cast<int32_t>(e->absTick);
            out.status = e->status;
            if (const CMidiMessageEvent* m = e->AsMessage()) {
                out.data1 = m->data1;
                out.data2 = m->data2;
            } else if (const CMidiMetaEvent* meta = e->AsMeta()) {
                // A track's end would end the walk through the merged list.
                if (meta->metaType == 0x2F) continue;
                out.data1 = meta->metaType;
                out.length = static_cast<int32_t>(meta->data.size());
                // The payload stays in the parsed stream, so the lists can be used only while this
                // object lives.
                out.data = meta->data.data();
            } else {
                continue;
            }
            events.push_back(out);
        }
    }

    CMidiStream stream_;
};

// Every track of the staff as the notation has it: roles, measures, notes and both voices' lines.
std::string Notation() {
    // Only values are written, no addresses, so the texts of two separate loads can be compared as
    // strings.
    std::ostringstream out;
    for (const auto& t : notarix::Engine()->Staff()->tracks) {
        // std::hex stays in force until std::dec, so just the voice and the flags are hexadecimal
        // here.
        out << "track " << (t->name ? *t->name : "") << " voice " << std::hex << t->voice << " flags " << t->flags
            << std::dec << " channel " << t->channel << " port " << t->port << " lyric " << t->lyricVerse << "\n";
        for (const auto& p : t->parts) out << " part " << p->startTick << "+" << p->length << "\n";
        for (const auto& n : t->notes) out << " note " << n->tick << " " << int{n->key} << " " << n->duration << "\n";
        for (int v = 0; v < 2; ++v)
            for (const auto& l : t->noteLines[v])
                out << " line" << v << " " << l->tick << "+" << l->duration << " kind " << std::hex << l->kind
                    << " flags " << l->flags << std::dec << " value " << l->valueCode << " notes "
                    << l->GetNoteCount() << "\n";
    }
    return out.str();
}

// The records of the first page with every track shown.
std::vector<std::string> PageWithEveryTrack() {
    // Visible tracks, staff size and time are set the same way before the records are read, so the
    // pages of two loads are comparable.
    notarix::Engine()->Staff()->SetVisibleTracks(nullptr, -1);
    NX_ResizeStaff(1262, 695);
    int x = 0, y = 0;
    NX_UpdateTime(0, &x, &y);
    std::vector<std::string> records;
    for (int i = 0; i < NX_GetScorePage(); ++i) {
        NoteItem item;
        NX_GetNoteItem(i, &item, 0);
        std::ostringstream r;
        r << item.kind << " " << item.value << " " << static_cast<int>(item.text[0]) << " " << item.colour;
        for (int k = 0; k < kNoteItemPoints; ++k) r << " " << item.x[k] << "," << item.y[k];
        records.push_back(r.str());
    }
    return records;
}

// Holds the song in both forms, made from one builder. No song is loaded in SetUp; each test
// decides what it loads and which settings come before that.
class EngineEventListTest : public MeasuredEngineTest {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp returns from that function alone; the wrapper makes
        // this one stop as well.
        ASSERT_NO_FATAL_FAILURE(MeasuredEngineTest::SetUp());
        BuildSong(builder_);
        bytes_ = builder_.Build();
        path_ = builder_.WriteTempFile("event_list_song");
    }
    // Under a role view: the piano staves of a plain file give its lower staff the bass clef.
    int LoadFile() {
        // The mode is set before the load, and the list loads that follow a file in these tests
        // set none of their own.
        NX_SetStaffViewMode(1, false);
        return NX_SetMidiFile(U16(path_).c_str(), 3, false, -1);
    }

    SmfBuilder builder_;
    std::vector<uint8_t> bytes_;
    std::string path_;
};

// The file's notation is taken before PageWithEveryTrack changes the visible tracks, and the
// list's notation is compared before its page is built, so both texts are taken at the same stage.
TEST_F(EngineEventListTest, ListsGiveTheScoreOfTheEquivalentFile) {
    ASSERT_EQ(LoadFile(), 1);
    const std::string fromFile = Notation();
    const std::vector<std::string> fileRecords = PageWithEveryTrack();

    SongAsLists lists(bytes_);
    // Every track was made visible for the file's page just before, so the single visible track
    // below shows that a list load sets the default again.
    ASSERT_EQ(NX_SetMidiEventList(&lists.info, lists.Count()), 1);
    // The staff's default: the first voice's track alone.
    EXPECT_EQ(NX_GetVisibleTrackCnt(), 1);
    ASSERT_NE(notarix::Engine()->Staff()->VisibleTrack(0), nullptr);
    EXPECT_EQ(*notarix::Engine()->Staff()->VisibleTrack(0)->name, "Melody");
    // 1080 ticks at 120 a quarter are 9 quarters, and at 500000 microseconds each they last 4500
    // ms.
    EXPECT_EQ(NX_GetTotalTime(), 4500);

    EXPECT_EQ(Notation(), fromFile);
    // Both lists' tracks and the three copies of the first voice's track.
    EXPECT_EQ(notarix::Engine()->Staff()->tracks.size(), 5u);
    // Two empty pages would compare equal, so the file's page must hold something first.
    EXPECT_FALSE(fileRecords.empty());
    EXPECT_EQ(PageWithEveryTrack(), fileRecords);
}

TEST_F(EngineEventListTest, ListsFollowTheBaseDenominatorAsTheFileDoes) {
    // Set once ahead of both loads, so the file and the lists are notated under the same
    // denominator.
    NX_SetStaffBaseDenom(8);
    ASSERT_EQ(LoadFile(), 1);
    const std::string fromFile = Notation();
    SongAsLists lists(bytes_);
    ASSERT_EQ(NX_SetMidiEventList(&lists.info, lists.Count()), 1);
    EXPECT_EQ(notarix::Engine()->Staff()->scoreData->baseDenominator, 8);
    EXPECT_EQ(Notation(), fromFile);
}

// Each case spoils a fresh, good pair of lists over a freshly loaded file. A list refused by the
// checks leaves the old score as it was; one that passes them but yields no score leaves the staff
// without tracks.
TEST_F(EngineEventListTest, BadListsFailAndKeepTheLoadedSong) {
    const uint8_t text[] = {'x'};
    const struct {
        const char* what;
        // The changes lean on the sorted order: e[0] is a meta event of the conductor at tick 0,
        // and e.back() is the bass's last note-off at tick 1080.
        std::function<void(MidiEventListInfo*, std::vector<MidiListEvent>&, int*)> spoil;
        bool keepsSong;
    } cases[] = {
        {"no events", [](MidiEventListInfo* info, auto&, int*) { info->events = nullptr; }, true},
        {"count 0", [](MidiEventListInfo*, auto&, int* count) { *count = 0; }, true},
        {"negative count", [](MidiEventListInfo*, auto&, int* count) { *count = -5; }, true},
        {"count past the bound", [](MidiEventListInfo*, auto&, int* count) { *count = HostEventList::kMaxEvents + 1; }, true},
        {"division 0", [](MidiEventListInfo* info, auto&, int*) { info->division = 0; }, true},
        {"SMPTE division", [](MidiEventListInfo* info, auto&, int*) { info->division = 0x8000 | 25; }, true},
        {"third list", [](MidiEventListInfo*, auto& e, int*) { e[3].list = 2; }, true},
        {"negative list", [](MidiEventListInfo*, auto& e, int*) { e[3].list = -1; }, true},
        {"negative tick", [](MidiEventListInfo*, auto& e, int*) { e[0].tick = -1; }, true},
        {"falling ticks", [](MidiEventListInfo*, auto& e, int*) { std::swap(e[8].tick, e.back().tick); }, true},
        {"data byte as status", [](MidiEventListInfo*, auto& e, int*) { e.back().status = 0x45; }, true},
        {"system-exclusive status", [](MidiEventListInfo*, auto& e, int*) { e.back().status = 0xF0; }, true},
        {"first data byte 128", [](MidiEventListInfo*, auto& e, int*) { e.back().data1 = 0x80; }, true},
        {"second data byte 200", [](MidiEventListInfo*, auto& e, int*) { e.back().data2 = 200; }, true},
        {"meta type 0x80", [](MidiEventListInfo*, auto& e, int*) { e[0].data1 = 0x80; }, true},
        {"negative meta length", [](MidiEventListInfo*, auto& e, int*) { e[0].length = -1; }, true},
        {"meta length past the bound",
         [](MidiEventListInfo*, auto& e, int*) { e[0].length = HostEventList::kMaxMetaBytes + 1; }, true},
        {"meta without its data", [](MidiEventListInfo*, auto& e, int*) { e[0].data = nullptr; }, true},
        {"no note at all",
         [&](MidiEventListInfo*, auto& e, int* count) {
             // One well-formed text event of one byte remains, so the list fails for want of notes
             // and not for its form.
             e.resize(1);
             e[0] = MidiListEvent{0, 0, 0xFF, 0x01, 0, 0, 1, text};
             *count = 1;
         },
         false},
        {"too long to notate",
         [](MidiEventListInfo* info, auto& e, int*) {
             // With one tick to the quarter, a last tick of 2147483647 stands for over 700 million
             // measures of 3/4. The ticks still rise, so the order check is not what fails.
             info->division = 1;
             e.back().tick = INT32_MAX;
         },
         false},
    };
    for (const auto& c : cases) {
        // Loaded again for each case, because some cases leave the staff empty.
        ASSERT_EQ(LoadFile(), 1);
        const std::string loaded = Notation();
        SongAsLists lists(bytes_);
        // Kept apart from the vector, so a case can pass a count such as -5 while the events stay
        // intact.
        int count = lists.Count();
        c.spoil(&lists.info, lists.events, &count);
        // Takes the vector's address again in case the change moved its storage, but keeps the
        // null that the first case sets.
        lists.info.events = lists.info.events ? lists.events.data() : nullptr;
        EXPECT_EQ(NX_SetMidiEventList(&lists.info, count), 0) << c.what;
        if (c.keepsSong) EXPECT_EQ(Notation(), loaded) << c.what;
        else EXPECT_TRUE(notarix::Engine()->Staff()->tracks.empty()) << c.what;
    }
    const std::string loaded = Notation();
    // With an engine running a null info gives 0; the guard tests expect -1 for the same call when
    // there is none.
    EXPECT_EQ(NX_SetMidiEventList(nullptr, 3), 0);
    EXPECT_EQ(Notation(), loaded);
}

TEST_F(EngineEventListTest, ListLoadLeavesNoRapTrackOfTheSongBefore) {
    SmfBuilder rap;
    rap.Division(120);
    rap.Track().Name("Song").Tempo(0, 500000);
    rap.Track().Name("Tune").NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
    rap.Track().Name("RAP1").NoteOn(0, 2, 64, 100).NoteOff(480, 2, 64);
    // The rap track has to be there first, or its absence after the list load would prove nothing.
    ASSERT_EQ(NX_SetMidiFile(U16(rap.WriteTempFile("rap_song")).c_str(), 3, false, -1), 1);
    ASSERT_EQ(NX_HasRap1Track(), 1);
    ASSERT_NE(notarix::Engine()->Rap1Track(), nullptr);
    SongAsLists lists(bytes_);
    ASSERT_EQ(NX_SetMidiEventList(&lists.info, lists.Count()), 1);
    EXPECT_EQ(NX_HasRap1Track(), 0);
    EXPECT_EQ(notarix::Engine()->Rap1Track(), nullptr);
    // Starts at -1 so that the 0 below shows the call wrote the count although it returned null.
    int count = -1;
    EXPECT_EQ(NX_GetRap1Notes(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(NX_IsEtudeMIDI());
}

}  // namespace
