// Layout: a track's y on the current track, its signature widths and its glyph and text widths.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/text_measure.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/score_track.h"
#include "score/staff_model.h"

namespace {

// Works out the sizes and positions that layout needs from a track: the signature widths of a
// measure, the y of a note, and the widths of heads, signs, text and syllables. SetPartTextWidths
// stores its results in the measure, while the other methods return theirs. Head widths are
// measured with the list's current font when a list is given, and otherwise with the layout's own
// notation font. The constants here are rows, columns and bounds for the glyph tables.
constexpr int kSharpRow = 2;
constexpr int kSharpColumn = 0;
constexpr int kFlatColumn = 2;
constexpr int kNaturalColumn = 4;
// A key signature draws at most seven signs, whatever the file's count.
constexpr int kMostKeySigns = 7;
// Fret numbers 0 to 24 run on from TextGlyphTable row 9, column 0.
constexpr int kFretRow = 9;
constexpr int kMaxFret = 24;
constexpr int kSlashRow = 6;
constexpr int kNoteValueRows = 13;
constexpr int kTabWideFirstValue = 9;
constexpr int kTabWideLastValue = 12;

}  // namespace

// Rewrites all three widths on every call, so a measure that no longer starts a key, meter or clef
// goes back to 0. The force flags reserve the room even where the measure itself marks no change.
void CKBaseTrack::SetPartTextWidths(CKScorePart* part, const StaffLayout* layout, bool forceKey, bool forceTime) {
    if (part == nullptr || layout == nullptr) return;
    part->keySigWidth = 0;
    if (part->keyStart || forceKey) {
        if (part->keySig != 0) {
            part->keySigWidth = GetKeySigWidth(layout, part->keySig, false);
        } else if (!forceTime && part->visibleIndex > 0) {
            const CKScorePart* previous = GetVisiblePart(part->visibleIndex - 1);
            if (previous != nullptr && previous->keySig != 0)
                part->keySigWidth = GetKeySigWidth(layout, previous->keySig, true);
        }
    }
    const int timeRoom = std::max(0, layout->staffSizeCopy4 + layout->staffSize2x + layout->staffSizeCopy5);
    part->timeSigWidth = part->meterStart || forceTime ? timeRoom : 0;
    part->clefChangeWidth = part->clefChange ? std::max(0, layout->staffSizeCopy1 + layout->staffSize3x) : 0;
}

// A positive count means sharps and a negative one flats, unless naturals are asked for. The width
// is the signs plus two layout offsets, but at least one line space per sign: three flats 8 wide
// with offsets of 10 in all need 34, yet a line space of 12 raises that to 36.
int CKBaseTrack::GetKeySigWidth(const StaffLayout* layout, int count, bool naturals) const {
    if (layout == nullptr) return 0;
    const int n = std::min(std::abs(count), kMostKeySigns);
    const int column = naturals ? kNaturalColumn : count > 0 ? kSharpColumn : kFlatColumn;
    const int glyph = MeasureGlyphInFontSlot(View(), *layout, kFontSlotNotation, SymbolGlyphTable[kSharpRow][column]);
    const int width = n * glyph + layout->metric[DisplayMetric::KeySigOffset] + layout->staffSizeCopy3;
    return std::max(width, GetLineSpace() * n);
}

// Asks the staff's first current track for the y, not this one, which only supplies the staff. An
// index of -1 stands for the one in ref[1]; without a ref it is passed on as it is.
int CKBaseTrack::GetPositionYInPart(const int32_t* ref, const StaffLayout* layout, int position,
                                    int visibleIndex) const {
    const CKScoreTrack* first = staff ? staff->CurrentTrack(0) : nullptr;
    if (first == nullptr) return 0;
    const int v = visibleIndex == -1 && ref != nullptr ? ref[1] : visibleIndex;
    return first->GetPositionY(layout, first->GetVisiblePart(v), position, false);
}

int CKBaseTrack::GetNoteYInPart(const int32_t* ref, const StaffLayout* layout, const CKScoreNote* note,
                                int visibleIndex) const {
    return note ? GetPositionYInPart(ref, layout, note->position, visibleIndex) : 0;
}

TextExtentSize CKBaseTrack::GetTextSize(NoteItemList* font, const char* text) const {
    if (text == nullptr || text[0] == '\0') return {};
    return NoteItemList::MeasureTextUtf8(font, text);
}

// Takes one symbol bit at a time: a value with several bits set matches no case and gives an empty
// size.
TextExtentSize CKBaseTrack::GetGlyphSize(NoteItemList* list, int symbol) const {
    int column;
    switch (symbol) {
        case 0x1: column = kSharpColumn; break;
        case 0x2: column = kFlatColumn; break;
        case 0x4: column = kNaturalColumn; break;
        case 0x8: column = 1; break;
        case 0x10: column = 3; break;
        default: return {};
    }
    const char16_t code = SymbolGlyphTable[kSharpRow][column];
    if (code == 0 || list == nullptr) return {};
    const char16_t text[2] = {code, 0};
    return list->TextExtent(text);
}

