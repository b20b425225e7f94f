// A song whose lyric lines sing the same tune, printed with and without repeat bars: every
// word stays on the page, and passes printed once stand between repeat signs with a count.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "page_records.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kQuarter = 480;
constexpr int kLyricLineTag = 2;
constexpr uint64_t kRepeatStart = 0x80;
constexpr uint64_t kRepeatEnd = 0x100;

struct VerseSong {
    const char* name;
    std::vector<std::string> words;  // one per lyric line
    int bars;                        // of each line
    int introBars;                   // without lyrics, before the first line
    int gapBars;                     // of rest between the lines
    int changedBar;                  // of the second line, whose tune differs there (-1 none)
    bool bareFirstNote;              // each line's first note has no syllable
    bool joined;                     // with repeat bars: the second line prints as a repeat
    std::vector<std::string> chords = {};  // markers, one a bar of each line from its first beat
    friend void PrintTo(const VerseSong& s, std::ostream* os) { *os << s.name; }
};

// One melody of quarter notes, a syllable on each; every line after the first starts with the
// song file's line mark. The tune never repeats inside a line.
std::vector<uint8_t> BuildVerseSong(const VerseSong& song) {
    static const int kTune[] = {60, 62, 64, 65, 67, 65, 64, 62, 60, 64, 67, 72, 71, 69, 67, 65,
                                64, 62, 60, 62, 64, 67, 65, 64, 62, 60, 59, 62, 64, 62, 60, 60};
    const int lines = static_cast<int>(song.words.size());
    const int bars = song.introBars + lines * song.bars + (lines - 1) * song.gapBars;
    testsupport::SmfBuilder smf;
    smf.Format(1).Division(kQuarter);
    testsupport::TrackBuilder& conductor = smf.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, 0);
    int last = 0;
    for (int l = 0; l < lines && !song.chords.empty(); ++l) {
        for (int b = 0; b < song.bars; ++b) {
            const int tick = (song.introBars + l * (song.bars + song.gapBars) + b) * 4 * kQuarter;
            conductor.Marker(tick - last, song.chords[b % song.chords.size()]);
            last = tick;
        }
    }
    conductor.EndOfTrack(bars * 4 * kQuarter - last);
    testsupport::TrackBuilder& melody = smf.Track();
    melody.Name("Melody").Program(0, 0, 0);
    for (int b = 0; b < 2 * song.introBars; ++b) melody.NoteOn(0, 0, 72 - b, 90).NoteOff(2 * kQuarter, 0, 72 - b);
    uint32_t rest = 0;
    for (int l = 0; l < lines; ++l) {
        for (int n = 0; n < 4 * song.bars; ++n) {
            const int key = kTune[n % 32] + 2 * (n / 32) + (l == 1 && n == 4 * song.changedBar + 1 ? 2 : 0);
            const int first = song.bareFirstNote ? 1 : 0;
            if (n >= first) melody.Lyric(rest, (l > 0 && n == first ? "&&" : "") + song.words[l] + " ");
            melody.NoteOn(n >= first ? 0 : rest, 0, key, 90).NoteOff(kQuarter, 0, key);
            rest = 0;
        }
        rest = song.gapBars * 4 * kQuarter;
    }
    melody.EndOfTrack();
    return smf.Build();
}

struct PrintedText {
    std::string text;
    int x, y;
};

struct PrintedSong {
    std::vector<PrintedText> lyrics;
    std::vector<PrintedText> texts;
    int dots = 0;
    int measures = 0;       // of the song
    int passes = 0;         // the shown measures, a joined one counting its two passes
    int shown = 0;
    int blocks = 0;         // joined blocks between repeat signs
    int firstBlockStart = -1;  // measure index
    std::vector<std::string> chords;  // as printed, in order
    bool blocksFollow = true;  // each block's second pass is the block's own length after it
};

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

