// Rebuilds a print page's records with the host's lyric syllables under the RAP1 notes.
#ifndef QUILLON_LYRIC_PRINT_LAYOUT_H
#define QUILLON_LYRIC_PRINT_LAYOUT_H

#include <functional>
#include <string>
#include <vector>

#include "notarix.h"

namespace quillon {

// Record roles the layout reads and writes.
constexpr int kFontIdLyric = 4;
constexpr int kLineTagNote = 1;
constexpr int kLineTagLyric = 2;
constexpr int kValueLineStart = 5;
constexpr int kValueExtension = 6;
constexpr int kValueBelowStaff = 7;
constexpr size_t kSyllableUnits = kNoteItemTextUnits - 1;

struct LyricLayoutContext {
    int lyricSize = 0;    // FontInfo lyricSize
    int lyricOffset = 0;  // sixths of the staff space the baseline rises
    int staffSpace = 0;
    uint32_t lyricColor = 0;
    TextMeasureCallback measure = nullptr;
    // NX_GetSkipInterludeTimePos: above 0 while the time lies in an interlude.
    std::function<int(int)> interludePos;
};

// A record of a notehead: kind 0, list line tag 1, list value 1.
bool IsNoteheadRecord(const NoteItem& item);

// The syllable text item under a note record.
NoteItem AddLyricSyllable(const NoteItem& note, const std::u16string& syllable, int textWidth, int glyphWidth,
                          int baseline, const LyricLayoutContext& context);
// The continuation line under a note record whose glyph is w wide.
NoteItem AddLyricExtension(const NoteItem& note, int w, int glyphWidth, int baseline,
                           const LyricLayoutContext& context);

// Fills list (cleared first) with the page records, the engine's own lyrics dropped, and a
// syllable or continuation line after each notehead of a RAP1 note.
void LayoutLyricItems(const std::u16string& text, const NoteItem* records, int recordCount,
                      const NoteTimeInfo* notes, int noteCount, const LyricLayoutContext& context,
                      std::vector<NoteItem>* list);

// Lowers the syllable at position s below the head and stem of its note; returns the shift.
int LowerSyllableBelowNote(std::vector<NoteItem>& list, size_t s);
// Lowers the continuation line at position r below the notes and curves over it; returns the shift.
int LowerExtensionBelowItems(std::vector<NoteItem>& list, size_t r);

// The collision rules, run on each list item before it is drawn.
class LyricPageWalk {
public:
    void Before(std::vector<NoteItem>& list, size_t p);

private:
    int shift_ = -1;
    int lastSyllable_ = -1;
};

}  // namespace quillon

#endif
