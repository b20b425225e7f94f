// Printer: the prelude, interlude, section and postlude times read from a host lyric text.
#include "quillon/lude_info.h"

#include <algorithm>

#include "quillon/lyric_syllables.h"

namespace quillon {

// Walks the text once with a flag for being inside a lyric block, and at each block's start and
// end adds a table row that begins where the row before it ended, so the table runs from 0 without
// gaps. Text positions become times through the syllable index, which is also the note index.
// BuildLudeInfo runs this with the engine's total time and hands over a non-empty table.
std::vector<LudeInfo> ComputeLudeInfo(const std::u16string& text, const NoteTimeInfo* notes, int count,
                                      int totalTime) {
    std::vector<LudeInfo> ludes;
    if (notes == nullptr || count <= 0) return ludes;
    const std::vector<SyllableSpan> syllables = ListSyllables(text);
    const size_t length = text.size();
    bool inside = false;
    int counter = kFirstSectionCode;
    auto append = [&](size_t n, int code) {
        // More syllables than notes: the index stops at count, so later positions take the last
        // note's times.
        const int index = std::min(SyllableIndexAt(syllables, n), count);
        const int start = ludes.empty() ? 0 : ludes.back().end;
        int end = 0;
        if (code == kPreludeCode || code == kInterludeCode)
            end = notes[std::min(index, count - 1)].startTime;
        else
            end = notes[std::max(index - 1, 0)].endTime;
        ludes.push_back({start, end, code});
    };
    for (size_t n = 0; n < length; ++n) {
        const LyricCharClass c = ClassifyLyricChar(text, n);
        if (!inside) {
            // A hyphen is a separator and opens no block, though a lone one still counts as a
            // syllable in the index.
            if (c == LyricCharClass::kMark || c == LyricCharClass::kSeparator) continue;
            inside = true;
            append(n, ludes.empty() ? kPreludeCode : kInterludeCode);
            continue;
        }
        const bool last = n + 1 == length;
        // A '#' with a digit after it does not close the block.
        const bool blockEnd = text[n] == u'#' && c == LyricCharClass::kMark && !last &&
                              !(text[n + 1] >= u'0' && text[n + 1] <= u'9');
        if (blockEnd || last) {
            // At the text's end, length is passed instead of n: the last syllable ends beyond n
            // and would otherwise not be counted.
            append(last ? length : n, counter++);
            inside = false;
        }
    }
    if (!ludes.empty() && ludes.back().end < totalTime) ludes.push_back({ludes.back().end, totalTime, kPostludeCode});
    return ludes;
}

void BuildLudeInfo(const std::u16string& text, const NoteTimeInfo* notes, int count) {
    const std::vector<LudeInfo> ludes = ComputeLudeInfo(text, notes, count, NX_GetTotalTime());
    if (ludes.empty()) return;
    // The pointers reach into the local vector, so they are valid only until this function
    // returns.
    LudeInfoList list{ludes.data(), ludes.data() + ludes.size(), ludes.data() + ludes.size()};
    NX_SetLudeInfo(&list);
}

}  // namespace quillon
