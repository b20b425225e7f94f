/*
 * Feeds lyric events and hand-made syllables to CKMngLyric and checks the syllables, their texts
 * on each layer and their flag bits. The text of an event is cleaned of control sequences, added
 * as a syllable and counted toward a line of 18 UTF-8 bytes. Long syllables can be split into a
 * chain of pieces, and layer 3 is derived from layer 1 by romanization. In the expected flags 0x10
 * marks the first syllable of a line and 0x20 the last, so 0x30 is a syllable alone on its line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "midi/mng_lyric.h"
#include "tests/support/printable.h"

namespace {

constexpr int kGroup = 1;
constexpr uint32_t kImported = 0x02;

void AddEvent(CKMngLyric& lyrics, int tick, const std::string& text, uint32_t flags = kImported,
              int loadFlags = 1) {
    lyrics.AddLyricEvent(tick, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()),
                         kGroup, flags, loadFlags);
}

// A missing text comes back as a visible marker, because building a std::string from a null
// pointer is undefined.
std::string Text(const CKMngLyric& lyrics, int index, int layer = 1, int group = kGroup) {
    const char* text = lyrics.GetText(lyrics.GetSyllable(group, index), group, layer);
    return text ? text : "<null>";
}

// -1 stands for no text on the layer and equals none of the expected flag values.
int Flags(const CKMngLyric& lyrics, int index, int layer = 1) {
    const LyricText* text = lyrics.FindText(lyrics.GetSyllable(kGroup, index), kGroup, layer);
    return text ? text->flags : -1;
}

// An unknown group and an empty one both give 0, so this does not tell whether the group was
// created.
size_t Count(const CKMngLyric& lyrics, int group = kGroup) {
    const LyricGroup* found = lyrics.FindGroup(group);
    return found ? found->syllables.size() : 0;
}

TEST(MngLyric, EighteenBytesFillALine) {
    CKMngLyric lyrics;
    AddEvent(lyrics, 0, "abcdef");
    AddEvent(lyrics, 10, "ghijkl");
    AddEvent(lyrics, 20, "mnopqr");
    EXPECT_EQ(lyrics.lineLength, 18);
    // 6 + 6 + 6 = 18 has filled the line, but the count stays at 18 until this syllable arrives.
    // It opens a new line, and the count starts again with its 3 bytes.
    AddEvent(lyrics, 30, "stu");
    ASSERT_EQ(Count(lyrics), 4u);
    EXPECT_EQ(Flags(lyrics, 0), 0x11);
    EXPECT_EQ(Flags(lyrics, 1), 0x02);
    EXPECT_EQ(Flags(lyrics, 2), 0x22);
    // 0x02 stays set next to the line start because the line broke for its length, inside a word.
    // After a line feed the next syllable gets 0x11 instead.
    EXPECT_EQ(Flags(lyrics, 3), 0x13);
    EXPECT_EQ(lyrics.lineLength, 3);
}

TEST(MngLyric, LineLimitCountsUtf8Bytes) {
    CKMngLyric lyrics;
    // Three Hangul syllables are 9 bytes of UTF-8: two of them fill a line.
    lyrics.Add(0, kGroup, "\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C", 0x11, 1);
    lyrics.Add(10, kGroup, "\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C", 0x02, 1);
    // If characters were counted, this would be only the seventh and would stay on the line; 9 + 9
    // bytes have already filled it.
    lyrics.Add(20, kGroup, "a", 0x02, 1);
    EXPECT_EQ(Flags(lyrics, 1), 0x22);
    EXPECT_EQ(Flags(lyrics, 2), 0x13);
}

TEST(MngLyric, LoneLineFeedEndsTheLine) {
    CKMngLyric lyrics;
    AddEvent(lyrics, 0, "la");
    AddEvent(lyrics, 10, "lo");
    // The line feed makes no syllable of its own. It adds 0x20 to the one before, turning 0x02
    // into 0x22, and clears the count.
    AddEvent(lyrics, 20, "\n");
    ASSERT_EQ(Count(lyrics), 2u);
    EXPECT_EQ(Flags(lyrics, 1), 0x22);
    EXPECT_EQ(lyrics.lineLength, 0);
    AddEvent(lyrics, 30, "li");
    EXPECT_EQ(Flags(lyrics, 2), 0x11);
}

TEST(MngLyric, LineFeedBeforeAnySyllableAddsNothing) {
    CKMngLyric lyrics;
    AddEvent(lyrics, 0, "\r\n");
    EXPECT_EQ(Count(lyrics), 0u);
}

TEST(MngLyric, EdgeBlankMarksTheNextWordStart) {
    CKMngLyric lyrics;
    AddEvent(lyrics, 0, "la ");
    // The blank was cut from the text before and kept there as bit 0x04, so this syllable gets
    // 0x01, a word start, in place of 0x02.
    AddEvent(lyrics, 10, "lo");
    AddEvent(lyrics, 20, "li");
    EXPECT_EQ(Text(lyrics, 0), "la");
    EXPECT_EQ(Flags(lyrics, 0), 0x15);
    EXPECT_EQ(Flags(lyrics, 1), 0x01);
    EXPECT_EQ(Flags(lyrics, 2), 0x02);
    // The blank counts as one byte of the line.
    EXPECT_EQ(lyrics.lineLength, 7);
}

TEST(MngLyric, SecondSyllableAtTheSameTickIsDropped) {
    CKMngLyric lyrics;
    AddEvent(lyrics, 5, "la");
    // Only the event path drops equal ticks; NewSyllable accepts them, as the insertion order test
    // shows with its two syllables at 300.
    AddEvent(lyrics, 5, "lo");
    ASSERT_EQ(Count(lyrics), 1u);
    EXPECT_EQ(Text(lyrics, 0), "la");
}

TEST(MngLyric, MarkAtALineStartKeepsTheFileLineStart) {
    CKMngLyric lyrics;
    // At a line start 0x48 turns into 0x51: 0x40 stays, 0x08 goes, and 0x10 and 0x01 are added.
    // The second event is not at a line start and keeps its 0x08.
    AddEvent(lyrics, 0, ":", 0x48);
    AddEvent(lyrics, 10, ".", 0x08);
    EXPECT_EQ(Flags(lyrics, 0), 0x51);
    EXPECT_EQ(Flags(lyrics, 1), 0x08);
}

TEST(MngLyric, ModifyGuardIgnoresTheText) {
    CKMngLyric lyrics;
    AddEvent(lyrics, 0, "ob modify : x");
    EXPECT_EQ(Count(lyrics), 0u);
}

// How the cleaning reads the control sequences of a lyric event.
struct CleaningCase {
    const char* raw;
    const char* cleaned;
    int bits;  // of 0x04 (blank at an end) and 0x40 (line start given by the file)
    int loadFlags;
};

using testsupport::Printable;

// GoogleTest finds this overload through the argument's type, so it has to stay in the namespace
// of CleaningCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const CleaningCase& c, std::ostream* os) { *os << '"' << Printable(c.raw) << '"'; }

class LyricCleaning : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(LyricCleaning, DropsControlSequences) {
    const CleaningCase& c = GetParam();
    CKMngLyric lyrics;
    AddEvent(lyrics, 0, c.raw, kImported, c.loadFlags);
    ASSERT_EQ(Count(lyrics), 1u) << c.raw;
    EXPECT_EQ(Text(lyrics, 0), c.cleaned) << c.raw;
    // The mask leaves out 0x10 and 0x01, which the syllable has here only for being the first of a
    // line.
    EXPECT_EQ(Flags(lyrics, 0) & 0x44, c.bits) << c.raw;
}

// The three-character sequence has to be tried before the two-character one: taking only the
// backslash and n out of the first text would leave "#lo", since "#" before an l stays.
INSTANTIATE_TEST_SUITE_P(
    Table, LyricCleaning,
    ::testing::Values(
        CleaningCase{"la\\n#lo", "lalo", 0, 1},        // backslash, n and "#" go together
        CleaningCase{"la\\n#", "la", 0, 1},            // also as the last three characters
        CleaningCase{"la\\nlo", "lalo", 0, 1},         // "\n"
        CleaningCase{"la\\n", "la", 0, 1},             // "\n" at the end
        CleaningCase{"\\sla", "la", 0, 1},             // "\s"
        CleaningCase{"#Dla", "la", 0, 1},              // "#D"
        CleaningCase{"#dla", "#dla", 0, 1},            // only an upper-case D
        CleaningCase{"la##lo", "lalo", 0, 1},          // "##" drops without a line start
        CleaningCase{"&&la", "la", 0x40, 1},           // "&&" gives a line start
        CleaningCase{"la&&lo", "lalo", 0x40, 1},       // anywhere in the text
        CleaningCase{"#1la", "la", 0x40, 1},           // "#" and a digit 1 to 9
        CleaningCase{"#9la", "la", 0x40, 1},           //
        CleaningCase{"#0la", "#0la", 0, 1},            // 0 is no verse digit
        CleaningCase{"#xla", "#xla", 0, 1},            // "#" before anything else stays
        CleaningCase{"\\xla", "\\xla", 0, 1},          // so does a backslash
        CleaningCase{"&la", "&la", 0, 1},              // a lone "&" stays
        CleaningCase{"la#", "la#", 0, 1},              // the last character always stays
        CleaningCase{"la\\", "la\\", 0, 1},            //
        CleaningCase{"#2\\sla", "la", 0x40, 1},        // sequences follow each other
        CleaningCase{"l\r\na", "la", 0, 1},            // line breaks go anywhere
        CleaningCase{" la", "la", 0x04, 1},            // a blank at either end
        CleaningCase{"la lo", "la lo", 0, 1},          // an inner blank stays
        CleaningCase{" #3la ", "la", 0x44, 1},         //
        CleaningCase{"l\ra", "l\ra", 0, 8},            // load flags 8 keep breaks
        CleaningCase{" &&la", " la", 0x40, 8}));       // and edge blanks

TEST(MngLyric, CleaningBufferHoldsWholeCharacters) {
    CKMngLyric lyrics;
    std::string text(1200, 'a');
    AddEvent(lyrics, 0, text, kImported, 8);
    // The 1200 letters are cut to 1023, which together with the terminator makes 1024 bytes.
    EXPECT_EQ(std::strlen(lyrics.GetText(lyrics.GetSyllable(kGroup, 0), kGroup, 1)), 1023u);
}

TEST(MngLyric, SyllablesGoAfterTheLastEndTickNotAbove) {
    CKMngLyric lyrics;
    for (int tick : {100, 300, 200, 50, 300}) lyrics.NewSyllable(tick, kGroup);
    std::vector<int> ticks;
    for (const auto& s : lyrics.FindGroup(kGroup)->syllables) ticks.push_back(s->tick);
    // Both syllables at 300 are kept, and five insertions enter the group only once in groupIds.
    EXPECT_EQ(ticks, (std::vector<int>{50, 100, 200, 300, 300}));
    EXPECT_EQ(lyrics.groupIds, std::vector<int>{kGroup});
}

TEST(MngLyric, LookupsOutsideAnswerNull) {
    CKMngLyric lyrics;
    EXPECT_EQ(lyrics.GetSyllable(kGroup, 0), nullptr);
    lyrics.NewSyllable(0, kGroup);
    EXPECT_EQ(lyrics.GetSyllable(kGroup, 1), nullptr);
    EXPECT_EQ(lyrics.GetSyllable(kGroup, -1), nullptr);
    EXPECT_EQ(lyrics.GetSyllable(2, 0), nullptr);
    // A syllable without text has no flags, so the answer is 0, and an index outside the group is
    // split into 0 pieces.
    EXPECT_EQ(lyrics.GetLastFlags(kGroup), 0);
    EXPECT_EQ(lyrics.SplitSyllable(kGroup, 3), 0);
}

TEST(MngLyric, SplitCutsEveryLayerAlongThePieces) {
    CKMngLyric lyrics;
    LyricSyllable* syllable = lyrics.NewSyllable(1000, kGroup);
    syllable->lengthTicks = 400;
    syllable->noteRef = 0x1FF;
    const std::string forty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    const std::string twenty = "01234567890123456789";
    lyrics.SetText(syllable, forty.c_str(), kGroup, 1, 0x11, 1);
    lyrics.SetText(syllable, twenty.c_str(), kGroup, 3, 0x11, 1);
    EXPECT_EQ(lyrics.FitsLineLength(syllable, kGroup), 0);

    // 40 bytes need three lines of 18 + 18 + 4. The other layer and the time are shared out in the
    // same ratio: 20 * 18 / 40 = 9 bytes of layer 3 and 400 * 18 / 40 = 180 ticks for a full
    // piece, with 2 bytes and 40 ticks left for the last.
    ASSERT_EQ(lyrics.SplitSyllable(kGroup, 0), 3);
    ASSERT_EQ(Count(lyrics), 3u);
    const std::vector<std::string> layer1{"abcdefghijklmnopqr", "stuvwxyzABCDEFGHIJ", "KLMN"};
    const std::vector<std::string> layer3{"012345678", "901234567", "89"};
    const std::vector<int> ticks{1000, 1180, 1360}, lengths{180, 180, 40};
    for (int i = 0; i < 3; ++i) {
        const LyricSyllable* piece = lyrics.GetSyllable(kGroup, i);
        EXPECT_EQ(Text(lyrics, i, 1), layer1[i]);
        EXPECT_EQ(Text(lyrics, i, 3), layer3[i]);
        EXPECT_EQ(Flags(lyrics, i, 1), 0x30);
        EXPECT_EQ(piece->tick, ticks[i]);
        EXPECT_EQ(piece->lengthTicks, lengths[i]);
        // The pieces are linked in order and the last one ends the chain. The original syllable
        // stays as the first piece, which is why the whole text can be gathered from it further
        // down.
        EXPECT_EQ(piece->nextPiece, i < 2 ? lyrics.GetSyllable(kGroup, i + 1) : nullptr);
        EXPECT_EQ(lyrics.FitsLineLength(piece, kGroup), 1);
    }
    EXPECT_EQ(lyrics.GetSyllable(kGroup, 2)->noteRef, -1);
    char joined[CKMngLyric::kTextBuffer];
    lyrics.GetChainText(syllable, kGroup, 1, joined);
    EXPECT_EQ(std::string(joined), forty);
}

TEST(MngLyric, SplitCutsAtCharacterBoundaries) {
    CKMngLyric lyrics;
    LyricSyllable* syllable = lyrics.NewSyllable(0, kGroup);
    std::string text = "a";
    for (int i = 0; i < 13; ++i) text += "\xED\x95\x9C";
    lyrics.SetText(syllable, text.c_str(), kGroup, 1, 0x11, 1);
    ASSERT_EQ(lyrics.SplitSyllable(kGroup, 0), 3);
    // The text has 1 + 13 * 3 = 40 bytes. A cut at 18 would fall inside the sixth Hangul syllable,
    // so the first piece stops at 1 + 5 * 3 = 16; then six fit exactly and two remain.
    EXPECT_EQ(Text(lyrics, 0).size(), 16u);
    EXPECT_EQ(Text(lyrics, 1).size(), 18u);
    EXPECT_EQ(Text(lyrics, 2).size(), 6u);
    EXPECT_EQ(Text(lyrics, 0) + Text(lyrics, 1) + Text(lyrics, 2), text);
}

TEST(MngLyric, ShortSyllableIsNotSplit) {
    CKMngLyric lyrics;
    LyricSyllable* syllable = lyrics.NewSyllable(0, kGroup);
    syllable->lengthTicks = 120;
    lyrics.SetText(syllable, "exactly18bytes....", kGroup, 1, 0x11, 1);
    // 18 bytes still fit, so there is one piece and nothing is rewritten: the flags stay 0x11 and
    // do not become the 0x30 of a split piece.
    EXPECT_EQ(lyrics.SplitSyllable(kGroup, 0), 1);
    EXPECT_EQ(Count(lyrics), 1u);
    EXPECT_EQ(syllable->lengthTicks, 120);
    EXPECT_EQ(Flags(lyrics, 0), 0x11);
}

TEST(MngLyric, TextsBelongToTheSyllablesOfTheirOwnObject) {
    CKMngLyric lyrics;
    CKMngLyric other;
    LyricSyllable* own = lyrics.NewSyllable(0, kGroup);
    LyricSyllable* foreign = other.NewSyllable(0, kGroup);
    LyricSyllable loose;
    EXPECT_TRUE(lyrics.SetText(own, "la", kGroup, 1, 0x11, 1));
    // The foreign syllable has the same tick and group as the own one, so the object itself has to
    // decide and not its position.
    for (LyricSyllable* s : {foreign, &loose}) {
        EXPECT_FALSE(lyrics.SetText(s, "li", kGroup, 1, 0x11, 1));
        EXPECT_EQ(lyrics.FindText(s, kGroup, 1), nullptr);
    }
    EXPECT_EQ(Text(lyrics, 0), "la");
    EXPECT_EQ(other.FindText(foreign, kGroup, 1), nullptr);
}

TEST(MngLyric, ChainTextKeepsWholeCharacters) {
    CKMngLyric lyrics;
    LyricSyllable* first = lyrics.NewSyllable(0, kGroup);
    LyricSyllable* second = lyrics.NewSyllable(10, kGroup);
    first->nextPiece = second;
    std::string half;
    for (int i = 0; i < 300; ++i) half += "\xC3\xA9";
    lyrics.SetText(first, half.c_str(), kGroup, 1, 0x30, 1);
    lyrics.SetText(second, half.c_str(), kGroup, 1, 0x30, 1);
    char joined[CKMngLyric::kTextBuffer];
    lyrics.GetChainText(first, kGroup, 1, joined);
    // Two halves of 600 bytes make 1200. Stopping at 1023 would cut a two-byte character in half,
    // so the copy ends at 1022, after 511 characters.
    EXPECT_EQ(std::strlen(joined), 1022u);
}

TEST(MngLyric, RomanizationMakesLayerThree) {
    CKMngLyric lyrics;
    AddEvent(lyrics, 0, "\xC7\xD1");  // EUC-KR
    AddEvent(lyrics, 10, "la");
    ASSERT_EQ(Count(lyrics), 2u);
    // The two EUC-KR bytes were converted on the way in, and the text is stored as three bytes of
    // UTF-8.
    EXPECT_EQ(Text(lyrics, 0), "\xED\x95\x9C");
    lyrics.BuildRomanization();
    EXPECT_EQ(Text(lyrics, 0, 3), "Han");
    EXPECT_EQ(Text(lyrics, 1, 3), "la");
    EXPECT_EQ(Flags(lyrics, 0, 3), Flags(lyrics, 0, 1));
    EXPECT_EQ(lyrics.layerIds, (std::vector<int>{1, 3}));
    // A second run empties layer 3 first.
    lyrics.SetText(lyrics.GetSyllable(kGroup, 1), nullptr, kGroup, 1, 0x02, 1);
    lyrics.BuildRomanization();
    EXPECT_EQ(lyrics.FindText(lyrics.GetSyllable(kGroup, 1), kGroup, 3), nullptr);
}

}  // namespace
