// Octave lines do not depend on the road to a key: a staff moved by the key control gets the
// octave lines, ledger lines and page that the same notes written in that key get, and moved
// there and back it gives the first page again.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "page_records.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kDivision = 480;
constexpr int kBar = 4 * kDivision;
constexpr int kBars = 8;
constexpr uint32_t kRunBits = 0x10 | 0x20 | 0x40;

struct Note {
    int tick, length, key;
};

struct Part {
    std::string name;
    std::vector<Note> notes;
    int program = 0;
};

struct Song {
    std::string name;
    std::vector<Part> parts;
};

void PrintTo(const Song& song, std::ostream* out) { *out << song.name; }

// One piano track of both hands: an Alberti bass from E1 to E3 under a tune from G4 to C6, a few
// semitones short of where the staves' octave ranges end.
Song AlbertiPiece() {
    const int bass[kBars][4] = {{36, 43, 40, 43}, {35, 43, 38, 43}, {33, 40, 36, 40}, {28, 35, 31, 35},
                                {41, 48, 45, 48}, {43, 50, 47, 50}, {36, 43, 40, 43}, {43, 52, 47, 52}};
    const int tune[kBars][4] = {{72, 74, 76, 77}, {79, 77, 76, 74}, {72, 71, 69, 71}, {67, 69, 71, 72},
                                {81, 79, 77, 76}, {74, 72, 71, 74}, {72, 76, 79, 84}, {79, 76, 74, 72}};
    Part piano{"Piano", {}};
    for (int bar = 0; bar < kBars; ++bar) {
        for (int i = 0; i < 8; ++i)
            piano.notes.push_back({bar * kBar + i * kDivision / 2, kDivision / 2, bass[bar][i % 4]});
        for (int q = 0; q < 4; ++q) piano.notes.push_back({bar * kBar + q * kDivision, kDivision, tune[bar][q]});
    }
    return {"AlbertiPiece", {piano}};
}

// A melody reaching down to G3 joined to an accompaniment of both hands: half-note chords, C3
// under C4 E4 G4.
Song JoinedMelody() {
    const int tune[] = {67, 64, 60, 57, 55, 57, 60, 64};
    Part melody{"Melody", {}}, accompaniment{"Accompaniment", {}};
    for (int i = 0; i < kBars * 4; ++i) melody.notes.push_back({i * kDivision, kDivision, tune[i % 8] + 12 * (i / 16)});
    for (int half = 0; half < kBars * 2; ++half)
        for (int key : {48, 60, 64, 67}) accompaniment.notes.push_back({half * 2 * kDivision, 2 * kDivision, key});
    return {"JoinedMelody", {melody, accompaniment}};
}

// A tune alone on one staff, from C4 to G4: written an octave lower it lies below middle C.
Song TuneAlone() {
    const int tune[] = {60, 62, 64, 65, 67, 65, 64, 62};
    Part melody{"Melody", {}};
    for (int i = 0; i < kBars * 4; ++i) melody.notes.push_back({i * kDivision, kDivision, tune[i % 8]});
    return {"TuneAlone", {melody}};
}

// The song with every note moved by shift semitones, in the key signature of that many sharps.
std::string Write(const Song& song, int shift, int sharps) {
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name(song.name).Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, sharps).EndOfTrack(kBars * kBar);
    int channel = 0;
    for (const Part& part : song.parts) {
        auto& track = b.Track().Name(part.name).Program(0, channel, part.program);
        std::multimap<int, std::pair<bool, int>> events;  // tick: on, key; note-offs first
        for (const Note& n : part.notes) {
            events.emplace(n.tick + n.length, std::make_pair(false, n.key + shift));
            events.emplace(n.tick, std::make_pair(true, n.key + shift));
        }
        int at = 0;
        for (const auto& [tick, event] : events) {
            if (event.first) track.NoteOn(static_cast<uint32_t>(tick - at), channel, event.second, 90);
            else track.NoteOff(static_cast<uint32_t>(tick - at), channel, event.second);
            at = tick;
        }
        ++channel;
    }
    const std::string path = testsupport::TempPath("octave_road_" + song.name) + ".mid";
    EXPECT_TRUE(testsupport::WriteFile(path, b.Build()));
    return path;
}

