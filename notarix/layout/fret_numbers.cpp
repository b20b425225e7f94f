// Fret numbers of tablature notes, with the ukulele's alternative on the fourth string.
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_drawing.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws one tablature note's fret number, or a slash for a fixed-position note, on the line of its
// string. On ukulele tracks an open fourth string is shown as fret 3 of the second string, and
// some notes get a second number in another colour on the fourth string. Strings count from 1 at
// the top of the staff.
constexpr int kFirstFretRow = 9;
constexpr int kHighestFret = 24;
constexpr uint32_t kAlternativeColour = 0x0000FF;

// Ukulele notes that can also be played on the fourth string: {string, fret} -> that fret.
struct FourthStringAlternative {
    int string;
    int fret;
    int alternative;
};
// The first row belongs to the move in DrawFretNumber: the note shown on string 2 as 3 still gets
// its 0 on the fourth string.
constexpr FourthStringAlternative kFourthStringAlternatives[] = {{4, 0, 0}, {1, 0, 2}, {1, 1, 3}};

// Fret numbers run across rows 9 to 11 of the text glyphs, ten to a row; 0 past fret 24.
char16_t FretGlyph(int fret) {
    if (fret < 0 || fret > kHighestFret) return 0;
    // Fret 17 is row 10, column 7.
    return TextGlyphTable[kFirstFretRow + fret / 10][fret % 10];
}

}  // namespace

void CKScoreTrack::DrawFretNumber(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                  const CKScoreNoteLine* line, const CKScoreNote* note, int x) const {
    if (list == nullptr || layout == nullptr || measure == nullptr || note == nullptr) return;
    if (note->tabFret < 0) return;
    const int givenString = note->tabString;
    const int givenFret = note->tabFret;
    int string = givenString;
    int fret = givenFret;
    const bool ukulele = (flags & kUkuleleTab) != 0;
    if (ukulele && string == 4 && fret == 0) {
        string = 2;
        fret = 3;
    }
    const char16_t code = note->fixedPosition != 0 ? GlyphAt(SymbolGlyphTable, SymbolGlyph::Slash) : FretGlyph(fret);
    // Leaves before the list's font is changed, so nothing needs restoring here.
    if (code == 0) return;
    const int ls = GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const int staffTop = GetStaffTopY(layout) + measure->yShift;
    const int box = GetNoteLineHeadWidth(nullptr, line, nullptr);
    const FontHolder* savedFont = list->font;
    list->font = &layout->fonts[kFontSlotNotation];
    DrawGlyph(list, x - ox, staffTop + (string - 1) * ls - oy, code, box);
    if (ukulele && note->tabHandPosition == 0) {
        for (const FourthStringAlternative& alt : kFourthStringAlternatives) {
            // Compares the note's own string and fret, not the moved ones; after the move, string
            // 4 fret 0 would no longer match its row.
            if (alt.string != givenString || alt.fret != givenFret) continue;
            const uint32_t savedColour = list->curColour;
            list->curColour = kAlternativeColour;
            list->curValue = 0;
            list->curLineTag = 1;
            // Three line spaces below the top line is the fourth string.
            DrawGlyph(list, x - ox, staffTop + 3 * ls - oy, FretGlyph(alt.alternative), box);
            list->curColour = savedColour;
            break;
        }
    }
    list->font = savedFont;
}
