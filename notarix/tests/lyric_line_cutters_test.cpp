/*
 * Feeds scripted lyric meta events and channel messages to the event, FONT and rap cutters and
 * checks the lines they store. A cutter is built on a LyricLineSet, Script::Run passes it the
 * events in order and then calls Finish, and TimeLyricLines fills in the times the tests read. The
 * FONT cutter also counts verses in an int32_t that the caller owns and reads back after the run.
 * Two tests work on LyricLineWriter directly, and one pins the byte layout of a line record.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "notarix.h"
#include "midi/lyric_line_cutters.h"
#include "midi/text_encoding.h"
#include "tests/support/printable.h"

namespace {

// Events of a cutter test; the texts stay alive as long as the script.
class Script {
public:
    // Stores a copy of the text and adds a MIDI lyric meta event (status 0xFF, type 0x05) that
    // points at that copy. Returning the script lets a test chain a whole song in one expression.
    Script& Lyric(int32_t ms, const std::string& text) {
        texts_.push_back(text);
        LyricSourceEvent e;
        e.status = 0xFF;
        e.metaType = 0x05;
        // The pointer has to come from the stored copy: the parameter is often a temporary made
        // from a literal and is gone when the call statement ends.
        e.data = reinterpret_cast<const unsigned char*>(texts_.back().data());
        e.length = static_cast<uint32_t>(texts_.back().size());
        e.ms = ms;
        events_.push_back(e);
        return *this;
    }
    // Adds a channel message. Setting message tells it apart from a meta event, and its data bytes
    // travel in the event itself, so no text is stored for it.
    Script& Message(int32_t ms, uint8_t status, uint8_t data1, uint8_t data2) {
        LyricSourceEvent e;
        e.message = true;
        e.status = status;
        e.data1 = data1;
        e.data2 = data2;
        e.ms = ms;
        events_.push_back(e);
        return *this;
    }
    // The velocity of 100 matters, because in MIDI a 0x90 message with velocity 0 counts as a
    // note-off.
    Script& NoteOn(int32_t ms) { return Message(ms, 0x90, 60, 100); }
    Script& NoteOff(int32_t ms) { return Message(ms, 0x80, 60, 0); }

    template <typename Cutter>
    void Run(Cutter& cutter) const {
        for (const LyricSourceEvent& e : events_) cutter.Feed(e);
        cutter.Finish();
    }

private:
    // A deque leaves its elements in place when push_back grows it. A vector would move them, and
    // the data pointers in events_ could then dangle, above all for short strings kept inside the
    // string object.
    std::deque<std::string> texts_;
    std::vector<LyricSourceEvent> events_;
};

std::string LineText(const LyricLineInfo& line) { return Utf16ToUtf8String(line.text); }

// Shows a null entry as "<null>", so that a bad set fails the comparison with a readable list
// instead of crashing the test.
std::vector<std::string> Texts(const LyricLineSet& set) {
    std::vector<std::string> out;
    for (const LyricLineInfo* line : set.lines) out.push_back(line ? LineText(*line) : "<null>");
    return out;
}

// Stops at the line's length, so the unused places of the time arrays are not part of a
// comparison.
std::vector<std::pair<int, int>> CharTimes(const LyricLineInfo& line) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < LyricLineLength(line); ++i) out.emplace_back(line.charStart[i], line.charEnd[i]);
    return out;
}

using Times = std::vector<std::pair<int, int>>;

TEST(LyricLineRecord, LayoutIsFixedAndZeroFilled) {
    LyricLineInfo line{};
    EXPECT_EQ(sizeof(line), 7700u);
    // The two bytes of U+D55C differ, so 0x5C at 5120 followed by 0xD5 shows both where text
    // begins and that the low byte comes first.
    line.text[0] = u'\xD55C';
    // Four different bytes again: 0x04 at 7696 and 0x01 at 7699 place this field in the last four
    // of the 7700 bytes.
    line.lastSyllableChars = 0x01020304;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&line);
    EXPECT_EQ(bytes[5120], 0x5C);
    EXPECT_EQ(bytes[5121], 0xD5);
    EXPECT_EQ(bytes[7696], 0x04);
    EXPECT_EQ(bytes[7699], 0x01);
    EXPECT_EQ(bytes[7688], 0);
}

TEST(EventLyricLines, ElevenCharactersALine) {
    Script script;
    for (int i = 0; i < 23; ++i) script.Lyric(500 * i, std::string(1, static_cast<char>('a' + i)));
    LyricLineSet set;
    EventLyricCutter cutter(set, 0);
    script.Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(set.lines.size(), 3u);
    EXPECT_EQ(LineText(*set.lines[0]), "abcdefghijk");
    EXPECT_EQ(LineText(*set.lines[1]), "lmnopqrstuv");
    EXPECT_EQ(LineText(*set.lines[2]), "w");
    // Letter 11 starts at 11 * 500 = 5500, which also ends the first line. The last letter starts
    // at 22 * 500 = 11000 and has nothing after it, so it gets 1000 ms and ends at 12000.
    const int starts[] = {0, 5500, 11000}, ends[] = {5500, 11000, 12000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.lines[i]->startTime, starts[i]);
        EXPECT_EQ(set.lines[i]->endTime, ends[i]);
    }
    EXPECT_EQ(set.lines[0]->charStart[1], 500);
    EXPECT_EQ(set.lines[0]->charEnd[1], 1000);
}

TEST(EventLyricLines, CharactersOfOneEventShareItsSecond) {
    Script script;
    // The blanks and the line break are dropped, which leaves two characters to share the 1000 ms:
    // 500 each.
    script.Lyric(1000, " l\r\na ");
    LyricLineSet set;
    EventLyricCutter cutter(set, 0);
    script.Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(set.lines.size(), 1u);
    EXPECT_EQ(LineText(*set.lines[0]), "la");
    EXPECT_EQ(CharTimes(*set.lines[0]), (Times{{1000, 1500}, {1500, 2000}}));
    EXPECT_EQ(set.lines[0]->startTime, 1000);
    EXPECT_EQ(set.lines[0]->endTime, 2000);
}

TEST(EventLyricLines, EmptySetHasNoArray) {
    LyricLineSet set;
    EventLyricCutter cutter(set, 0);
    // Neither a note-on nor a text of blanks and breaks makes a line, and TimeLyricLines has to
    // accept the empty set that results.
    Script().NoteOn(0).Lyric(10, " \r\n").Run(cutter);
    TimeLyricLines(set);
    EXPECT_TRUE(set.lines.empty());
}

TEST(LyricTiming, SpreadsRunsEvenlyAndKeepsBlanksOut) {
    LyricLineSet set;
    LyricLineWriter writer(set);
    const char16_t text[] = u"abc de";
    // Equal starts make a run: "abc" begins at 0, " de" at 100. Only the last character of each
    // run is given an end below; the others have theirs worked out.
    const int starts[] = {0, 0, 0, 100, 100, 100};
    for (int i = 0; i < 6; ++i) {
        writer.Append(text[i]);
        writer.SetStart(i, starts[i]);
    }
    writer.SetEnd(2, 100);
    writer.SetEnd(5, 200);
    writer.Store(0, 0, false);
    TimeLyricLines(set);
    // Three characters share 0 to 100, so the inner borders are 33.3 and 66.7, rounded to 33 and
    // 67. The blank keeps its start but gets no end and takes no share, so d and e split 100 to
    // 200 at 150.
    EXPECT_EQ(CharTimes(*set.lines[0]), (Times{{0, 33}, {33, 67}, {67, 100}, {100, 0}, {100, 150}, {150, 200}}));
}

TEST(FontLyricLines, VerseDigitIsDroppedAndCounted) {
    // The 7 must not survive: the cutter counts from -1, and the one verse mark brings it to 0.
    // The digit 2 itself is not used as the verse number.
    int32_t verse = 7;
    LyricLineSet set;
    FontLyricCutter cutter(set, verse);
    Script().Lyric(0, "#2la").Lyric(500, "sunshine").Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(set.lines.size(), 1u);
    EXPECT_EQ(LineText(*set.lines[0]), "lasunshine");
    EXPECT_EQ(set.lines[0]->verse, 0);
    EXPECT_EQ(verse, 0);
    EXPECT_EQ(set.lines[0]->lineType, 0);
}

TEST(FontLyricLines, BackslashNEndsTheLine) {
    int32_t verse = 0;
    LyricLineSet set;
    FontLyricCutter cutter(set, verse);
    Script().Lyric(0, "la").Lyric(1000, "lo\\n").Lyric(3000, "li").NoteOff(3500).Run(cutter);
    TimeLyricLines(set);
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"lalo", "li"}));
    EXPECT_EQ(set.lines[0]->lineType, 1);
    EXPECT_EQ(set.lines[0]->verse, -1);
    // Each text is divided evenly up to the next event: "la" has 1000 ms for two characters, "lo"
    // has 2000 ms because nothing ends it before the lyric at 3000.
    EXPECT_EQ(CharTimes(*set.lines[0]), (Times{{0, 500}, {500, 1000}, {1000, 2000}, {2000, 3000}}));
    EXPECT_EQ(set.lines[1]->lineType, 1);
    EXPECT_EQ(CharTimes(*set.lines[1]), (Times{{3000, 3250}, {3250, 3500}}));
}

TEST(FontLyricLines, NoteOffEndsALineOfTypeTwo) {
    int32_t verse = 0;
    LyricLineSet set;
    FontLyricCutter cutter(set, verse);
    // The '#' after "\n" makes the line type 2 instead of 1, and the line ends with the note-off
    // at 1800, not with the next lyric at 4000.
    Script().Lyric(0, "#1la").NoteOn(0).Lyric(1000, "lo\\n#").NoteOff(1800).Lyric(4000, "li").Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(Texts(set), (std::vector<std::string>{"lalo", "li"}));
    EXPECT_EQ(set.lines[0]->lineType, 2);
    EXPECT_EQ(set.lines[0]->endTime, 1800);
    EXPECT_EQ(set.lines[1]->lineType, 0);
}

// How the FONT cutter reads its control characters.
struct FontCase {
    const char* lyric;
    const char* lines;  // texts joined by '|'
    int verse;          // counter after the walk, from -1
};

using testsupport::Printable;

// googletest finds this overload by argument-dependent lookup. Without it a failing row would be
// shown as the raw bytes of the struct.
void PrintTo(const FontCase& c, std::ostream* os) { *os << '"' << Printable(c.lyric) << '"'; }

class FontControl : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontControl, Reading) {
    const FontCase& c = GetParam();
    int32_t verse = 0;
    LyricLineSet set;
    FontLyricCutter cutter(set, verse);
    Script().Lyric(0, c.lyric).Run(cutter);
    TimeLyricLines(set);
    std::string joined;
    for (const std::string& t : Texts(set)) joined += (joined.empty() ? "" : "|") + t;
    EXPECT_EQ(joined, c.lines) << c.lyric;
    // The counter restarts at -1 although verse was set to 0, so a text without a verse mark
    // leaves -1, while "#12la" goes from -1 to 0 to 1.
    EXPECT_EQ(verse, c.verse) << c.lyric;
}

// A doubled backslash in these literals is one backslash character followed by a letter; only the
// "\r\n" row holds real line breaks.
INSTANTIATE_TEST_SUITE_P(
    Table, FontControl,
    ::testing::Values(FontCase{"sunshine", "sunshine", -1},   // n and s are letters
                      FontCase{"#2la", "la", 0},              // "#" and 1 to 8: a verse
                      FontCase{"#9la", "9la", -1},            // 9 is a letter
                      FontCase{"#12la", "la", 1},             // two digits count twice
                      FontCase{"##la", "la", 0},              // "##" counts once
                      FontCase{"la\\nlo", "la|lo", -1},       // "\n" ends the line, "n" dropped
                      FontCase{"la\\slo", "la lo", -1},       // "\s" puts a blank
                      FontCase{"l a\r\n", "la", -1},          // blanks and breaks are not copied
                      FontCase{"&&la&", "la", -1},            // "&" is never copied
                      FontCase{"a\\xb", "axb", -1}));         // "\" before a letter is dropped

TEST(RapLyricLines, LongRestStartsALine) {
    // The rest between 400 and 1000 keeps the line. Those from 1500 to 6501 and from 7000 to 12001
    // last 5001 ms, just over the limit of 5000, and each starts a new line.
    LyricLineSet set;
    RapLyricCutter cutter(set, 0);
    Script()
        .Lyric(0, "la")
        .NoteOff(400)
        .Lyric(1000, "lo")
        .NoteOff(1500)
        .Lyric(6501, "li")
        .NoteOff(7000)
        .Lyric(12001, "lu")
        .NoteOff(12500)
        .Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(Texts(set), (std::vector<std::string>{"lalo", "li", "lu"}));
    EXPECT_EQ(CharTimes(*set.lines[0]), (Times{{0, 200}, {200, 400}, {1000, 1250}, {1250, 1500}}));
    EXPECT_EQ(set.lines[1]->endTime, 7000);
    EXPECT_EQ(set.lines[2]->endTime, 12500);
    EXPECT_EQ(set.lines[0]->lastSyllableChars, 3);
    EXPECT_EQ(std::u16string(set.lines[0]->syllables[0]), u"la");
    // A syllable is stored at the index of its first character: "la" covers 0 and 1, so "lo" is
    // found at 2 and place 1 stays empty.
    EXPECT_EQ(std::u16string(set.lines[0]->syllables[2]), u"lo");
    EXPECT_EQ(set.lines[0]->syllables[1][0], 0);
}

TEST(RapLyricLines, LineBreakWaitsForTheNoteOff) {
    LyricLineSet set;
    RapLyricCutter cutter(set, 0);
    // The break after "la" takes effect with the note-off at 500. The "\n" before "lo" then adds
    // no empty line, and the lone "\r" at 3500 leaves "lo" running until "li" starts at 4000.
    Script().Lyric(0, "la\r\n").NoteOff(500).Lyric(3000, "\nlo").Lyric(3500, "\r").Lyric(4000, "li").Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(Texts(set), (std::vector<std::string>{"la", "lo", "li"}));
    EXPECT_EQ(set.lines[0]->endTime, 500);
    EXPECT_EQ(set.lines[0]->lineType, 0);
    EXPECT_EQ(set.lines[1]->lineType, 0);
    EXPECT_EQ(set.lines[1]->endTime, 4000);
    EXPECT_EQ(set.lines[2]->lineType, 2);
}

TEST(RapLyricLines, RestOfExactlyFiveSecondsKeepsTheLine) {
    LyricLineSet set;
    RapLyricCutter cutter(set, 0);
    // 6000 - 1000 is exactly 5000, so together with the 5001 ms rests above this fixes the
    // comparison as strictly greater.
    Script().Lyric(0, "la").NoteOff(1000).Lyric(6000, "lo").Run(cutter);
    TimeLyricLines(set);
    EXPECT_EQ(Texts(set), std::vector<std::string>{"lalo"});
}

TEST(RapLyricLines, LongLineEndsAtItsNextBlank) {
    LyricLineSet set;
    RapLyricCutter cutter(set, 0);
    // The blank after 17 letters comes too early to cut. The next one comes after 19 + 18 = 37
    // characters, ends the line and becomes the first character of the following one.
    Script().Lyric(0, "abcdefghijklmnopq r").Lyric(100, "abcdefghijklmnopqr s\r\nt").Run(cutter);
    TimeLyricLines(set);
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"abcdefghijklmnopq rabcdefghijklmnopqr", " s", "t"}));
}

TEST(RapLyricLines, ControlCharactersAreSkippedWithTheirLead) {
    LyricLineSet set;
    RapLyricCutter cutter(set, 0);
    // Here "\x" disappears as a pair, whereas the FONT cutter drops only the backslash and keeps
    // the x. The closing '#' has no character after it to take along.
    Script().Lyric(0, "#1la&&\\xb#").Lyric(100, "longersyllabletext").Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(Texts(set), std::vector<std::string>{"lablongersyllabletext"});
    EXPECT_EQ(std::u16string(set.lines[0]->syllables[0]), u"lab");
    // "lab" fills 0 to 2, so this syllable sits at 3. Its place holds only the first 9 characters,
    // while the line keeps the whole text.
    EXPECT_EQ(std::u16string(set.lines[0]->syllables[3]), u"longersyl");
    EXPECT_EQ(set.lines[0]->lastSyllableChars, 4);
}

TEST(RapLyricLines, LinesStopAt255Characters) {
    Script script;
    for (int i = 0; i < 6; ++i) script.Lyric(i * 10, std::string(60, 'x'));
    LyricLineSet set;
    RapLyricCutter cutter(set, 0);
    script.Run(cutter);
    TimeLyricLines(set);
    ASSERT_EQ(set.lines.size(), 2u);
    EXPECT_EQ(LyricLineLength(*set.lines[0]), 255);
    // Four events give 240 characters and the fifth adds 15 to reach 255. Its other 45 and the
    // sixth event's 60 make 105, so the cut loses nothing.
    EXPECT_EQ(LyricLineLength(*set.lines[1]), 6 * 60 - 255);
}

}  // namespace

TEST(LyricLineWriterBounds, StopsKeepingLinesAtTheCap) {
    LyricLineSet set;
    LyricLineWriter writer(set);
    for (size_t i = 0; i < LyricLineWriter::kMaxLines + 10; ++i) {
        writer.Append(u'a');
        writer.Store(0, 0, false);
    }
    EXPECT_EQ(set.records.size(), LyricLineWriter::kMaxLines);
    // A line beyond the cap is dropped, but Store still has to empty the writer, or the next
    // Append would go on filling the old line.
    EXPECT_EQ(writer.Length(), 0);
}
