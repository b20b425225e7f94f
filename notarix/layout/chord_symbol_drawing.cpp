// One chord symbol above the staff, with its sharps and flats as notation glyphs.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/note_item_list.h"
#include "layout/track_draw_state.h"
#include "layout/track_drawing.h"
#include "midi/mng_code.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"
#include "score/chord_text.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws a chord entry's text unit by unit above a measure, switching to the accidental font for
// each 'b' and '#'. The symbol starts near its tick but never left of lastChordEndX in the track's
// draw state, which it then moves past its own end, so symbols on a line depend on being drawn
// from left to right. Its colour changes when the notes at the same tick reach up into the text.
// The result gives the symbol's extent both in ticks and as a width.
constexpr uint32_t kCollisionColour = 0xFF0000;
constexpr int kFontSlotChordAccidental = 1;
// The most UTF-16 units drawn.
constexpr size_t kMaxChordUnits = 49;

// Cuts a UTF-16 text to at most max units without splitting a surrogate pair.
void CutUnits(std::u16string& text, size_t max) {
    if (text.size() <= max) return;
    size_t n = max;
    // A high surrogate in the last kept place would lose its partner, so it goes too: with a limit
    // of 49 and one at index 48, 48 units stay.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.resize(n);
}

}  // namespace

DrawnChord CKScoreTrack::DrawChordSymbol(NoteItemList* list, const StaffLayout* layout,
                                         const CKScorePart* measure, int entry) const {
    if (list == nullptr || layout == nullptr || measure == nullptr || staff == nullptr || trackSlot != 0) return {};
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->chords || entry < 0 || entry >= static_cast<int>(song->chords->entries.size()))
        return {};
    const CodeEntry* chord = song->chords->entries[entry].get();
    if (chord == nullptr) return {};
    const bool print = layout->IsPrint();
    if ((print && layout->printFontReserved == 0) || chord->shownRoot[0] == '\0' ||
        measure->noAccidentals != 0)
        return {};
    const int tick = chord->endTick;

    const CKScoreNoteLine* found = nullptr;
    {
        const auto& lines = noteLines[0];
        const int count = static_cast<int>(lines.size());
        for (int i = std::max(measure->firstLine[0], 0);
             i < measure->firstLine[0] + measure->lineCount[0] && i < count; ++i) {
            const CKScoreNoteLine* line = lines[i].get();
            // The end is exclusive, so a tick where two lines meet belongs to the later one; the
            // sum is taken in 64 bits because tick plus duration could overflow an int.
            if (line != nullptr && line->tick <= tick && tick < int64_t{line->tick} + line->duration) {
                found = line;
                break;
            }
        }
    }

    const std::string text = PrintedChordText(*this, measure, entry);
    std::u16string units = Utf8ToUtf16String(text.c_str());
    CutUnits(units, kMaxChordUnits);

    DrawStateGuard guard(list);
    const FontHolder* chordFont = &layout->fonts[kFontSlotChord];
    const FontHolder* accidentalFont = &layout->fonts[kFontSlotChordAccidental];
    list->font = chordFont;
    const LOGFONTA* logFont = chordFont->Font();
    const int fontHeight = logFont != nullptr ? std::abs(logFont->height) : 0;
    // Rounds the half up, so a height of 15 gives 8 and the collision test below reaches 7 under
    // the top.
    const int fontHalf = static_cast<int>(fontHeight / 2.0 + 0.5);

    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const int top = measure->yShift + GetScaledLineSpace() - layout->scaledBase2;
    const int y = top - oy;
    // The x is taken one tick after the chord's own, except at the largest int, where adding one
    // would overflow.
    const int after = tick < INT32_MAX ? tick + 1 : tick;
    TrackDrawState& state = *DrawStateOf(*this);  // the staff is there
    int x = std::max(GetTickX(measure, after) + layout->scaledBase1 - ox, state.lastChordEndX);

    const uint32_t chordColour = print ? static_cast<uint32_t>(layout->printFont1.attributes[2]) : layout->scaledColours[0];
    uint32_t colour = chordColour;
    // Only a line that starts exactly at the chord's tick is tested; one that merely sounds
    // through it keeps the normal colour.
    if (found != nullptr && found->tick == tick && chordColour != layout->scaledColours[1]) {
        const int textBottom = top + fontHeight - fontHalf;
        int highest = INT32_MAX;
        for (int e = 0; e < found->GetNoteCount(); ++e)
            if (const CKScoreNote* note = GetNote(found->GetNoteIndex(e)))
                highest = std::min(highest, GetNoteY(note, layout, measure, false));
        // For stem direction 1 the stem's end can lie above the heads, so it counts as well.
        // Smaller y is higher on the page.
        if (found->stemDir2 == 1)
            highest = std::min(highest, GetPositionY(layout, measure, found->GetStemEnd(1), false) - GetStemLength());
        if (highest <= textBottom) colour = kCollisionColour;
    }

    list->curColour = colour;
    list->curValue = 1;
    list->curLineTag = 0;
    const double spacing = print ? 1.0 : View().chordLetterSpacing;
    const int glyphDrop = layout->chordTextSize / 3 + 1;
    int width = 0;
    const size_t n = units.size();
    // Runs one step past the text: the closing step adds an empty string, advances by nothing and
    // leaves the chord font selected.
    for (size_t k = 0; k <= n; ++k) {
        const char16_t c = k < n ? units[k] : u'\0';
        int advance;
        if (c == u'b' || c == u'#') {
            list->font = accidentalFont;
            const char16_t code = c == u'b' ? GlyphAt(SymbolGlyphTable, SymbolGlyph::ChordFlat) : GlyphAt(SymbolGlyphTable, SymbolGlyph::ChordSharp);
            advance = DrawGlyph(list, x, y + glyphDrop, code).width;
        } else {
            list->font = chordFont;
            const char16_t one[2] = {c, 0};
            list->AddText(x, y, one, 1.0, -1, -1, 0, 0);
            advance = c == u'\0' ? 0 : list->TextExtent(one).width;
        }
        // Each step is cut to a whole number before it is added, so x and width stay in agreement:
        // an advance of 7 at spacing 1.5 moves both by 10.
        const int step = static_cast<int>(advance * spacing);
        x += step;
        width += step;
    }
    state.lastChordEndX = x + GetLineSpace();

    int span = 0;
    if (staff->Spacing()) {
        // x is relative to the view, so the origin goes back on, and the signature widths come
        // off, before the position is turned into a tick.
        const int endX = x + ox - measure->timeSigWidth - measure->keySigWidth;
        const int64_t endTick = int64_t{measure->startTick} + staff->Spacing()->XToTick(endX, measure, this);
        // An end before the chord's tick gives a span of 0, and the 64-bit difference is capped
        // before it is narrowed.
        span = static_cast<int>(std::clamp<int64_t>(endTick - tick, 0, INT32_MAX));
    }
    return {span, width};
}