class RepeatedVersePrintTest : public MeasuredEngineTest, public ::testing::WithParamInterface<VerseSong> {
protected:
    PrintedSong Print(const VerseSong& song, int repeatBars) {
        PrintedSong printed;
        const std::string path = testsupport::TempPath("repeated_verse") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, BuildVerseSong(song)));
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        printed.measures = NX_GetPartCount();
        const int pages = NX_BeginPrinting(3, 0, 1, 1, 3, repeatBars, 1);
        EXPECT_GE(pages, 1);
        const CKScoreTrack* track = notarix::Engine()->Staff()->VisibleTrack(0);
        printed.shown = static_cast<int>(track->visibleParts.size());
        int blockStart = -1;
        for (int v = 0; v < printed.shown; ++v) {
            const CKScorePart* part = track->GetVisiblePart(v);
            const bool joined = part->HasMarkGroupA() && part->repeatCount >= 0;
            printed.passes += joined ? 2 : 1;
            if (part->barFlags & kRepeatStart) blockStart = part->index;
            if (joined && (part->barFlags & kRepeatEnd)) {
                ++printed.blocks;
                if (printed.firstBlockStart < 0) printed.firstBlockStart = blockStart;
                const int length = part->index - blockStart + 1;
                for (int p = blockStart; p <= part->index; ++p)
                    printed.blocksFollow = printed.blocksFollow && track->GetPart(p)->repeatCount == p + length;
            }
        }
        std::vector<NoteItem> items;
        for (int page = 1; page <= pages; ++page) {
            const int count = NX_UpdatePrintPage(page);
            for (int i = 0; i < count; ++i) {
                NoteItem item;
                NX_GetNoteItem(i, &item, 0);
                items.push_back(item);
                if (item.kind == kNoteItemEllipse) ++printed.dots;
                if (item.kind != kNoteItemText) continue;
                const PrintedText text{Narrow(item.text), item.x[0], item.y[0] + page * 10000};
                (item.lineTag == kLyricLineTag && item.id1 >= 0 ? printed.lyrics : printed.texts).push_back(text);
            }
        }
        NX_EndPrinting();
        printed.chords = pagerecords::ChordSymbols(items);
        return printed;
    }
};

TEST_P(RepeatedVersePrintTest, EveryWordOfEveryLineIsPrinted) {
    const VerseSong& song = GetParam();
    std::map<std::string, int> wanted;
    for (const std::string& word : song.words) wanted[word] += 4 * song.bars - (song.bareFirstNote ? 1 : 0);
    for (int repeatBars : {1, 0}) {
        SCOPED_TRACE(repeatBars ? "repeat bars" : "no repeat bars");
        const PrintedSong printed = Print(song, repeatBars);
        std::map<std::string, int> words;
        for (const PrintedText& lyric : printed.lyrics) ++words[lyric.text];
        EXPECT_EQ(words, wanted);
        EXPECT_EQ(printed.passes, printed.measures) << "every measure printed or repeated";
        EXPECT_EQ(printed.shown < printed.measures, repeatBars == 1 && song.joined);
    }
}

TEST_P(RepeatedVersePrintTest, AJoinedPassStandsBetweenRepeatSignsWithItsCount) {
    const VerseSong& song = GetParam();
    const PrintedSong printed = Print(song, 1);
    EXPECT_EQ(printed.blocks, song.joined ? 1 : 0);
    EXPECT_TRUE(printed.blocksFollow) << "a repeat is played again right after itself";
    const int counts = static_cast<int>(
        std::count_if(printed.texts.begin(), printed.texts.end(), [](const PrintedText& t) { return t.text == "2x"; }));
    EXPECT_EQ(counts, printed.blocks);
    // Two dots at the end of each block, and two at its start unless it opens the song.
    EXPECT_GE(printed.dots, 2 * printed.blocks);
}

class RepeatedVerseRowsTest : public RepeatedVersePrintTest {};

