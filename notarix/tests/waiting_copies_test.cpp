// The derived copies of the melody (the lyric copy and the two tab tracks) are built when first
// shown or asked for, and draw the same records as copies built during the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "engine_fixture.h"
#include "tests/support/piano_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::SmfBuilder;

// A melody whose Hangul syllables are longer than a lyric line holds, so that attaching them
// splits them, and whose romanized texts are longer still; over a bass line, eight measures.
std::vector<uint8_t> LongSyllableSong() {
    constexpr int q = 480;
    // Hangul in the file's code page: "saranghaeyo" twice, "bom", "noraehaneun uri maeume".
    constexpr const char* kSyllables[] = {"\xBB\xE7\xB6\xFB\xC7\xD8\xBF\xE4\xBB\xE7\xB6\xFB\xC7\xD8\xBF\xE4",
                                          "\xBA\xBD",
                                          "\xB3\xEB\xB7\xA1\xC7\xCF\xB4\xC2\xBF\xEC\xB8\xAE\xB8\xB6\xC0\xBD\xBF\xA1",
                                          "la"};
    SmfBuilder b;
    b.Division(q);
    b.Track().Name("Long Syllables").Tempo(0, 600000).TimeSignature(0, 3, 2);
    auto& melody = b.Track().Name("Melody");
    auto& bass = b.Track().Name("Bass");
    for (int beat = 0; beat < 8 * 3; ++beat) {
        const int key = 64 + beat % 5;
        melody.Lyric(0, kSyllables[beat % 4]).NoteOn(0, 0, key, 90).NoteOff(q, 0, key);
        bass.NoteOn(0, 1, 40 + beat % 3, 70).NoteOff(q, 1, 40 + beat % 3);
    }
    return b.Build();
}

std::string SongFile(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = testsupport::TempPath(name) + ".mid";
    return testsupport::WriteFile(path, bytes) ? path : std::string();
}

std::string RecordText(const NoteItem& item) {
    std::string s = std::to_string(item.kind) + ' ' + std::to_string(item.fontId) + ' ';
    for (int k = 0; k < kNoteItemTextUnits && item.text[k] != 0; ++k) s += std::to_string(item.text[k]) + ',';
    for (int k = 0; k < kNoteItemPoints; ++k) s += ' ' + std::to_string(item.x[k]) + ':' + std::to_string(item.y[k]);
    for (int v : {item.size, item.style, item.lineWidth, static_cast<int>(item.colour), item.listValue, item.tag1,
                  item.tag2, item.fill, item.lineTag, item.id1, item.id2, item.value, static_cast<int>(item.flag)})
        s += ' ' + std::to_string(v);
    return s;
}

void TakeRecords(int count, std::vector<std::string>* out) {
    std::vector<NoteItem> items(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0) NX_GetNoteItem(-count, items.data(), 0);
    for (const NoteItem& item : items) out->push_back(RecordText(item));
}

// What happens between the load and the view mode.
enum class Between { Nothing, PianoMode, Transpose };

class WaitingCopiesTest : public MeasuredEngineTest {
protected:
    CKMidiEditor* Staff() const { return notarix::Engine()->Staff(); }

    bool Load(const std::string& file, bool copiesOnLoad) const {
        Staff()->buildCopiesOnLoad = copiesOnLoad;
        return NX_SetMidiFile(U16(file).c_str(), 3, false, -1) == 1;
    }

