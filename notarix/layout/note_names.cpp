// Note-name syllables and numbered-notation digits under the notes.
#include <algorithm>
#include <string>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_drawing.h"
#include "midi/key_tables.h"
#include "midi/text_encoding.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Syllables by pitch class in sharp and flat spelling; a flat glyph follows the flat spellings
// of the black keys.
constexpr const char16_t* kSharpSyllables[12] = {u"도", u"도#", u"레", u"레#", u"미", u"파",
                                                 u"파#", u"솔", u"솔#", u"라", u"라#", u"시"};
// Black keys borrow the syllable of the white key above. Pitch class 1 gives 레 and pitch class 3
// gives 미, so the text alone can't tell them from 2 and 4. The flat glyph drawn after the text
// makes the difference.
constexpr const char16_t* kFlatSyllables[12] = {u"도", u"레", u"레", u"미", u"미", u"파",
                                                u"솔", u"솔", u"라", u"라", u"시", u"시"};
constexpr bool kFlatGlyphFollows[12] = {false, true, false, true, false, false,
                                        true,  false, true, false, true, false};

// Numbered-notation digits by pitch class above the tonic.
constexpr const char16_t* kScaleDigits[12] = {u"1", u"1#", u"2", u"2#", u"3", u"4",
                                              u"4#", u"5", u"5#", u"6", u"6#", u"7"};

// Staff step of the tonic of a major key, by key signature -7..7 (index = key + 7).
constexpr int kTonicSteps[15] = {0, 4, 1, 5, 2, 6, 3, 0, 4, 1, 5, 2, 6, 3, 0};

// Either bit is enough to leave a line without a name or digit.
constexpr uint32_t kRestKinds = CKScoreNoteLine::kRest | CKScoreNoteLine::kMeasureRest;
constexpr int kNoteNameAlign = 0x828;
constexpr int kDigitAlign = 0x824;
constexpr int kFontSlotDigits = kFontSlotNoteName;

// C++ remainders keep the sign of the dividend, so the second step lifts negative keys into 0..11.
// Key -1 gives -1 + 12 = 11, and key 62 gives 2. The results index the twelve-entry tables
// directly.
int PitchClass(int key) { return ((key % 12) + 12) % 12; }

// The range test keeps the index inside the fifteen entries, and a signature outside -7..7 is
// treated as having its tonic on step 0. One flat (-1) reads index 6, step 3; two sharps read
// index 9, step 1.
int TonicStep(int keySig) { return keySig < -7 || keySig > 7 ? 0 : kTonicSteps[keySig + 7]; }

// Top and bottom of the row the names or digits are written in.
struct NameRow {
    int top;
    int bottom;
};

// First note of a line that gets a name or digit; null when the line gets none.
const CKScoreNote* NamedNote(const CKScoreTrack& track, const CKScoreNoteLine* line, int voice,
                             uint32_t continuedTie) {
    // The caller picks which tie flags suppress the text: DrawNoteNames passes only kTieEnd, while
    // DrawNumberedNotes adds kTieMiddle.
    if (line == nullptr || (line->kind & kRestKinds) != 0 || (line->flags & continuedTie) != 0) return nullptr;
    if (voice == 1 && line->crossIndex >= 0) return nullptr;
    if (line->GetNoteCount() <= 0) return nullptr;
    // Only the note at index 0 is considered. If it is missing or has a fixed position, the line
    // gets nothing, and the other notes of a chord aren't tried.
    const CKScoreNote* note = track.GetNote(line->GetNoteIndex(0));
    if (note == nullptr || note->fixedPosition != 0) return nullptr;
    return note;
}

// Both drawing methods dereference drawn and source right after this test, so the null checks must
// stay here or move into the callers.
bool NamesMeasure(const CKScorePart* drawn, const CKScorePart* source, int pass) {
    if (drawn == nullptr || source == nullptr || pass == 1) return false;
    return (drawn->staffLayout & 8) == 0 && drawn->noAccidentals == 0;
}

}  // namespace

