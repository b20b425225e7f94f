/*
 * Checks what CMidiStreamEx derives from a loaded song, depending on the load mode from 0 to 4:
 * named event lists, channel tables, lyric lines and a time offset. Each test builds a song with
 * SmfBuilder and passes it with a mode to Load, then queries the stream. Load's own answer tells
 * whether the mode was accepted; SerializeResult holds the outcome of reading the file. Line and
 * character times are in milliseconds.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "midi/midi_stream_ex.h"
#include "midi/text_encoding.h"
#include "tests/support/smf_builder.h"
#include "tests/support/printable.h"

namespace {

using testsupport::Bytes;
using testsupport::SmfBuilder;

// The songs here leave the builder's division alone, so this holds as long as its default is 96.
constexpr uint32_t kBeat = 96;  // 500 ms at 500000 us per quarter

// Answers -2 if the bytes cannot be opened, to keep that apart from the stream's own 0 and -1.
// File and archive are gone on return, so whatever the tests query afterwards must be held by the
// stream itself.
int Load(const Bytes& bytes, CMidiStreamEx& stream, int mode) {
    MidiFileStream file;
    if (!file.OpenMemory(bytes.data(), bytes.size())) return -2;
    MidiArchive archive(&file, 1);
    return stream.Load(&archive, mode);
}

// Turns one set of lines into UTF-8 for comparison. If the call left count untouched at -1, the
// loop would not run; a null entry shows up as text and does not crash the test.
std::vector<std::string> LineTexts(CMidiStreamEx& stream, int set) {
    int count = -1;
    LyricLineInfo** lines = stream.LyricLines(set, &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(lines[i] ? Utf16ToUtf8String(lines[i]->text) : "<null>");
    return out;
}

// Reduces a list to its track numbers, which is enough to check both membership and order. A
// missing list gives the same empty result as an empty one.
std::vector<int> ListTracks(const MidiEventPtrList* list) {
    std::vector<int> out;
    if (list)
        for (const CMidiEvent* e : *list) out.push_back(e->trackNumber);
    return out;
}

TEST(MidiStreamEx, ModeAboveFourReadsNothing) {
    SmfBuilder b;
    b.Track().Lyric(0, "la");
    CMidiStreamEx stream;
    EXPECT_EQ(Load(b.Build(), stream, 5), -1);
    EXPECT_FALSE(stream.SerializeResult().has_value());
    EXPECT_EQ(stream.Tracks().TrackCount(), 0);
    EXPECT_EQ(Load(b.Build(), stream, -1), -1);
    ASSERT_EQ(Load(b.Build(), stream, 0), 0);
    // Refusing the mode after a good load clears the serialize result but leaves the song from
    // that load in place.
    EXPECT_EQ(Load(b.Build(), stream, 5), -1);
    EXPECT_FALSE(stream.SerializeResult().has_value());
    EXPECT_EQ(stream.Tracks().TrackCount(), 1);
}

TEST(MidiStreamEx, ModeZeroOnlyReads) {
    SmfBuilder b;
    b.Track().Lyric(0, "la");
    CMidiStreamEx stream;
    EXPECT_EQ(Load(b.Build(), stream, 0), 0);
    EXPECT_EQ(stream.SerializeResult(), 0);
    EXPECT_EQ(stream.Tracks().TrackCount(), 1);
    EXPECT_EQ(stream.ListNames(), nullptr);
    int count = -1;
    EXPECT_EQ(stream.LyricLines(0, &count), nullptr);
    // The count is set to 0 even though no lines are returned, so it does not keep the caller's
    // -1.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stream.Channels("PIANO", &count), nullptr);
}

// Load answers 0 although the file has no header. Only SerializeResult shows the failure, so a
// caller that needs a readable song must look at it. LyricLines also takes a null count pointer.
TEST(MidiStreamEx, DamagedFileStillLoads) {
    SmfBuilder b;
    b.NoHeader().Track().Lyric(0, "la");
    CMidiStreamEx stream;
    EXPECT_EQ(Load(b.Build(), stream, 4), 0);
    EXPECT_EQ(stream.SerializeResult(), -1);
    EXPECT_EQ(stream.LyricLines(0, nullptr), nullptr);
}

// Each track probes one rule: track 2 has a program and a bank change, track 3 opens with a note
// of velocity 0 and moves to another channel, track 4 has no program, track 5 has no note, track 6
// sets its program on one channel and plays on another, and track 7 plays on channel 9, counted
// from 0.
Bytes PianoSong() {
    SmfBuilder b;
    b.Track().Tempo(0, 500000).Text(10, "credit");
    b.Track().Program(0, 0, 1).Control(0, 0, 0, 1).NoteOn(5, 0, 60, 90).NoteOff(20, 0, 60);
    b.Track().Program(0, 2, 1).NoteOn(0, 2, 64, 0).NoteOn(30, 3, 64, 90);
    b.Track().NoteOn(0, 4, 60, 90);
    b.Track().Control(0, 5, 7, 100);
    b.Track().Program(0, 6, 4).NoteOn(1, 7, 60, 90);
    b.Track().NoteOn(2, 9, 36, 90);
    return b.Build();
}

TEST(MidiStreamEx, ModeTwoListsAndChannels) {
    CMidiStreamEx stream;
    ASSERT_EQ(Load(PianoSong(), stream, 2), 0);
    ASSERT_NE(stream.ListNames(), nullptr);
    EXPECT_EQ(*stream.ListNames(), (std::vector<std::string>{"META", "FONT", "PIANO", "RHYTHM"}));
    int count = 0;
    const int32_t* piano = stream.Channels("PIANO", &count);
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<int>(piano, piano + 3), (std::vector<int>{0, 2, 4}));
    const int32_t* melody = stream.Channels("MELODY", &count);
    ASSERT_NE(melody, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(*melody, 7);
    // Lookups respect letter case, here and for the event lists below.
    EXPECT_EQ(stream.Channels("Piano", &count), nullptr);
    // The channel comes from a track's first note-on. Track 3 answers 2 although that note has
    // velocity 0, and track 6 answers 7, where its note is, not 6, where its program is. Tracks 1
    // and 5 have no note and no entry.
    EXPECT_EQ(stream.TrackChannels(), (std::map<int32_t, int32_t>{{2, 0}, {3, 2}, {4, 4}, {6, 7}, {7, 9}}));

    // Track 1 alone goes to META; tracks 2 to 5 leave their program and bank changes out of
    // the secondary lists; events sit in time order, equal times in track order.
    EXPECT_EQ(ListTracks(stream.PrimaryList("META")), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ListTracks(stream.PrimaryList("FONT")), (std::vector<int>{2, 2, 2, 2, 2}));
    // By tick: track 1's tempo at 0, track 2's note on at 5, track 1's text and end at 10, track
    // 2's note off and end at 25. Track 2's program and bank change are the two events missing
    // against the primary list.
    EXPECT_EQ(ListTracks(stream.SecondaryList("FONT")), (std::vector<int>{1, 2, 1, 1, 2, 2}));
    EXPECT_EQ(ListTracks(stream.PrimaryList("PIANO")).size(), 5u + 4 + 2 + 2 + 3);
    // The first 3 is track 1. Track 2 loses two events and track 3 one; track 5 keeps its
    // controller 7, which is not a bank change, and track 6 keeps its program.
    EXPECT_EQ(ListTracks(stream.SecondaryList("PIANO")).size(), 3u + 3 + 3 + 2 + 2 + 3);
    EXPECT_EQ(ListTracks(stream.PrimaryList("RHYTHM")), (std::vector<int>{6, 6, 6, 7, 7}));
    EXPECT_EQ(stream.PrimaryList("Meta"), nullptr);
    EXPECT_EQ(stream.PrimaryList(""), nullptr);
    EXPECT_EQ(stream.PrimaryList(nullptr), nullptr);

    // Mode 1 answers a melody channel that nothing sets; the piano table stays.
    CMidiStreamEx other;
    ASSERT_EQ(Load(PianoSong(), other, 1), 0);
    EXPECT_EQ(*other.ListNames(), (std::vector<std::string>{"META", "FONT", "RHYTHM"}));
    EXPECT_EQ(*other.Channels("MELODY", &count), 0);
    EXPECT_EQ(other.Channels("PIANO", &count)[1], 2);
    EXPECT_EQ(ListTracks(other.SecondaryList("FONT")).front(), 1);
}

// 23 single characters give lines of 11, 11 and 1, and the RAP1 track adds nothing in this mode. A
// line ends where the next character starts: 11 beats are 5500 ms. The last character has no
// successor and gets 1000 ms.
TEST(MidiStreamEx, ModeFourElevenCharactersALine) {
    SmfBuilder b;
    b.Track().Tempo(0, 500000);
    auto& lyrics = b.Track();
    for (int i = 0; i < 23; ++i) lyrics.Lyric(i == 0 ? 0 : kBeat, std::string(1, static_cast<char>('a' + i)));
    b.Track().Name("RAP1").Lyric(0, "skipped");
    CMidiStreamEx stream;
    ASSERT_EQ(Load(b.Build(), stream, 4), 0);
    EXPECT_EQ(LineTexts(stream, 0), (std::vector<std::string>{"abcdefghijk", "lmnopqrstuv", "w"}));
    int count = 0;
    LyricLineInfo** lines = stream.LyricLines(0, &count);
    EXPECT_EQ(lines[2]->startTime, 11000);
    EXPECT_EQ(lines[2]->endTime, 12000);
    EXPECT_EQ(lines[0]->endTime, 5500);
    EXPECT_EQ(stream.LyricLines(1, &count), nullptr);
}

// The last lyric event lasts 1000 ms as a whole, split evenly between its characters, 500 ms each.
TEST(MidiStreamEx, ModeFourTwoCharactersShareTheirSecond) {
    SmfBuilder b;
    b.Track().Tempo(0, 500000).Lyric(2 * kBeat, "la");
    CMidiStreamEx stream;
    ASSERT_EQ(Load(b.Build(), stream, 4), 0);
    int count = 0;
    LyricLineInfo* line = stream.LyricLines(0, &count)[0];
    ASSERT_EQ(count, 1);
    EXPECT_EQ(line->charStart[0], 1000);
    EXPECT_EQ(line->charEnd[0], 1500);
    EXPECT_EQ(line->charStart[1], 1500);
    EXPECT_EQ(line->charEnd[1], 2000);
}

// In the RAP1 track the last note off falls on beat 2 and "li" on beat 23, so the long pause
// between them is what can cut the line: none of the lyrics carries a break.
Bytes RapSong() {
    SmfBuilder b;
    b.Track().Tempo(0, 500000);
    b.Track()
        .Name("RAP1")
        .Lyric(0, "la")
        .NoteOn(0, 0, 60, 90)
        .NoteOff(kBeat, 0, 60)
        .Lyric(0, "lo")
        .NoteOff(kBeat, 0, 60)
        .Lyric(21 * kBeat, "li");
    b.Track().Name("Melody").Lyric(0, "no");
    b.Track().Name("rap2").Lyric(0, "second");
    b.Track().Name("RAP3").Lyric(0, "third");
    return b.Build();
}

TEST(MidiStreamEx, ModeThreeCutsRapTracks) {
    CMidiStreamEx stream;
    ASSERT_EQ(Load(RapSong(), stream, 3), 0);
    // "lalo" ends with the note off at 1000 ms, and "li" starts at 23 * 500 = 11500 ms. Sets
    // follow the rap tracks in order, with Melody left out.
    EXPECT_EQ(LineTexts(stream, 0), (std::vector<std::string>{"lalo", "li"}));
    EXPECT_EQ(LineTexts(stream, 1), std::vector<std::string>{"second"});
    int count = 0;
    LyricLineInfo** lines = stream.LyricLines(0, &count);
    EXPECT_EQ(lines[0]->endTime, 1000);
    EXPECT_EQ(lines[1]->startTime, 11500);
    // Syllables are indexed by the position of their first character, so "lo" sits at 2, after the
    // two characters of "la".
    EXPECT_EQ(std::u16string(lines[0]->syllables[2]), u"lo");
    EXPECT_EQ(lines[0]->lastSyllableChars, 3);

    // Loading again into the same stream must replace the lines, not append to them.
    ASSERT_EQ(Load(RapSong(), stream, 3), 0);
    EXPECT_EQ(LineTexts(stream, 0).size(), 2u);
    EXPECT_EQ(LineTexts(stream, 1).size(), 1u);
}

TEST(MidiStreamEx, ModeOneFontLinesAndTimeOffset) {
    SmfBuilder b;
    b.Track().Tempo(0, 500000).Tempo(7 * kBeat, 400000);
    b.Track()
        .Lyric(6 * kBeat, "#2sun")
        .NoteOn(0, 0, 60, 90)
        .Lyric(kBeat / 2, "shine\\n")
        .NoteOff(kBeat / 2, 0, 60)
        .Lyric(kBeat, "go");
    CMidiStreamEx stream;
    ASSERT_EQ(Load(b.Build(), stream, 1), 0);
    EXPECT_EQ(LineTexts(stream, 0), (std::vector<std::string>{"sunshine", "go"}));
    int count = 0;
    LyricLineInfo** lines = stream.LyricLines(0, &count);
    EXPECT_EQ(lines[0]->verse, 0);
    EXPECT_EQ(lines[0]->startTime, 3000);
    // "go" is on beat 8: seven beats of 500 ms, then one of 400 ms after the tempo change, make
    // 3900.
    EXPECT_EQ(lines[1]->startTime, 3900);
    // The first lyric at 3000 ms minus four beats at the opening tempo, 2000 ms.
    EXPECT_EQ(stream.TimeOffset(), 1000);
}

TEST(MidiStreamEx, TimeOffsetFallsBackToTheDefaultTempo) {
    SmfBuilder b;
    b.Track().Text(0, "no tempo");
    b.Track().Lyric(480, "la");
    CMidiStreamEx stream;
    ASSERT_EQ(Load(b.Build(), stream, 2), 0);
    // 480 ticks at 500000 us per quarter are 2500 ms; four beats at 120 per minute 2000 ms.
    EXPECT_EQ(stream.TimeOffset(), 500);
}


// Lyric events on the cutter's track, one beat (500 ms) apart, and the lines they give.
struct CutterCase {
    int mode;
    std::vector<std::string> lyrics;
    std::vector<std::string> lines;
};

using testsupport::Printable;

// GoogleTest finds this by name and uses it to describe a failing case. Printable is needed
// because some lyrics hold line breaks or bytes that are not UTF-8.
void PrintTo(const CutterCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
    for (const std::string& lyric : c.lyrics) *os << " \"" << Printable(lyric) << '"';
}

class LyricCutters : public ::testing::TestWithParam<CutterCase> {};

TEST_P(LyricCutters, LinesOfTheLoadMode) {
    const CutterCase& c = GetParam();
    SmfBuilder b;
    b.Track().Tempo(0, 500000);
    // Mode 3 takes its lines from rap tracks, while mode 4 passes over them, so the name has to
    // follow the mode.
    auto& lyrics = b.Track().Name(c.mode == 3 ? "RAP1" : "Voice");
    for (size_t i = 0; i < c.lyrics.size(); ++i) lyrics.Lyric(i == 0 ? 0 : kBeat, c.lyrics[i]);
    CMidiStreamEx stream;
    ASSERT_EQ(Load(b.Build(), stream, c.mode), 0);
    EXPECT_EQ(LineTexts(stream, 0), c.lines);
}

// In modes 1 and 2 the two characters \n end a line and \s is a space; && vanishes, and # takes a
// following 1 with it but leaves a 9. In mode 3 a real CR LF cuts, while a written \n is just
// dropped. Mode 4 drops spaces and line breaks before it counts to eleven. In the last case four
// bytes become two characters of three UTF-8 bytes each.
INSTANTIATE_TEST_SUITE_P(
    Table, LyricCutters,
    ::testing::Values(
        CutterCase{1, {"#1sun", "shine\\n", "go"}, {"sunshine", "go"}},
        CutterCase{2, {"la\\s", "lo", "\\n", "li"}, {"la lo", "li"}},
        CutterCase{1, {"a&&b", "#9c"}, {"ab9c"}},
        CutterCase{3, {"la", "lo\r\n", "li"}, {"lalo", "li"}},
        CutterCase{3, {"#1la ", "&&lo", "\\nli"}, {"la loli"}},
        CutterCase{3, {"abcdefghijklmnopqr", " st"}, {"abcdefghijklmnopqr", " st"}},
        CutterCase{4, {"ab cd", "\r\n", "efghijk", "l"}, {"abcdefghijk", "l"}},
        CutterCase{4, {"\xC7\xD1\xB1\xDB"}, {"\xED\x95\x9C\xEA\xB8\x80"}}));

}  // namespace
