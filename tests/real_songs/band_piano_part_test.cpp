// The piano part of two band files behind the rule for lines beside a track of both hands: the
// fast route's melody line (single notes) joins the piano's right hand, and tttheme2's two extra
// keyboards (chords among the left hand's keys) stay out.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "layout/midi_staff.h"
#include "midi/midi_stream_ex.h"
#include "midi/text_encoding.h"
#include "notarix.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/smf_builder.h"
#include "tests/support/smf_transpose.h"
#include "tests/support/test_paths.h"

namespace {

using Strikes = std::multiset<std::pair<int, int>>;  // tick, key
using Staves = std::vector<std::pair<std::string, int>>;

// The file of the gathered song of that name; empty when it was not gathered.
std::string SongFile(const std::string& name) {
    std::ifstream in(std::string(REAL_SONGS_DIR) + "/manifest.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string song, file;
        if (fields >> song >> file && song == name) return file;
    }
    return {};
}

// The notes of the loaded file's tracks of those names, as the stream holds them.
Strikes FileStrikes(const std::vector<std::string>& names) {
    Strikes strikes;
    for (const CMidiTrack* t = notarix::Engine()->Stream()->Tracks().FirstTrack(); t != nullptr; t = t->nextTrack) {
        std::string name;
        uint64_t tick = 0;
        Strikes notes;
        for (const CMidiEvent* e = t->FirstEvent(); e != nullptr; e = e->next) {
            tick += e->deltaTicks;
            if (const CMidiMetaEvent* meta = e->AsMeta(); meta != nullptr && meta->metaType == 3)
                name.assign(meta->data.begin(), meta->data.end());
            const CMidiMessageEvent* m = e->AsMessage();
            if (m != nullptr && (e->status & 0xF0) == 0x90 && m->data2 > 0) notes.emplace(static_cast<int>(tick), m->data1);
        }
        if (std::find(names.begin(), names.end(), name) != names.end()) strikes.insert(notes.begin(), notes.end());
    }
    return strikes;
}

Strikes ShownStrikes() {
    Strikes strikes;
    const CKMidiStaff& staff = *notarix::Engine()->Staff();
    for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
        for (const auto& note : staff.VisibleTrack(i)->notes) strikes.emplace(note->tick, note->key);
    return strikes;
}

Staves ShownStaves() {
    Staves staves;
    for (int i = 0; i < NX_GetVisibleTrackCnt(); ++i) {
        char name[64];
        const int clef = NX_GetShownStaff(i, name, sizeof name);
        staves.emplace_back(name, clef);
    }
    return staves;
}

class BandPianoPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NX_Init(), 0) << "no notation font";
        measurer_.emplace();
    }
    void TearDown() override {
        measurer_.reset();
        NX_Terminate();
    }
    std::optional<testsupport::FakeMeasurer> measurer_;
};

TEST_F(BandPianoPartTest, AMelodyLineJoinsThePianoAndChordalKeyboardsStayOut) {
    const struct {
        const char* song;
        Staves staves;
        std::vector<std::string> tracks;  // the file's tracks the staves show
    } cases[] = {
        {"openmsx_the_fast_route", {{"MIDI Ch. 1", 1}, {"MIDI Ch. 1", 4}}, {"MIDI Ch. 1", "MIDI Ch. 2"}},
        {"openmsx_tttheme2", {{"MIDI 04", 1}, {"MIDI 04", 4}}, {"MIDI 04"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        const std::string file = SongFile(c.song);
        if (file.empty()) GTEST_SKIP() << c.song << " was not gathered from Debian's packages";
        ASSERT_EQ(NX_SetMidiFile(Utf8ToUtf16String(file.c_str()).c_str(), 3, false, -1), 1);
        EXPECT_EQ(ShownStaves(), c.staves);
        EXPECT_EQ(ShownStrikes(), FileStrikes(c.tracks));
    }
}

// Band files whose piano part is one track split at middle C: the key control moves both staves,
// every measure's key signature and every note, at each shift from -7 to 7, and each staff keeps
// its clef.
TEST_F(BandPianoPartTest, TheKeyControlMovesBothStavesSplitFromOneTrack) {
    for (const char* song : {"openmsx_city_blues_redfarn", "openmsx_moo_redfarn", "openmsx_the_hobo_redfarn"}) {
        SCOPED_TRACE(song);
        const std::string file = SongFile(song);
        if (file.empty()) GTEST_SKIP() << song << " was not gathered from Debian's packages";
        ASSERT_EQ(NX_SetMidiFile(Utf8ToUtf16String(file.c_str()).c_str(), 3, false, -1), 1);
        const Staves staves = ShownStaves();
        ASSERT_EQ(staves.size(), 2u);
        EXPECT_EQ(staves[0].first, staves[1].first);  // one track's two hands
        const Strikes original = ShownStrikes();
        int originalKey = 0, originalMinor = 0;
        ASSERT_TRUE(NX_GetKeySignatureAt(0, &originalKey, &originalMinor));
        const CKMidiStaff& staff = *notarix::Engine()->Staff();
        for (int shift = -7; shift <= 7; ++shift) {
            SCOPED_TRACE("shift " + std::to_string(shift));
            NX_SetTransposeTone(shift);
            EXPECT_EQ(ShownStaves(), staves);
            Strikes moved;
            for (const auto& [tick, key] : original) moved.emplace(tick, key + shift);
            EXPECT_EQ(ShownStrikes(), moved);
            std::vector<int> keys[2];
            for (int i = 0; i < 2; ++i)
                for (const auto& part : staff.VisibleTrack(i)->parts) keys[i].push_back(part->keySig);
            EXPECT_EQ(keys[1], keys[0]);
            int key = 0, minor = 0;
            ASSERT_TRUE(NX_GetKeySignatureAt(0, &key, &minor));
            ASSERT_FALSE(keys[0].empty());
            EXPECT_EQ(keys[0].front(), key);
            EXPECT_EQ(key == originalKey, shift == 0);
        }
    }
}

// What the shown staves draw out of the way: the octave signs (run starts), the note heads four
// or more ledger lines from the staff, and the notes an octave sign moved off the staff (below
// the space under it for a sign above, above the space over it for a sign below).
struct FarInk {
    int octaveSigns = 0;
    int farHeads = 0;
    int movedOff = 0;
};

FarInk ShownFarInk() {
    constexpr int kLowestPlain = 1, kHighestPlain = 11;  // the staff and the spaces just outside it
    FarInk ink;
    const CKMidiStaff& staff = *notarix::Engine()->Staff();
    for (int i = 0; i < staff.VisibleTrackCount(false); ++i) {
        const CKScoreTrack& track = *staff.VisibleTrack(i);
        for (const auto& note : track.notes) ink.farHeads += note->position <= -6 || note->position >= 18;
        for (const auto& lines : track.noteLines)
            for (const auto& line : lines) {
                if (line->IsRest() || line->octaveShift == 0) continue;
                ink.octaveSigns += (line->flags & 0x10) != 0;
                // Another voice's line under the run takes its shift where it reads: only a line
                // that needs the shift keeps every note on the staff.
                bool needs = false;
                for (int e = 0; e < line->GetNoteCount(); ++e)
                    if (const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e))) {
                        const int atPitch = note->position - 7 * line->octaveShift;
                        needs = needs || atPitch < track.rangeBottom || atPitch > track.rangeTop;
                    }
                if (!needs) continue;
                for (int e = 0; e < line->GetNoteCount(); ++e) {
                    const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
                    if (note == nullptr) continue;
                    const bool off = line->octaveShift < 0 ? note->position < kLowestPlain : note->position > kHighestPlain;
                    ink.movedOff += off;
                }
            }
    }
    return ink;
}