// Writes a syllable for each line in firstLine..lastLine, inclusive, that NamedNote accepts. The
// notes and key signature come from source, while the position on the page comes from drawn, so
// the two may be different measures.
void CKScoreTrack::DrawNoteNames(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                 const CKScorePart* source, int voice, int firstLine, int lastLine,
                                 int pass) const {
    if (list == nullptr || layout == nullptr || voice < 0 || voice > 1) return;
    const int mode = layout->noteNameMode;
    // Modes 3 and 4 belong to DrawNumberedNotes and mode 0 draws neither, so at most one of the
    // two methods writes for a given layout.
    if (mode == 0 || mode == 3 || mode == 4 || !NamesMeasure(drawn, source, pass)) return;
    const bool print = layout->IsPrint();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    int bottom = GetStaffAreaHeight(drawn) + drawn->yShift;
    // Mode 2 shows no lyrics: its names take the lyric band; mode 1 keeps them above the lyrics.
    if (!print && printLyrics != 0 && mode == 2) bottom += GetLyricBandHeight(drawn);
    const int h = layout->noteTextSize2;
    const NameRow row{bottom - h, bottom};
    // Moves ticks from the source measure to the drawn one. With source at 1920 and drawn at 5760
    // the shift is 3840, so a line at tick 2000 is placed at 5840. It is 0 when a measure draws
    // itself.
    const int shift = drawn->startTick - source->startTick;

    DrawStateGuard guard(list);
    list->curColour = print ? layout->printNameColour : layout->nameColour;
    list->curValue = print ? 0 : 1;
    list->curLineTag = print ? 1 : 2;
    const auto& lines = noteLines[voice];
    const int count = static_cast<int>(lines.size());
    // The requested range is clipped to the lines that exist, so a negative firstLine or a
    // lastLine past the end is harmless.
    for (int i = std::max(firstLine, 0); i <= lastLine && i < count; ++i) {
        const CKScoreNoteLine* line = lines[i].get();
        const CKScoreNote* note = NamedNote(*this, line, voice, CKScoreNoteLine::kTieEnd);
        if (note == nullptr) continue;
        int key = note->key;
        // In this mode the syllables are relative to the tonic, so the key is offset before the
        // pitch class is taken. Otherwise they follow the absolute pitch.
        if (layout->doMode == 2) key += KeySigTonicOffset(source->keySig);
        const int pc = PitchClass(key);
        // The signature alone decides the spelling, and a signature of 0 takes the sharp table.
        const bool flat = source->keySig < 0;
        const std::string syllable = Utf16ToUtf8String(flat ? kFlatSyllables[pc] : kSharpSyllables[pc]);
        const int left = GetTickX(drawn, shift + line->tick);
        const int right = GetTickX(drawn, shift + line->tick + line->duration);
        ItemBox box{left - ox, row.top - oy, right - ox, row.bottom - oy};
        // Set anew for every note, because the flat glyph below leaves the notation font selected
        // and the syllable must be measured and written in its own font.
        list->font = &layout->fonts[kFontSlotNoteName];
        const int width = list->TextExtentUtf8(syllable.c_str()).width;
        list->AddAlignedText(syllable.c_str(), &box, kNoteNameAlign);
        if (flat && kFlatGlyphFollows[pc]) {
            list->font = &layout->fonts[kFontSlotNotation];
            // Places the glyph slightly below the middle of the row. For a row of 100..112 with h
            // = 12 this is 106 + 2 = 108.
            const int middle = (row.top + row.bottom) / 2 + h / 6;
            DrawGlyph(list, left + width - ox, middle - oy, GlyphAt(SymbolGlyphTable, SymbolGlyph::Flat));
        }
    }
}