// The second pass's words stand on a row of their own, each under the note it is sung on.
TEST_F(RepeatedVerseRowsTest, SecondRowSyllablesStandUnderTheirNotes) {
    for (int bars : {5, 8}) {
        SCOPED_TRACE(bars);
        const PrintedSong printed = Print(VerseSong{"", {"la", "lo"}, bars, 0, 0, -1, false, true}, 1);
        ASSERT_EQ(printed.blocks, 1);
        std::vector<int> first, second;
        int firstY = 0, secondY = 0;
        for (const PrintedText& lyric : printed.lyrics) {
            if (lyric.text == "la") first.push_back(lyric.x), firstY = lyric.y;
            if (lyric.text == "lo") second.push_back(lyric.x), secondY = lyric.y;
        }
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        EXPECT_EQ(first, second);
        EXPECT_GT(secondY, firstY);
    }
}

// Chord markers from the first beat, the same in both lines: the verse joins at its first bar,
// its chords print once with the first one, and each lyric row holds one line's words.
TEST_F(RepeatedVerseRowsTest, AVerseWithChordsFromItsFirstBeatJoinsAtItsStart) {
    const std::vector<std::string> chords = {"C", "F", "G7", "C", "Am", "Dm", "G", "C"};
    const VerseSong song{"", {"la", "lo"}, 8, 0, 0, -1, false, true, chords};
    const PrintedSong printed = Print(song, 1);
    EXPECT_EQ(printed.blocks, 1);
    EXPECT_EQ(printed.firstBlockStart, 0);
    EXPECT_EQ(printed.shown, 8);
    EXPECT_EQ(printed.chords, chords);
    std::map<int, std::set<std::string>> rows;
    for (const PrintedText& lyric : printed.lyrics) rows[lyric.y].insert(lyric.text);
    ASSERT_FALSE(rows.empty());
    for (const auto& [y, words] : rows) EXPECT_EQ(words.size(), 1u) << "row at " << y;
    std::vector<std::string> twice = chords;
    twice.insert(twice.end(), chords.begin(), chords.end());
    EXPECT_EQ(Print(song, 0).chords, twice) << "without repeat bars";
}

INSTANTIATE_TEST_SUITE_P(
    Songs, RepeatedVersePrintTest,
    ::testing::Values(VerseSong{"TwoLinesOfFourBars", {"la", "lo"}, 4, 0, 0, -1, false, false},
                      VerseSong{"TwoLinesOfFiveBars", {"la", "lo"}, 5, 0, 0, -1, false, true},
                      VerseSong{"TwoLinesOfEightBars", {"la", "lo"}, 8, 0, 0, -1, false, true},
                      VerseSong{"TwoEqualLinesOfEightBars", {"la", "la"}, 8, 0, 0, -1, false, true},
                      VerseSong{"TwoEqualLinesOfFiveBars", {"la", "la"}, 5, 0, 0, -1, false, true},
                      VerseSong{"ThreeLinesOfFourBars", {"la", "lo", "li"}, 4, 0, 0, -1, false, false},
                      VerseSong{"ThreeLinesOfFiveBars", {"la", "lo", "li"}, 5, 0, 0, -1, false, true},
                      VerseSong{"ThreeEqualLinesOfEightBars", {"la", "la", "la"}, 8, 0, 0, -1, false, true},
                      VerseSong{"ThreeLinesOfEightBars", {"la", "lo", "li"}, 8, 0, 0, -1, false, true},
                      VerseSong{"AfterAnIntro", {"la", "lo"}, 8, 2, 0, -1, false, true},
                      VerseSong{"LinesApart", {"la", "lo"}, 8, 0, 1, -1, false, false},
                      VerseSong{"SecondLineChangesABar", {"la", "lo"}, 8, 0, 0, 3, false, false},
                      VerseSong{"LinesStartWithoutAWord", {"la", "lo"}, 8, 0, 0, -1, true, true}),
    [](const ::testing::TestParamInfo<VerseSong>& info) { return std::string(info.param.name); });

}  // namespace