    // Every screen page and every print page of the song in the view mode, as records.
    std::vector<std::string> Records(const std::string& file, bool copiesOnLoad, int mode, Between between) const {
        std::vector<std::string> out;
        NX_Terminate();  // a fresh engine: the view mode stays across loads
        if (NX_Init() != 0 || !Load(file, copiesOnLoad)) return out;
        if (between == Between::PianoMode) NX_SetPianoMode(1);
        if (between == Between::Transpose) NX_SetTransposeTone(2);
        out.push_back("mode " + std::to_string(NX_SetStaffViewMode(mode, true)));
        NX_ResizeStaff(1024, 720);
        int parts = 0;
        const ScorePartInfo* infos = NX_GetScorePartInfos(&parts);
        for (int i = 0; infos != nullptr && i < parts; ++i) {
            if (NX_UpdateTime(infos[i].startTime, nullptr, nullptr) == 0) continue;
            TakeRecords(NX_GetScorePage(), &out);
        }
        const int pages = NX_BeginPrinting(mode, 0, 1, 1, 3, 1, 1);
        for (int page = 1; page <= pages; ++page) {
            const int n = NX_UpdatePrintPage(page);
            out.push_back("page " + std::to_string(page));
            for (int j = 0; j < n; ++j) {
                NoteItem item{};
                NX_GetNoteItem(j, &item, 0);
                out.push_back(RecordText(item));
            }
        }
        NX_EndPrinting();
        if (between == Between::PianoMode) NX_SetPianoMode(0);
        return out;
    }
};

TEST_F(WaitingCopiesTest, LoadLeavesTheCopiesForTheirFirstShowing) {
    const std::string file = SongFile("waiting_copies_piano", testsupport::BuildPianoSong(4));
    ASSERT_TRUE(Load(file, false));
    std::vector<const CKScoreTrack*> copies;
    for (const auto& track : Staff()->tracks)
        if (track->sourceTrack != nullptr) copies.push_back(track.get());
    ASSERT_EQ(copies.size(), 3u);  // the lyric copy and the guitar and ukulele tab tracks
    const CKScoreTrack* source = copies.front()->sourceTrack;
    ASSERT_FALSE(source->events.empty());
    for (const CKScoreTrack* copy : copies) {
        EXPECT_TRUE(Staff()->IsWaitingCopy(copy));
        EXPECT_TRUE(copy->parts.empty());
        // The events come with the build; the event range is already theirs.
        EXPECT_TRUE(copy->events.empty());
        EXPECT_TRUE(std::equal(std::begin(copy->eventRange), std::end(copy->eventRange), std::begin(source->eventRange)));
        EXPECT_EQ(copy->marks.size(), source->marks.size());
    }
    ASSERT_EQ(NX_SetStaffViewMode(6, false), true);  // melody and guitar tab
    for (const CKScoreTrack* copy : copies) {
        const bool guitar = (copy->flags & CKBaseTrack::kGuitarTab) != 0;
        EXPECT_EQ(Staff()->IsWaitingCopy(copy), !guitar);
        EXPECT_EQ(copy->parts.empty(), !guitar);
        EXPECT_EQ(copy->events.size(), guitar ? source->events.size() : 0u);
    }
    ASSERT_TRUE(Load(file, true));
    for (const auto& track : Staff()->tracks) {
        EXPECT_FALSE(Staff()->IsWaitingCopy(track.get()));
        EXPECT_FALSE(track->parts.empty());
    }
}

TEST_F(WaitingCopiesTest, EveryViewModeDrawsAsWithCopiesBuiltOnLoad) {
    const std::string files[] = {SongFile("waiting_copies_piano", testsupport::BuildPianoSong(8)),
                                 SongFile("waiting_copies_long", LongSyllableSong())};
    for (const std::string& file : files) {
        ASSERT_FALSE(file.empty());
        for (Between between : {Between::Nothing, Between::PianoMode, Between::Transpose}) {
            for (int mode = 0; mode <= 19; ++mode) {
                const std::vector<std::string> eager = Records(file, true, mode, between);
                const std::vector<std::string> waiting = Records(file, false, mode, between);
                ASSERT_GT(eager.size(), 1u) << file << " mode " << mode;
                EXPECT_EQ(eager, waiting) << file << " mode " << mode << " between " << static_cast<int>(between);
            }
        }
    }
}

}  // namespace