// Writes scale digits, with dots above or below for the octave. It pairs ticks and measures as
// DrawNoteNames does, but always counts from the tonic, whatever doMode says.
void CKScoreTrack::DrawNumberedNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                     const CKScorePart* source, int voice, int firstLine, int lastLine,
                                     int pass) const {
    if (list == nullptr || layout == nullptr || voice < 0 || voice > 1) return;
    const int mode = layout->noteNameMode;
    if ((mode != 3 && mode != 4) || !NamesMeasure(drawn, source, pass)) return;
    const bool print = layout->IsPrint();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // The digits sit at the foot of the staff area, in a row tall enough for the octave dots.
    const int bottom = drawn->yShift + std::min(GetStaffAreaHeight(drawn), GetHeight());
    const NameRow row{bottom - GetNoteNameTextY(layout), bottom};
    const int shift = drawn->startTick - source->startTick;
    const int ls = GetLineSpace();
    // A fifth of the line space, rounded to the nearest integer: a space of 8 gives 2. Each dot is
    // 2 * d wide and high.
    const int d = static_cast<int>(ls / 5.0 + 0.5);
    const int tonic = TonicStep(source->keySig);

    DrawStateGuard guard(list);
    const uint32_t colour = print ? layout->printNameColour : layout->nameColour;
    list->curColour = colour;
    list->curValue = 0;
    list->curLineTag = 1;
    // One assignment serves the whole loop, since nothing in it selects another font.
    list->font = &layout->fonts[kFontSlotDigits];
    const auto& lines = noteLines[voice];
    const int count = static_cast<int>(lines.size());
    for (int i = std::max(firstLine, 0); i <= lastLine && i < count; ++i) {
        const CKScoreNoteLine* line = lines[i].get();
        const CKScoreNote* note =
            NamedNote(*this, line, voice, CKScoreNoteLine::kTieMiddle | CKScoreNoteLine::kTieEnd);
        if (note == nullptr) continue;
        const int pc = PitchClass(KeySigTonicOffset(source->keySig) + note->key);
        const std::string digit = Utf16ToUtf8String(kScaleDigits[pc]);
        const int left = GetTickX(drawn, shift + line->tick);
        const int right = GetTickX(drawn, shift + line->tick + line->duration);
        ItemBox box{left - ox, row.top - oy, right - ox, row.bottom - oy};
        const TextExtentSize size = list->TextExtentUtf8(digit.c_str());
        list->AddAlignedText(digit.c_str(), &box, kDigitAlign);

        const int p = note->position;
        // Counts octaves from the tonic's staff step. With tonic 4, positions 4..10 give 0, 11
        // gives 1 and 3 gives -1. Positions below the tonic need their own branch because (3 - 4)
        // / 7 would truncate to 0.
        const int octave = p < tonic ? p / 7 - 1 : (p - tonic) / 7;
        // The digit is already written at this point, so skipping here drops only the dots: none
        // are needed in the home octave, and none are drawn beyond two octaves.
        if (octave == 0 || octave < -2 || octave > 2) continue;
        // The maximum keeps the text top at the row's top when the digit is taller than the row.
        const int textTop = row.top + std::max(0, (row.bottom - row.top - size.height) / 2);
        const int cx = left + size.width / 2;
        // Dots for higher octaves end where the text begins, and those for lower octaves start
        // where it ends.
        const int y0 = octave > 0 ? textTop - 2 * d : textTop + size.height;
        const int y1 = y0 + 2 * d;
        const auto dot = [&](int x0, int x1) { list->AddEllipse({x0 - ox, y0 - oy, x1 - ox, y1 - oy}, colour, true); };
        if (octave == 1 || octave == -1) {
            dot(cx - d, cx + d);
        } else {
            // A pair straddles the digit's centre with a gap of 2 * d. For cx = 50 and d = 2 the
            // dots cover 44..48 and 52..56.
            dot(cx - 3 * d, cx - d);
            dot(cx + d, cx + 3 * d);
        }
    }
}
