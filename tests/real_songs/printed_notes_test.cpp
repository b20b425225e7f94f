// Every note of a printed track reaches the print pages: its measure stays shown and its head
// is drawn. The songs are printed in this process, as nxprint prints them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/notarix_engine.h"
#include "layout/midi_staff.h"
#include "midi/text_encoding.h"
#include "notarix.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/fake_measurer.h"

namespace {

// nxprint's load mode, fonts, margins and print arguments.
constexpr int kLoadMode = 3;
constexpr int kPrintArgs[7] = {3, 0, 1, 1, 3, 1, 1};
constexpr int kHeadListValue = 1;
constexpr int kHeadValue = 0;
constexpr int kDrumKitFlag = 0x100;

struct SongFile {
    std::string name, file;
};

std::vector<SongFile> ReadSongs() {
    std::vector<SongFile> songs;
    std::ifstream in(std::string(REAL_SONGS_DIR) + "/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        SongFile song;
        if (fields >> song.name >> song.file) songs.push_back(song);
    }
    return songs;
}

// A note as its head records name it: its time and key.
using NoteId = std::pair<int32_t, int32_t>;

struct ShownTrack {
    int slot = 0;
    std::string name;
    bool drumKit = false;
    std::set<NoteId> notes;
    size_t noteCount = 0;
    std::vector<std::string> hiddenMeasures;  // measures holding notes that are not shown
};

bool HoldsNotes(const CKScoreTrack& track, const CKScorePart& part) {
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < part.lineCount[v]; ++k) {
            const CKScoreNoteLine* line = track.GetNoteLine(part.firstLine[v] + k, v);
            if (line != nullptr && (line->kind & CKScoreNoteLine::kNotes) && !line->IsRest()) return true;
        }
    return false;
}

ShownTrack Describe(const CKScoreTrack& track) {
    ShownTrack shown;
    shown.slot = track.trackSlot;
    shown.name = track.name.value_or("track " + std::to_string(track.trackSlot));
    shown.drumKit = (track.flags & kDrumKitFlag) != 0;
    // A note that ends where it starts (a note-off at its note-on's tick) sounds nothing and has no value to print.
    for (const auto& note : track.notes)
        if (note->duration > 0) shown.notes.insert({note->time, note->key});
    shown.noteCount = track.notes.size();
    for (size_t p = 0; p < track.parts.size(); ++p) {
        const CKScorePart& part = *track.parts[p];
        // A measure joined to an earlier pass prints as that pass's repeat.
        if (part.visibleIndex < 0 && part.merged != 0 && HoldsNotes(track, part))
            shown.hiddenMeasures.push_back(std::to_string(p + 1));
    }
    return shown;
}

struct PrintedSong {
    int pages = 0;
    std::vector<ShownTrack> tracks;
    std::map<int, std::set<NoteId>> heads;  // by track slot
};

PrintedSong PrintInProcess(const SongFile& song) {
    PrintedSong printed;
    const std::u16string path = Utf8ToUtf16String(song.file.c_str());
    if (NX_SetMidiFile(path.c_str(), kLoadMode, false, -1) == 0) return printed;
    NX_SetPrintFontSize(2, 4);
    NX_SetPrintMargin(50, 50, 98, 80);
    const int* a = kPrintArgs;
    printed.pages = NX_BeginPrinting(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    const CKMidiStaff* staff = notarix::Engine()->Staff();
    for (int k = 0; k < staff->VisibleTrackCount(false); ++k)
        if (const CKScoreTrack* track = staff->VisibleTrack(k)) printed.tracks.push_back(Describe(*track));
    for (int page = 1; page <= printed.pages; ++page) {
        const int count = NX_UpdatePrintPage(page);
        for (int i = 0; i < count; ++i) {
            NoteItem item{};
            NX_GetNoteItem(i, &item, 0);
            if (item.kind == kNoteItemGlyph && item.listValue == kHeadListValue && item.value == kHeadValue &&
                item.id1 != -1)
                printed.heads[item.tag2].insert({item.id1, item.id2});
        }
    }
    NX_EndPrinting();
    return printed;
}

std::string Missing(const std::set<NoteId>& notes, const std::set<NoteId>& heads) {
    std::ostringstream out;
    int shown = 0;
    for (const NoteId& note : notes) {
        if (heads.count(note) != 0) continue;
        if (shown++ < 8) out << " (" << note.first << " ms, key " << note.second << ")";
    }
    if (shown > 8) out << " and " << shown - 8 << " more";
    return out.str();
}

class PrintedNotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        songs_ = ReadSongs();
        if (songs_.empty()) GTEST_SKIP() << "no General MIDI songs could be gathered from Debian's packages";
        ASSERT_EQ(NX_Init(), 0) << "no notation font";
        measurer_.emplace();
    }
    void TearDown() override {
        measurer_.reset();
        NX_Terminate();
    }

    std::vector<SongFile> songs_;
    std::optional<testsupport::FakeMeasurer> measurer_;
};

TEST_F(PrintedNotesTest, EveryNoteOfAShownTrackKeepsItsMeasureAndGetsAHead) {
    for (const SongFile& song : songs_) {
        SCOPED_TRACE(song.name);
        const PrintedSong printed = PrintInProcess(song);
        ASSERT_GE(printed.pages, 1);
        ASSERT_FALSE(printed.tracks.empty());
        for (const ShownTrack& track : printed.tracks) {
            SCOPED_TRACE(track.name);
            std::string hidden;
            for (const std::string& m : track.hiddenMeasures) hidden += " " + m;
            EXPECT_TRUE(track.hiddenMeasures.empty()) << "measures with notes not printed:" << hidden;
            // Drum-kit measures draw their heads without note ids.
            if (track.drumKit) continue;
            // Notes of one key that start together share one head.
            const auto drawn = printed.heads.find(track.slot);
            const std::set<NoteId> heads = drawn != printed.heads.end() ? drawn->second : std::set<NoteId>();
            EXPECT_EQ(heads.size(), track.notes.size()) << "notes without a head:" << Missing(track.notes, heads);
            EXPECT_LE(track.notes.size(), track.noteCount);
        }
    }
}

}  // namespace
