// Reading a host lyric text: character classes, syllables and the syllable of a note time.
#ifndef QUILLON_LYRIC_SYLLABLES_H
#define QUILLON_LYRIC_SYLLABLES_H

#include <string>
#include <vector>

#include "notarix.h"

namespace quillon {

enum class LyricCharClass { kEscaped, kMark, kSeparator, kSyllable };

// Class of the character at position k, tested in the order escaped, mark, separator.
LyricCharClass ClassifyLyricChar(const std::u16string& text, size_t k);

struct SyllableSpan {
    size_t start = 0;
    size_t end = 0;
};

// The syllable found from position n: start = end = text length when there is none.
SyllableSpan SyllableBounds(const std::u16string& text, size_t n);

// The syllables of a text in order.
std::vector<SyllableSpan> ListSyllables(const std::u16string& text);

// Index of the first syllable whose end lies beyond n; past the last, the syllable count.
int SyllableIndexAt(const std::vector<SyllableSpan>& syllables, size_t n);
int SyllableIndexAt(const std::u16string& text, size_t n);

struct TimedSyllable {
    int start = -1;  // position in the text; -1 when there is no syllable
    std::u16string text;
};

// The syllable of the RAP1 note sounding at time t: the i-th syllable for the i notes that
// start at or before t; nothing while every syllable up to it is a lone "-".
TimedSyllable SyllableForTime(int t, const NoteTimeInfo* notes, int count, const std::u16string& text,
                              const std::vector<SyllableSpan>& syllables);
TimedSyllable SyllableForTime(int t, const NoteTimeInfo* notes, int count, const std::u16string& text);

// True when the lone "-" starting at position start follows a '#' that comes after the
// text's previous syllable character.
bool HyphenFollowsBlockEnd(const std::u16string& text, int start);

// The syllable as printed: escaped hyphens lose their backslash.
std::u16string RemoveHyphenEscapes(const std::u16string& syllable);

}  // namespace quillon

#endif