// Per shown staff: each octave-shifted note line (voice, tick, shift, run bits) and each note
// (tick, key, staff position).
using Sign = std::tuple<int, int, int, uint32_t>;
using Head = std::tuple<int, int, int>;
struct Staves {
    std::vector<std::vector<Sign>> signs;
    std::vector<std::vector<Head>> heads;
    bool operator==(const Staves& o) const { return signs == o.signs && heads == o.heads; }
};

Staves ShownStaves() {
    Staves staves;
    const CKMidiEditor& staff = *notarix::Engine()->Staff();
    for (int i = 0; i < staff.VisibleTrackCount(false); ++i) {
        const CKScoreTrack& track = *staff.VisibleTrack(i);
        staves.signs.emplace_back();
        staves.heads.emplace_back();
        for (int v = 0; v < 2; ++v)
            for (const auto& line : track.noteLines[v])
                if (line->octaveShift != 0)
                    staves.signs.back().emplace_back(v, line->tick, line->octaveShift, line->flags & kRunBits);
        for (const auto& note : track.notes) staves.heads.back().emplace_back(note->tick, note->key, note->position);
    }
    return staves;
}

int OctaveSigns(const Staves& staves) {
    int count = 0;
    for (const auto& staff : staves.signs)
        for (const Sign& sign : staff) count += (std::get<3>(sign) & 0x10) != 0;
    return count;
}

std::vector<pagerecords::Record> FirstPrintPage() {
    std::vector<pagerecords::Record> records;
    EXPECT_GE(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), 1);
    const int count = NX_UpdatePrintPage(1);
    for (int i = 0; i < count; ++i) {
        NoteItem item{};
        NX_GetNoteItem(i, &item, 0);
        records.push_back({item.kind, item.value, item.id1, item.id2, {item.x[0], item.x[1]}, {item.y[0], item.y[1]}});
    }
    NX_EndPrinting();
    return records;
}

int PrintPageCount() {
    const int pages = NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1);
    NX_EndPrinting();
    return pages;
}

bool SameRecords(const std::vector<pagerecords::Record>& a, const std::vector<pagerecords::Record>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto& x = a[i];
        const auto& y = b[i];
        if (std::tie(x.kind, x.value, x.id1, x.id2, x.x[0], x.x[1], x.y[0], x.y[1]) !=
            std::tie(y.kind, y.value, y.id1, y.id2, y.x[0], y.x[1], y.y[0], y.y[1]))
            return false;
    }
    return true;
}

class TransposedAlbertiTest : public MeasuredEngineTest {
protected:
    void Open(const std::string& path) {
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        NX_ResizeStaff(1400, 760);
    }
};

class TransposedOctaveLinesTest : public TransposedAlbertiTest, public ::testing::WithParamInterface<Song> {};

// At every key from -7 to 7 the moved staves of a piece whose hands stay on their sides of middle
// C carry the octave lines and note positions of the same notes written in that key, and their
// screen page, first printed page and page count are that song's.
TEST_F(TransposedAlbertiTest, TheKeyControlGivesThePageOfTheNotesWrittenInThatKey) {
    const Song song = AlbertiPiece();
    int signs = 0;
    for (int shift = -7; shift <= 7; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        ASSERT_NO_FATAL_FAILURE(Open(Write(song, 0, 0)));
        NX_SetTransposeTone(shift);
        int sharps = 0, minor = 0;
        ASSERT_TRUE(NX_GetKeySignatureAt(0, &sharps, &minor));
        const Staves moved = ShownStaves();
        const auto movedPage = pagerecords::FirstPageRecords();
        const auto movedPrint = FirstPrintPage();
        const int movedPages = PrintPageCount();

        ASSERT_NO_FATAL_FAILURE(Open(Write(song, shift, sharps)));
        const Staves written = ShownStaves();
        EXPECT_EQ(moved.signs, written.signs);
        EXPECT_EQ(moved.heads, written.heads);
        EXPECT_TRUE(SameRecords(movedPage, pagerecords::FirstPageRecords())) << "on screen";
        EXPECT_TRUE(SameRecords(movedPrint, FirstPrintPage())) << "in print";
        EXPECT_EQ(movedPages, PrintPageCount());
        signs += OctaveSigns(written);
    }
    EXPECT_GT(signs, 0) << "some key puts notes under an octave line";
}