// outWide is written only for tab lines in the wide value range, so the caller has to set it to 0
// beforehand. Rests are settled before the tab branch and measure the same on tab and normal
// staves.
int CKBaseTrack::GetNoteLineHeadWidth(NoteItemList* list, const CKScoreNoteLine* line, int* outWide) const {
    if (line == nullptr || staff == nullptr) return 0;
    auto glyphWidth = [&](uint16_t code) {
        if (list != nullptr) {
            const char16_t text[2] = {code, 0};
            return list->TextExtent(text).width;
        }
        return MeasureGlyphInFontSlot(View(), staff->layout, kFontSlotNotation, code);
    };
    // Codes past the last row use the last row, which keeps the lookup at the end inside the
    // table.
    const int row = std::min<int>(line->valueCode, kNoteValueRows - 1);
    if (line->IsRest()) {
        if (row >= static_cast<int>(std::size(NoteGlyph::Rests))) return 0;
        return glyphWidth(GlyphAt(NoteGlyphTable, NoteGlyph::Rests[row]));
    }
    if (IsTabTrack()) {
        int widest = 0;
        for (int e = 0; e < line->GetNoteCount(); ++e) {
            const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
            if (note == nullptr || note->tabFret < 0) continue;
            int fret = std::min<int>(note->tabFret, kMaxFret);
            // The open fourth ukulele string shows as fret 3 on the second.
            if ((flags & kUkuleleTab) && note->tabString == 4 && fret == 0) fret = 3;
            // Fret 17 is read from row 10, column 7. The earlier limit of 24 keeps the lookup
            // within three rows.
            const uint16_t code = note->fixedPosition != 0 ? SymbolGlyphTable[kSlashRow][0]
                                                           : TextGlyphTable[kFretRow + fret / 10][fret % 10];
            // The notes of a tab line stand one above the other, so the widest number sets the
            // width, not the sum.
            widest = std::max(widest, glyphWidth(code));
        }
        if (line->valueCode >= kTabWideFirstValue && line->valueCode <= kTabWideLastValue) {
            if (outWide != nullptr) *outWide = 1;
            return std::max(widest, GetLineSpace()) + 4;
        }
        return widest;
    }
    return glyphWidth(NoteGlyphTable[row][0]);
}

int CKBaseTrack::GetTextWidthWithFont(NoteItemList* list, const char* text) {
    if (staff == nullptr || list == nullptr || staff->layout.fontIds[kFontSlotNotation] == 0) return 0;
    // The list is borrowed: its font is swapped for the measuring and put back, so the caller's
    // later text is not affected.
    const FontHolder* previous = list->font;
    list->font = &staff->layout.fonts[kFontSlotNotation];
    const int width = list->TextExtentUtf8(text).width;
    list->font = previous;
    return width;
}


namespace {

constexpr uint16_t kSyllableContinues = 0x200;
constexpr int kLyricLayer = 1;

// The flags of the syllable GetNoteLineLyricText reads for the line; 0 without one.
uint16_t LineSyllableFlags(const CKBaseTrack& track, const CKScoreNoteLine* line) {
    const ScoreData* song = track.GetScoreData();
    if (song == nullptr || !song->lyrics) return 0;
    const CKMngLyric& lyrics = *song->lyrics;
    // Gives 0 for a missing syllable, missing text or empty text alike, so callers need not tell
    // these apart.
    const auto flagsOf = [&](int index) -> uint16_t {
        const LyricSyllable* syllable = lyrics.GetSyllable(track.lyricVerse, index);
        const LyricText* text = syllable ? lyrics.FindText(syllable, track.lyricVerse, kLyricLayer) : nullptr;
        return text != nullptr && !text->text.empty() ? text->flags : 0;
    };
    // A hymn voice keeps its lyric index on the line itself; other tracks have to look through the
    // notes.
    if (track.IsHymnVoice()) return flagsOf(line->lyric);
    uint16_t flags = 0;
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
        if (note == nullptr || note->lyricLink == 0) continue;
        const LyricSyllable* syllable = lyrics.GetSyllable(track.lyricVerse, note->lyricIndex);
        if (syllable == nullptr) continue;
        char text[kLyricTextBytes];
        lyrics.GetChainText(syllable, track.lyricVerse, kLyricLayer, text);
        // The loop does not stop at the first hit, so the last linked note whose chain has text
        // decides the flags.
        if (text[0] != '\0') flags = flagsOf(note->lyricIndex);
    }
    return flags;
}

}  // namespace

int CKBaseTrack::GetLyricTextWidth(const CKScoreNoteLine* line) const {
    if (line == nullptr || staff == nullptr) return 0;
    char text[kLyricTextBytes];
    const int length = GetNoteLineLyricText(line, text);
    if (length == 0) return 0;
    // A syllable that continues is drawn with a "-" after it.
    if ((LineSyllableFlags(*this, line) & kSyllableContinues) != 0 && static_cast<size_t>(length) + 1 < kLyricTextBytes) {
        // For a syllable of length 3 the dash replaces the terminator at index 3 and a new one
        // goes to index 4. The length check keeps both in the buffer; a syllable that fills it is
        // measured without the dash.
        text[length] = '-';
        text[length + 1] = '\0';
    }
    return MeasureInFontSlot(View(), staff->layout, kFontSlotLyric, text);
}