std::vector<NoteItem> FirstScreenPage() {
    int x = 0, y = 0;
    NX_UpdateTime(0, &x, &y);
    std::vector<NoteItem> items(static_cast<size_t>(std::max(NX_GetScorePage(), 0)));
    for (size_t i = 0; i < items.size(); ++i) NX_GetNoteItem(static_cast<int>(i), &items[i], 0);
    return items;
}

bool SamePage(const std::vector<NoteItem>& a, const std::vector<NoteItem>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const NoteItem& p = a[i];
        const NoteItem& q = b[i];
        if (p.kind != q.kind || p.value != q.value || p.id1 != q.id1 || p.id2 != q.id2 || p.x[0] != q.x[0] ||
            p.x[1] != q.x[1] || p.y[0] != q.y[0] || p.y[1] != q.y[1])
            return false;
    }
    return true;
}

// Band files whose piano part is one track split at middle C, at each key from -7 to 7: no
// octave sign moves a note of its line off the staff, the moved staves draw no more heads four
// or more ledger lines away than the same notes written in that key, and moved up three
// semitones a step at a time and back the screen shows the first page again.
TEST_F(BandPianoPartTest, TheKeyControlDrawsNoFartherThanTheNotesWrittenInThatKey) {
    for (const char* song : {"openmsx_city_blues_redfarn", "openmsx_moo_redfarn", "openmsx_the_hobo_redfarn"}) {
        SCOPED_TRACE(song);
        const std::string file = SongFile(song);
        if (file.empty()) GTEST_SKIP() << song << " was not gathered from Debian's packages";
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::u16string path = Utf8ToUtf16String(file.c_str());
        for (int shift = -7; shift <= 7; ++shift) {
            SCOPED_TRACE("shift " + std::to_string(shift));
            ASSERT_EQ(NX_SetMidiFile(path.c_str(), 3, false, -1), 1);
            NX_SetTransposeTone(shift);
            int sharps = 0, minor = 0;
            ASSERT_TRUE(NX_GetKeySignatureAt(0, &sharps, &minor));
            const FarInk moved = ShownFarInk();
            std::vector<uint8_t> written;
            ASSERT_TRUE(testsupport::TransposeSmf(bytes, shift, sharps, &written));
            const std::string writtenPath = testsupport::TempPath("band_in_key") + ".mid";
            ASSERT_TRUE(testsupport::WriteFile(writtenPath, written));
            ASSERT_EQ(NX_SetMidiFile(Utf8ToUtf16String(writtenPath.c_str()).c_str(), 3, false, -1), 1);
            const FarInk inKey = ShownFarInk();
            std::cout << song << " at " << shift << ": octave signs " << moved.octaveSigns << " (written in the key "
                      << inKey.octaveSigns << "), heads four ledger lines away " << moved.farHeads << " ("
                      << inKey.farHeads << ")\n";
            EXPECT_EQ(moved.movedOff, 0);
            EXPECT_EQ(inKey.movedOff, 0);
            EXPECT_LE(moved.farHeads, inKey.farHeads);
        }
        ASSERT_EQ(NX_SetMidiFile(path.c_str(), 3, false, -1), 1);
        const std::vector<NoteItem> first = FirstScreenPage();
        for (int shift : {1, 2, 3, 2, 1, 0}) {
            NX_SetTransposeTone(shift);
            FirstScreenPage();
        }
        EXPECT_TRUE(SamePage(FirstScreenPage(), first)) << "there and back";
    }
}

}  // namespace