// A song shown on one staff is moved onto the clef, octave lines and page of its notes written in
// that key: a tune moved below middle C goes to the bass clef, not under 8vb lines.
TEST_F(TransposedAlbertiTest, AStaffAloneTakesTheClefOfItsMovedNotes) {
    const Song song = TuneAlone();
    for (int shift : {-12, -7, -5, 5, 12}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        ASSERT_NO_FATAL_FAILURE(Open(Write(song, 0, 0)));
        NX_SetTransposeTone(shift);
        int sharps = 0, minor = 0;
        ASSERT_TRUE(NX_GetKeySignatureAt(0, &sharps, &minor));
        ASSERT_EQ(NX_GetVisibleTrackCnt(), 1);
        char name[64] = {};
        const int movedClef = NX_GetShownStaff(0, name, sizeof name);
        const Staves moved = ShownStaves();
        const auto movedPrint = FirstPrintPage();

        ASSERT_NO_FATAL_FAILURE(Open(Write(song, shift, sharps)));
        EXPECT_EQ(movedClef, NX_GetShownStaff(0, name, sizeof name));
        const Staves written = ShownStaves();
        EXPECT_EQ(moved.signs, written.signs);
        EXPECT_EQ(moved.heads, written.heads);
        EXPECT_TRUE(SameRecords(movedPrint, FirstPrintPage())) << "in print";
        EXPECT_EQ(OctaveSigns(moved), 0);
    }
}

// A staff alone whose name says no hand takes the bass clef when most of its notes lie below
// middle C, written so or moved there by the key control; else the treble clef.
TEST_F(TransposedAlbertiTest, AStaffAloneWithMostNotesBelowMiddleCTakesTheBassClef) {
    // A tune going round its keys in quarters, on strings: no piano hand.
    const auto tune = [](std::vector<int> keys) {
        Part staff{"Staff", {}, 48};
        for (int i = 0; i < kBars * 4; ++i) staff.notes.push_back({i * kDivision, kDivision, keys[i % keys.size()]});
        return Song{"Tune", {staff}};
    };
    const struct {
        const char* what;
        std::vector<int> keys;
        int shift;
        bool bass;
    } cases[] = {
        {"two of three below", {52, 57, 61}, 0, true},
        {"one of three below", {57, 61, 64}, 0, false},
        {"moved to two of three below", {45, 50, 54}, 7, true},
        {"moved to one of three below", {50, 54, 57}, 7, false},
    };
    char name[64] = {};
    ASSERT_NO_FATAL_FAILURE(Open(Write(tune({40, 43, 47}), 0, 0)));
    const int bass = NX_GetShownStaff(0, name, sizeof name);
    ASSERT_NO_FATAL_FAILURE(Open(Write(tune({72, 76, 79}), 0, 0)));
    const int treble = NX_GetShownStaff(0, name, sizeof name);
    ASSERT_NE(bass, treble);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Open(Write(tune(c.keys), 0, 0)));
        NX_SetTransposeTone(c.shift);
        ASSERT_EQ(NX_GetVisibleTrackCnt(), 1);
        EXPECT_EQ(NX_GetShownStaff(0, name, sizeof name), c.bass ? bass : treble);
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, TransposedOctaveLinesTest, ::testing::Values(AlbertiPiece(), JoinedMelody(), TuneAlone()),
                         [](const ::testing::TestParamInfo<Song>& info) { return info.param.name; });

// Moved up three semitones a step at a time, as the key control moves, and back to 0, the song
// shows its first page again, on screen and in print.
TEST_P(TransposedOctaveLinesTest, ThereAndBackGivesTheFirstPage) {
    ASSERT_NO_FATAL_FAILURE(Open(Write(GetParam(), 0, 0)));
    const Staves first = ShownStaves();
    const auto firstPage = pagerecords::FirstPageRecords();
    const auto firstPrint = FirstPrintPage();
    for (int shift : {1, 2, 3, 2, 1, 0, -12, 0}) {
        NX_SetTransposeTone(shift);
        pagerecords::FirstPageRecords();
    }
    EXPECT_TRUE(ShownStaves() == first);
    EXPECT_EQ(OctaveSigns(ShownStaves()), OctaveSigns(first));
    EXPECT_TRUE(SameRecords(pagerecords::FirstPageRecords(), firstPage)) << "on screen";
    EXPECT_TRUE(SameRecords(FirstPrintPage(), firstPrint)) << "in print";
}

}  // namespace
