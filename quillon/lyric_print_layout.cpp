// Printer: rebuilds a print page's records with the host's lyric syllables under the RAP1 notes.
#include "quillon/lyric_print_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "quillon/lyric_syllables.h"

namespace quillon {
namespace {

// Replaces the lyrics in a page's records, then keeps the new ones clear of the music.
// LayoutLyricItems copies the records to a new list and puts a syllable or a continuation line
// right after its notehead, choosing the syllable by the note's start time. LyricPageWalk then
// goes over that list in order and moves items down before they are drawn, finding a syllable's
// note by searching backwards for the same time. Y grows downwards throughout.
constexpr int kChordSpread = 5;
constexpr int kSameNoteMs = 10;
constexpr int kInterludeProbeMs = 10;
constexpr size_t kExtensionWindow = 30;

// Zero is a valid note time, so the ids are set to -1, the value HasNoteTime takes as no time.
NoteItem NewItem(int kind) {
    NoteItem item;
    std::memset(&item, 0, sizeof item);
    item.kind = kind;
    item.id1 = -1;
    item.id2 = -1;
    return item;
}

// The scan is bounded by the field size because a full field may have no terminating zero.
std::u16string RecordText(const NoteItem& item) {
    size_t n = 0;
    while (n < kNoteItemTextUnits && item.text[n] != 0) ++n;
    return std::u16string(item.text, n);
}

// Copies at most 39 units, never ending inside a surrogate pair.
void SetItemText(NoteItem* item, const std::u16string& text) {
    // One unit less than the field holds, which leaves a terminating zero after the memset.
    size_t n = std::min(text.size(), kSyllableUnits);
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::memset(item->text, 0, sizeof item->text);
    std::memcpy(item->text, text.data(), n * sizeof(char16_t));
}

// Without a callback both sizes are 0, so the layout still runs, with positions computed from zero
// widths.
void Measure(const LyricLayoutContext& context, const std::u16string& text, int size, int fontId, int style,
             int* width, int* height) {
    *width = 0;
    *height = 0;
    if (context.measure != nullptr) context.measure(text.c_str(), size, fontId, style, width, height);
}

bool HasNoteTime(const NoteItem& item) { return item.id1 != -1; }

}  // namespace

bool IsNoteheadRecord(const NoteItem& item) {
    return item.kind == kNoteItemGlyph && item.lineTag == kLineTagNote && item.listValue == 1;
}

// Centres the text on the glyph: with the note at x 100, a text 30 wide and a glyph 12 wide, it
// starts at 100 - 18 / 2 = 91. The note's time is copied to id1 because LowerSyllableBelowNote
// finds the note through it.
NoteItem AddLyricSyllable(const NoteItem& note, const std::u16string& syllable, int textWidth, int glyphWidth,
                          int baseline, const LyricLayoutContext& context) {
    NoteItem item = NewItem(kNoteItemText);
    item.fontId = kFontIdLyric;
    SetItemText(&item, syllable);
    item.size = context.lyricSize;
    item.style = 1;
    item.colour = context.lyricColor;
    item.listValue = 1;
    item.tag1 = note.tag1;
    item.tag2 = note.tag2;
    item.lineTag = kLineTagLyric;
    item.id1 = note.id1;
    item.x[0] = note.x[0] - (textWidth - glyphWidth) / 2;
    item.y[0] = note.value == kValueBelowStaff ? baseline + 10 : baseline - context.lyricSize;
    return item;
}

// id1 stays -1, so the collision searches do not take this line for a note's stem; LyricPageWalk
// knows it by kValueExtension. The line width is a twentieth of the lyric size but at least 1:
// size 40 gives 2, size 15 gives 1.
NoteItem AddLyricExtension(const NoteItem& note, int w, int glyphWidth, int baseline,
                           const LyricLayoutContext& context) {
    NoteItem item = NewItem(kNoteItemLine);
    item.lineWidth = std::max(context.lyricSize / 20, 1);
    item.colour = context.lyricColor;
    item.listValue = 1;
    item.tag1 = note.tag1;
    item.tag2 = note.tag2;
    item.lineTag = kLineTagLyric;
    item.value = kValueExtension;
    item.x[0] = note.x[0] - (w - glyphWidth) / 2;
    item.x[1] = note.x[0] + w;
    item.y[0] = item.y[1] =
        note.value == kValueBelowStaff ? baseline + context.lyricSize : baseline - context.lyricSize / 2;
    return item;
}

// The list is cleared first, so records must not point into it. With an empty text the records are
// still copied and the engine's lyrics still dropped.
void LayoutLyricItems(const std::u16string& text, const NoteItem* records, int recordCount,
                      const NoteTimeInfo* notes, int noteCount, const LyricLayoutContext& context,
                      std::vector<NoteItem>* list) {
    list->clear();
    if (records == nullptr) return;
    const std::vector<SyllableSpan> syllables = ListSyllables(text);
    // Multiplying before the integer division keeps the fraction: offset 2 and staff space 10 give
    // 20 / 6 = 3, where 2 / 6 would give 0.
    const int baselineShift = context.lyricOffset * context.staffSpace / 6;
    int lineY = 0;
    bool haveBaseline = false;
    int baseline = 0;
    std::optional<int> glyphWidth;
    std::map<int, int> noteRecordAt;
    auto inInterlude = [&](int t) { return context.interludePos && context.interludePos(t) > 0; };

    for (int i = 0; i < recordCount; ++i) {
        const NoteItem& record = records[i];
        // These records are copied before any other test, so their noteheads get no syllable and
        // their line starts do not move the baseline.
        if (record.tag2 >= 1) {
            list->push_back(record);
            continue;
        }
        // A new line makes the baseline stale; the next notehead computes it again from this y.
        if (record.value == kValueLineStart) {
            lineY = record.y[0];
            haveBaseline = false;
        }
        if (IsNoteheadRecord(record) && HasNoteTime(record)) {
            const int t = record.id1;
            const std::u16string glyph = RecordText(record);
            // Measured at the first timed notehead and kept for the whole page, for centring and
            // for the chord test.
            if (!glyphWidth) {
                int w = 0, h = 0;
                Measure(context, glyph, record.size, record.fontId, record.style, &w, &h);
                glyphWidth = w;
            }
            bool continuation = false;
            auto earlier = noteRecordAt.find(t);
            if (earlier != noteRecordAt.end()) {
                // A second head with the same start time is a chord note when it is close by, and
                // gets no lyric of its own. Farther away it continues the note and gets a line.
                // With a glyph 12 wide the limit is 17: heads at x 100 and 104 form a chord, 100
                // and 160 a continuation.
                if (std::abs(records[earlier->second].x[0] - record.x[0]) < *glyphWidth + kChordSpread) {
                    list->push_back(record);
                    continue;
                }
                continuation = true;
            }
            noteRecordAt[t] = i;
            if (!haveBaseline) {
                // With the line at y 200, staff space 10 and a shift of 3, the baseline is 200 +
                // 50 - 3 = 247.
                baseline = lineY + 5 * context.staffSpace - baselineShift;
                haveBaseline = true;
            }
            // The note must come before its lyric in the list, because LowerSyllableBelowNote
            // searches only backwards.
            list->push_back(record);

            const TimedSyllable syllable = SyllableForTime(t, notes, noteCount, text, syllables);
            if (syllable.text.empty()) continue;
            if (syllable.text == u"-" && HyphenFollowsBlockEnd(text, syllable.start)) continue;
            // Both times must lie in the interlude, so a note within its first 10 ms keeps its
            // syllable.
            if (inInterlude(t) && inInterlude(t - kInterludeProbeMs)) continue;
            int w = 0, h = 0;
            Measure(context, glyph, record.size, record.fontId, record.style, &w, &h);
            const std::u16string printable = RemoveHyphenEscapes(syllable.text);
            // printable[0] exists: the syllable is not empty, and removing an escape leaves its
            // hyphen.
            if (continuation || printable[0] == u'-') {
                list->push_back(AddLyricExtension(record, w, *glyphWidth, baseline, context));
            } else {
                int textWidth = 0, textHeight = 0;
                Measure(context, printable, context.lyricSize, kFontIdLyric, 1, &textWidth, &textHeight);
                list->push_back(AddLyricSyllable(record, printable, textWidth, *glyphWidth, baseline, context));
            }
            continue;
        }
        if ((record.kind == kNoteItemText && record.lineTag == kLineTagLyric) || record.value == kValueExtension)
            continue;
        list->push_back(record);
    }
}

// Takes the nearest earlier head and stem whose time is less than 10 ms away and puts the syllable
// 5 below the lower of them. A syllable at y 240 with the head at 238 and the stem end at 250
// moves to 255 and returns 15; one already at or below the limit stays and returns 0.
int LowerSyllableBelowNote(std::vector<NoteItem>& list, size_t s) {
    if (s >= list.size()) return 0;
    NoteItem& syllable = list[s];
    std::optional<int> head;
    std::optional<int> stem;
    for (size_t k = s; k > 1 && !(head && stem);) {
        const NoteItem& item = list[--k];
        if (!HasNoteTime(item) || std::abs(item.id1 - syllable.id1) >= kSameNoteMs) continue;
        if (!head && IsNoteheadRecord(item)) head = static_cast<int>(item.y[0]);
        if (!stem && item.kind == kNoteItemLine && item.lineTag == kLineTagNote) stem = static_cast<int>(item.y[1]);
    }
    if (!head && !stem) return 0;
    const int limit = std::max(head.value_or(stem.value_or(0)), stem.value_or(head.value_or(0)));
    if (syllable.y[0] >= limit) return 0;
    const int shift = limit - syllable.y[0] + 5;
    syllable.y[0] = limit + 5;
    return shift;
}

// Looks ahead at most 29 items and not past the next line start, then walks back to the start of
// this line. Ahead of the line as well as behind it, timed heads and stems and the curves count if
// they begin left of its right end. With the lowest of them at 252, a line at 240 moves to 253 and
// returns 13.
int LowerExtensionBelowItems(std::vector<NoteItem>& list, size_t r) {
    if (r >= list.size()) return 0;
    size_t last = r;
    while (last + 1 < list.size() && last + 1 < r + kExtensionWindow && list[last + 1].value != kValueLineStart)
        ++last;
    NoteItem& line = list[r];
    std::optional<int> lowest;
    auto consider = [&](int y) { lowest = lowest ? std::max(*lowest, y) : y; };
    for (size_t k = last; k > 0 && list[k].value != kValueLineStart; --k) {
        const NoteItem& item = list[k];
        if (k == r || item.x[0] >= line.x[1]) continue;
        if (IsNoteheadRecord(item) && HasNoteTime(item))
            consider(item.y[0]);
        else if (item.kind == kNoteItemLine && item.lineTag == kLineTagNote && HasNoteTime(item))
            consider(item.y[1]);
        else if (item.kind == kNoteItemCurve)
            for (int p = 0; p < 4; ++p) consider(item.y[p]);
    }
    if (!lowest || line.y[0] >= *lowest) return 0;
    const int shift = *lowest - line.y[0] + 1;
    line.y[0] = line.y[1] = *lowest + 1;
    return shift;
}

// Call it for each item in list order on the same list, since lastSyllable_ is a position in it. A
// shift of -1 means none is known yet on this staff line; the lowering functions return 0 or more,
// so the two cannot be confused.
void LyricPageWalk::Before(std::vector<NoteItem>& list, size_t p) {
    NoteItem& item = list[p];
    if (item.kind == kNoteItemText && item.lineTag == kLineTagLyric) {
        shift_ = LowerSyllableBelowNote(list, p);
        lastSyllable_ = static_cast<int>(p);
    } else if (item.value == kValueExtension) {
        // A line to the right of the last syllable takes over the known shift instead of
        // searching, which keeps both at the same relative height.
        if (shift_ != -1 && lastSyllable_ >= 0 && list[lastSyllable_].x[0] < item.x[0]) {
            item.y[0] += shift_;
            item.y[1] += shift_;
        } else {
            shift_ = LowerExtensionBelowItems(list, p);
        }
    } else if (item.value == kValueLineStart) {
        shift_ = -1;
    }
}

}  // namespace quillon
