// Printer: reads a host lyric text: character classes, syllables and the syllable of a note time.
#include "quillon/lyric_syllables.h"

namespace quillon {
namespace {

// Splits a lyric text into syllables and matches them to notes by order. ClassifyLyricChar judges
// a character by itself and the one before it, SyllableBounds uses these classes to find one
// syllable, and ListSyllables repeats that over the text. The resulting list is what the index and
// time lookups work on, so a syllable's place in it is the number of its note.
bool IsBoundary(LyricCharClass c) { return c == LyricCharClass::kMark || c == LyricCharClass::kSeparator; }

bool IsSyllableChar(LyricCharClass c) { return c == LyricCharClass::kEscaped || c == LyricCharClass::kSyllable; }

}  // namespace

// The escape test must come first, or an escaped '#' would count as a mark. The backslash itself
// is a syllable character and stays in the span. Only the digit right after '#' is a mark: in
// "#12" the 2 is syllable text.
LyricCharClass ClassifyLyricChar(const std::u16string& text, size_t k) {
    const char16_t c = text[k];
    const char16_t p = k > 0 ? text[k - 1] : u'\0';
    if ((c == u'-' || c == u'#' || c == u'&') && p == u'\\') return LyricCharClass::kEscaped;
    if (c == u'\n' || c == u'\r' || c == u'#' || c == u'&') return LyricCharClass::kMark;
    if (c >= u'0' && c <= u'9' && p == u'#') return LyricCharClass::kMark;
    if (c == u' ' || c == u'-') return LyricCharClass::kSeparator;
    return LyricCharClass::kSyllable;
}

// Steps back from n to the nearest boundary, then forward to the first syllable character, so a
// position inside or just behind a syllable finds that syllable.
SyllableSpan SyllableBounds(const std::u16string& text, size_t n) {
    const size_t length = text.size();
    n = std::min(n, length);
    size_t from = 0;
    bool passed = false;
    for (size_t k = n; k > 0; --k) {
        if (IsBoundary(ClassifyLyricChar(text, k - 1))) {
            // The boundary itself is not looked at again: a hyphen ending a syllable is no syllable.
            from = k;
            break;
        }
        passed = true;
    }
    size_t start = length;
    for (size_t j = from; j < length; ++j) {
        const LyricCharClass c = ClassifyLyricChar(text, j);
        if (IsSyllableChar(c)) {
            start = j;
            break;
        }
        // Only when no syllable touches n from the left is a hyphen a syllable of its own:
        // "la--la" gives "la", "-" and "la", the first hyphen merely ending the first "la".
        if (!passed && text[j] == u'-') return {j, j + 1};
    }
    if (start == length) return {length, length};
    size_t end = start + 1;
    while (end < length && !IsBoundary(ClassifyLyricChar(text, end))) ++end;
    return {start, end};
}

std::vector<SyllableSpan> ListSyllables(const std::u16string& text) {
    std::vector<SyllableSpan> syllables;
    size_t n = 0;
    while (n < text.size()) {
        const SyllableSpan span = SyllableBounds(text, n);
        if (span.start >= text.size()) break;
        // The position right after a syllable finds it again; comparing the ends keeps it from
        // being listed twice.
        if (syllables.empty() || span.end != syllables.back().end) syllables.push_back(span);
        // Positions inside a syllable find it again; the next one is found from its end.
        n = std::max(n + 1, span.end);
    }
    return syllables;
}

// A position in a gap gives the syllable after it: in "la la", position 2 gives 1.
int SyllableIndexAt(const std::vector<SyllableSpan>& syllables, size_t n) {
    for (size_t i = 0; i < syllables.size(); ++i)
        if (syllables[i].end > n) return static_cast<int>(i);
    return static_cast<int>(syllables.size());
}

int SyllableIndexAt(const std::u16string& text, size_t n) { return SyllableIndexAt(ListSyllables(text), n); }

TimedSyllable SyllableForTime(int t, const NoteTimeInfo* notes, int count, const std::u16string& text,
                              const std::vector<SyllableSpan>& syllables) {
    // Counting stops at the first later note, so notes must be sorted by start time. With starts
    // 0, 500 and 900, time 500 counts two notes and picks the second syllable.
    int started = 0;
    while (notes != nullptr && started < count && notes[started].startTime <= t) ++started;
    // Before the first note, or with more notes started than syllables, there is no text.
    if (started == 0 || static_cast<size_t>(started) > syllables.size()) return {};
    bool spoken = false;
    for (int i = 0; i < started && !spoken; ++i) {
        const SyllableSpan& s = syllables[i];
        spoken = !(s.end - s.start == 1 && text[s.start] == u'-');
    }
    if (!spoken) return {};
    const SyllableSpan& s = syllables[started - 1];
    return {static_cast<int>(s.start), text.substr(s.start, s.end - s.start)};
}

TimedSyllable SyllableForTime(int t, const NoteTimeInfo* notes, int count, const std::u16string& text) {
    return SyllableForTime(t, notes, count, text, ListSyllables(text));
}

// Walks back from the hyphen. An escaped '#' is a syllable character and ends the search with
// false, as does reaching the text's start.
bool HyphenFollowsBlockEnd(const std::u16string& text, int start) {
    for (int k = std::min(start, static_cast<int>(text.size())) - 1; k >= 0; --k) {
        const LyricCharClass c = ClassifyLyricChar(text, static_cast<size_t>(k));
        if (IsSyllableChar(c)) return false;
        if (c == LyricCharClass::kMark && text[k] == u'#') return true;
    }
    return false;
}

std::u16string RemoveHyphenEscapes(const std::u16string& syllable) {
    std::u16string printable;
    printable.reserve(syllable.size());
    for (size_t k = 0; k < syllable.size(); ++k) {
        // Only a backslash before a hyphen is dropped; one before '#' or '&' remains in the
        // result.
        if (syllable[k] == u'\\' && k + 1 < syllable.size() && syllable[k + 1] == u'-') continue;
        printable.push_back(syllable[k]);
    }
    return printable;
}

}  // namespace quillon
