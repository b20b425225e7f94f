/*
 * Checks how a lyric text is cut into syllables and how positions and play times are mapped onto
 * them. The character classes decide where a syllable ends, the syllable list follows from them,
 * and the lookups by position, index and time agree with that list. Spans are half-open offsets
 * into the original text, so escape backslashes are still in them until RemoveHyphenEscapes is
 * applied.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillon/lyric_syllables.h"

namespace quillon {
namespace {

struct ClassCase {
    std::u16string text;
    size_t position;
    LyricCharClass expected;
};

// A backslash escapes only "-", "#" and "&": the space after one is still a separator, and a
// backslash itself is part of a syllable. A digit is a mark only behind "#", so the 2 of "a2" is
// ordinary text.
TEST(LyricCharClassTest, EscapedBeforeMarkBeforeSeparator) {
    const ClassCase cases[] = {
        {u"a\\-", 2, LyricCharClass::kEscaped},  {u"a\\#", 2, LyricCharClass::kEscaped},
        {u"a\\&", 2, LyricCharClass::kEscaped},  {u"a\\", 1, LyricCharClass::kSyllable},
        {u"\n", 0, LyricCharClass::kMark},       {u"\r", 0, LyricCharClass::kMark},
        {u"#", 0, LyricCharClass::kMark},        {u"&", 0, LyricCharClass::kMark},
        {u"#2", 1, LyricCharClass::kMark},       {u"a2", 1, LyricCharClass::kSyllable},
        {u" ", 0, LyricCharClass::kSeparator},   {u"-", 0, LyricCharClass::kSeparator},
        {u"\\ ", 1, LyricCharClass::kSeparator}, {u"\uAC00", 0, LyricCharClass::kSyllable},
    };
    for (const ClassCase& c : cases)
        EXPECT_EQ(ClassifyLyricChar(c.text, c.position), c.expected) << "position " << c.position;
}

// Cuts the spans out of the text so that a failure shows words instead of offsets.
std::vector<std::u16string> Words(const std::u16string& text) {
    std::vector<std::u16string> words;
    for (const SyllableSpan& s : ListSyllables(text)) words.push_back(text.substr(s.start, s.end - s.start));
    return words;
}

struct ListCase {
    std::u16string text;
    std::vector<std::u16string> syllables;
};

// A hyphen attached to the end of a syllable only separates, as in "hel-lo". One at the start of
// the text or after a space is a syllable of its own, even when letters follow it directly, as in
// "la -la".
TEST(SyllableListTest, SeparatorsMarksEscapesAndLoneHyphens) {
    const ListCase cases[] = {
        {u"la la", {u"la", u"la"}},
        {u"hel-lo", {u"hel", u"lo"}},
        {u"a\\-b", {u"a\\-b"}},
        {u"la - la", {u"la", u"-", u"la"}},
        {u"-la", {u"-", u"la"}},
        {u"la -la", {u"la", u"-", u"la"}},
        {u"la # li", {u"la", u"li"}},
        {u"#2la\nli&lo", {u"la", u"li", u"lo"}},
        {u"  ", {}},
        {u"", {}},
    };
    for (const ListCase& c : cases) EXPECT_EQ(Words(c.text), c.syllables);
}

// The space at 2 still belongs to "la", but the one at 4, behind the lone hyphen, leads on to
// "li". Positions at or past the end give the last syllable; trailing spaces beyond that give an
// empty span at the text's length.
TEST(SyllableBoundsTest, FromPositionsInsideAndBetweenSyllables) {
    const std::u16string text = u"la - li";
    struct Case {
        size_t n, start, end;
    } cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {3, 3, 4}, {4, 5, 7}, {6, 5, 7}, {7, 5, 7}, {99, 5, 7}};
    for (const Case& c : cases) {
        SyllableSpan span = SyllableBounds(text, c.n);
        EXPECT_EQ(span.start, c.start) << "n " << c.n;
        EXPECT_EQ(span.end, c.end) << "n " << c.n;
    }
    const SyllableSpan none = SyllableBounds(u"la  ", 3);
    EXPECT_EQ(none.start, 4u);
    EXPECT_EQ(none.end, 4u);
}

// The ends are 2, 5, 10 and 13. Position 2 is not before the first end, so it gives index 1, and
// 13 gives 4, the number of syllables.
TEST(SyllableIndexAtTest, FirstSyllableEndingBeyondThePosition) {
    const std::u16string text = u"la la # li li";
    const std::pair<size_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {6, 2}, {8, 2}, {12, 3}, {13, 4}};
    for (const auto& c : cases) EXPECT_EQ(SyllableIndexAt(text, c.first), c.second) << "n " << c.first;
}

// At 2999 two notes have started, so the second syllable, at offset 3, is returned. A start of -1
// means no syllable: before the first note, with too few syllables, for hyphens that open the
// text, or without notes. A hyphen after a word is returned.
TEST(SyllableForTimeTest, CountsTheNotesStartedByThatTime) {
    const NoteTimeInfo notes[] = {{1000, 1500, 60}, {2000, 2500, 62}, {3000, 3500, 64}};
    struct Case {
        std::u16string text;
        int time;
        int start;
        std::u16string syllable;
    } cases[] = {
        {u"la li lo", 999, -1, u""},    {u"la li lo", 1000, 0, u"la"}, {u"la li lo", 2999, 3, u"li"},
        {u"la li lo", 9000, 6, u"lo"},  {u"la li", 3000, -1, u""},     {u"- la li", 1000, -1, u""},
        {u"- - la", 2000, -1, u""},     {u"- la -", 3000, 5, u"-"},    {u"a\\-b c", 1000, 0, u"a\\-b"},
    };
    for (const Case& c : cases) {
        TimedSyllable s = SyllableForTime(c.time, notes, 3, c.text);
        EXPECT_EQ(s.start, c.start) << "time " << c.time;
        EXPECT_EQ(s.text, c.syllable) << "time " << c.time;
    }
    EXPECT_EQ(SyllableForTime(5000, nullptr, 3, u"la").start, -1);
}

// In "# la - li" the search back from the hyphen meets "la" before the hash, so the answer is
// false.
TEST(HyphenFollowsBlockEndTest, OnlyAHashBeforeThePreviousSyllable) {
    EXPECT_TRUE(HyphenFollowsBlockEnd(u"la # - li", 5));
    EXPECT_TRUE(HyphenFollowsBlockEnd(u"la #2 - li", 6));
    EXPECT_FALSE(HyphenFollowsBlockEnd(u"la - li", 3));
    EXPECT_FALSE(HyphenFollowsBlockEnd(u"# la - li", 5));
    EXPECT_FALSE(HyphenFollowsBlockEnd(u"- li", 0));
}

TEST(RemoveHyphenEscapesTest, OnlyEscapedHyphensLoseTheBackslash) {
    EXPECT_EQ(RemoveHyphenEscapes(u"a\\-b"), u"a-b");
    EXPECT_EQ(RemoveHyphenEscapes(u"a\\#b\\"), u"a\\#b\\");
    EXPECT_EQ(RemoveHyphenEscapes(u"\\-\\-"), u"--");
}

}  // namespace
}  // namespace quillon
