#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "midi/midi_stream_ex.h"
#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

class EngineChordLinesTest : public StartedEngineTest {
protected:
    // 4/4 at 120 bpm, division 96: a measure is 2000 ms. Lyric syllables one per quarter.
    int Load(const std::vector<std::pair<int, const char*>>& chords, int syllables) {
        SmfBuilder b;
        b.Division(96);
        auto& conductor = b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
        int last = 0;
        for (const auto& [tick, name] : chords) {
            conductor.Marker(static_cast<uint32_t>(tick - last), name);
            last = tick;
        }
        auto& melody = b.Track().Name("Melody");
        for (int i = 0; i < syllables; ++i) {
            melody.Lyric(0, std::string(1, static_cast<char>('a' + i % 26)));
            melody.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
        }
        return NX_SetMidiFile(U16(b.WriteTempFile("chords")).c_str(), 4, false, -1);
    }
    static std::u16string Text(int index, int mode) {
        static LyricLineInfo line;
        if (NX_GetLyricLine(index, &line, mode) != 0) return u"<none>";
        return line.text;
    }
    struct ChordLine {
        std::u16string text;
        int start, end;
    };
    // The chord lines (mode 2) begin with these.
    static void ExpectChordLines(const std::vector<ChordLine>& expected) {
        for (size_t i = 0; i < expected.size(); ++i) {
            static LyricLineInfo line;
            ASSERT_EQ(NX_GetLyricLine(static_cast<int>(i), &line, 2), 0);
            EXPECT_EQ(std::u16string(line.text), expected[i].text) << i;
            EXPECT_EQ(line.startTime, expected[i].start) << i;
            EXPECT_EQ(line.endTime, expected[i].end) << i;
        }
    }
};

TEST_F(EngineChordLinesTest, OneChordLinePerLyricLine) {
    // Lyric lines of eleven syllables: 0..5500, 5500..11000, 11000..15500 ms.
    ASSERT_EQ(Load({{0, "C"}, {192, "Am"}, {384, "F"}, {1152, "G7"}, {4000, "C"}}, 30), 1);
    ASSERT_EQ(NX_GetLyricCount(0), 3);
    EXPECT_EQ(NX_GetLyricCount(2), 3);
    const std::vector<ChordLine> expected = {
        {u"CAmF", 0, 2000},  // chords inside the first span; G7 at 6000 ms closes it
        {u"G7", 6000, 6000}, // the closing chord opens the next span
        {u"", 0, 0},         // no chord inside: an empty line keeps the lines aligned
    };
    ASSERT_NO_FATAL_FAILURE(ExpectChordLines(expected));
    int count = 0;
    LyricLineInfo** lines = NX_GetLyricInfos(&count, 2);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Text(3, 2), u"<none>");
}

TEST_F(EngineChordLinesTest, SpansStartAtTheMeasureAndReachAtMostThreeMeasuresOn) {
    // Chords at 1000, 2000, 9000, 11000, 12000, 14000 and 15500 ms.
    ASSERT_EQ(Load({{192, "C"}, {384, "D"}, {1728, "E"}, {2112, "F"}, {2304, "G"}, {2688, "A"}, {2976, "Bm"}}, 32), 1);
    CNotarix& e = *notarix::Engine();
    int count = 0;
    LyricLineInfo** lines = e.Stream()->LyricLines(0, &count);
    ASSERT_EQ(count, 3);
    const int32_t times[3][2] = {{2500, 3500}, {12500, 14000}, {14500, 15500}};
    for (int i = 0; i < 3; ++i) {
        lines[i]->startTime = times[i][0];
        lines[i]->endTime = times[i][1];
    }
    e.BuildChordLines(e.Stream());
    ASSERT_EQ(NX_GetLyricCount(2), 3);
    ExpectChordLines({
        {u"DE", 2000, 9000},     // from measure 1's start to the end of measure 1 + 3; F closes it
        {u"G", 12000, 12000},    // F lies before the next span, which starts at measure 6's start
        {u"A", 14000, 14000},    // the closing A opens the last span
    });
}

TEST_F(EngineChordLinesTest, WithoutChordsThereAreNoChordLines) {
    ASSERT_EQ(Load({}, 12), 1);
    EXPECT_GT(NX_GetLyricCount(0), 0);
    EXPECT_EQ(NX_GetLyricCount(2), 0);
}

TEST_F(EngineChordLinesTest, MeasureTimeQueriesOfTheEditor) {
    ASSERT_EQ(Load({{0, "C"}}, 8), 1);
    const CKMidiEditor& editor = *notarix::Engine()->Staff();
    const struct {
        int32_t ms;
        int measure;
    } cases[] = {{0, 0}, {1999, 0}, {2000, 1}, {-5, -1}, {10000000, -1}};
    for (const auto& c : cases) EXPECT_EQ(editor.MeasureAtTime(c.ms), c.measure) << c.ms;
    EXPECT_EQ(editor.MeasureStartTime(1), 2000);
    EXPECT_EQ(editor.MeasureEndTime(1), 4000);
    EXPECT_EQ(editor.MeasureStartTime(-1), -1);
    EXPECT_EQ(editor.MeasureEndTime(100000), -1);
}

TEST(ChordTextTest, LongTextStopsBeforeASplitSurrogatePair) {
    static LyricLineInfo line;
    std::u16string text(254, u'x');
    text += u"😀";
    EXPECT_EQ(notarix::AppendChordText(&line, 0, text, 7), 254);
    EXPECT_EQ(notarix::AppendChordText(&line, 0, u"ab", 7), 2);
    EXPECT_EQ(line.charStart[1], 7);
}

}  // namespace
