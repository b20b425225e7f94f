// Drawing: one measure of a track: bar lines, clef, key and time signatures, numbers, tempo and chords.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_draw_state.h"
#include "layout/track_drawing.h"
#include "midi/mng_code.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws one visible measure of a track into an item list, with one entry point for the screen and
// one for print. Both look up the measure, find its staff top and system start, and then add
// signatures, number, octave lines, chords, note contents and bar lines through shared helpers.
// StartDrawingMeasure has to run before the helpers, because the time signature and clef change
// ask DrawnMeasure which measure is meant. The list's colour, font, pen and tags act as shared
// state, so a helper that changes them restores or resets them. Positions have the view origin
// subtracted on their way to the list.
constexpr int kSharpPositions[7] = {10, 7, 11, 8, 5, 9, 6};
// Positions count half line spaces upward from five line spaces below the staff top, so 10 is the
// top line and 2 the bottom line of a five-line staff. The first flat, at 6, falls on the middle
// line.
constexpr int kFlatPositions[7] = {6, 9, 5, 8, 4, 7, 3};

constexpr uint32_t kRhythmTrackFlags = 0x2000 | 0x4000;

// Played passes of the shown measures before a visible index, counted on by the staff's draw state.
int PlayedPassesBefore(const CKScoreTrack& track, int visibleIndex) {
    // A track without a draw state is counted with a temporary counter, which carries nothing over
    // to the next call.
    if (TrackDrawState* state = DrawStateOf(track)) return state->playedParts.PassesBefore(track, visibleIndex);
    return PlayedPartCounter().PassesBefore(track, visibleIndex);
}

void StartSystemChords(const CKScoreTrack& track) {
    // Forgets where the last chord's text ended, so that a chord drawn earlier does not push the
    // first one of the new system.
    if (TrackDrawState* state = DrawStateOf(track)) state->lastChordEndX = 0;
}

// Bar-flag groups that ask for a double bar: {mask, the flag that alone does not}.
struct BarGroup {
    uint64_t mask;
    uint64_t plain;
};
// Tested on the measure after the bar line, while kThisMeasureGroups is tested on the measure
// before it. The groups are independent, and one that is met is enough.
constexpr BarGroup kNextMeasureGroups[] = {{0x10000 | 0x80000 | 0x400000, 0x10000},
                                           {0x80 | 0x400 | 0x2000, 0x80}};
constexpr BarGroup kThisMeasureGroups[] = {{0x100 | 0x800 | 0x4000, 0x100},
                                           {0x20000 | 0x100000 | 0x800000, 0x20000}};

// The plain flag switches its group off even beside other flags: with the first group, 0x80000
// asks for a double bar, but 0x90000, which also holds 0x10000, does not.
bool MeetsGroup(uint64_t flags, const BarGroup& group) {
    return (flags & group.mask) != 0 && (flags & group.plain) == 0;
}

bool DrawsSignatures(const CKScoreTrack& track, const CKScorePart* measure) {
    const uint32_t flags = track.flags;
    // Signatures need either exactly the initial flags or at least one of these four bits.
    if (flags != CKBaseTrack::kInitialFlags && (flags & (0x100 | 0x400 | 0x2000 | 0x4000)) == 0) return false;
    // A drum kit measure with layout bit 8 shows none; without a measure that exception cannot
    // apply.
    return !(track.IsDrumKit() && measure != nullptr && (measure->staffLayout & 8) != 0);
}

// Rhythm tracks take the clef from the measure, so it can differ from measure to measure; other
// tracks use their own clef, as does a rhythm track when no measure is given.
int TrackClef(const CKScoreTrack& track, const CKScorePart* measure) {
    if ((track.flags & kRhythmTrackFlags) != 0 && measure != nullptr) return measure->clefs[0];
    return track.clef;
}

// Clef word -> SymbolGlyphTable cell and its centre in line spaces below the top line.
struct ClefCell {
    int clef;
    int row;
    int column;
    int lineSpaces;
};
constexpr ClefCell kClefCells[] = {{4, 0, 5, 1}, {5, 3, 7, 1}, {6, 0, 4, 2}, {2, 3, 6, 3}, {3, 3, 5, 3}};
// Stands in for clef values that kClefCells does not list.
constexpr ClefCell kTrebleCell = {0, 0, 3, 3};

// Relies on systemStarts being in ascending order, since the last start not after m wins. With
// starts 0, 4 and 8, measure 6 belongs to the system at 4; an empty list gives 0.
int FirstPartOfSystem(const CKScoreTrack& track, int m) {
    int start = 0;
    for (int s : track.systemStarts)
        if (s <= m) start = s;
    return start;
}

}  // namespace

// The size of key gives the number of signs and its sign picks sharps or flats. To cancel a key,
// pass the old key and not the new one: the naturals then stand where its accidentals stood.
void CKScoreTrack::DrawKeySignature(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                                    int x, int y, int key, bool cancel) const {
    if (list == nullptr || layout == nullptr || key == 0 || !DrawsSignatures(*this, measure)) return;
    const uint32_t saved = list->curColour;
    list->curColour = layout->fixedColour3Copy;
    const char16_t code = cancel ? GlyphAt(SymbolGlyphTable, SymbolGlyph::Natural) : key > 0 ? GlyphAt(SymbolGlyphTable, SymbolGlyph::KeySharp) : GlyphAt(SymbolGlyphTable, SymbolGlyph::KeyFlat);
    const int* positions = key > 0 ? kSharpPositions : kFlatPositions;
    const int clef = TrackClef(*this, measure);
    // The tables fit the treble clef. Clefs 4 and 5 shift the signs down by two half spaces, so
    // the first sharp moves from the top line to the line below; clef 6 shifts them by one.
    const int offset = clef == 4 || clef == 5 ? -2 : clef == 6 ? -1 : 0;
    const int ls = GetLineSpace();
    int at = x + layout->metric[DisplayMetric::KeySigOffset];
    // Limited to 7, the length of the position tables.
    for (int k = 0; k < std::min(std::abs(key), 7); ++k) {
        // Halving comes last so that half spaces are not lost early. With a line space of 8 and no
        // offset, the second sharp at 7 gives y + 40 - 28, or 12 below the top: one and a half
        // spaces.
        const int gy = y + 5 * ls - ((positions[k] + offset) * ls) / 2;
        at += DrawGlyph(list, at - layout->viewOrigin[0], gy - layout->viewOrigin[1], code).width;
    }
    list->curColour = saved;
}

void CKScoreTrack::DrawTimeSignature(NoteItemList* list, const StaffLayout* layout, int x, int y, int upper,
                                     int lower) const {
    if (list == nullptr || layout == nullptr) return;
    // The measure comes from DrawnMeasure, not from a parameter, so the right one must have been
    // started before this call.
    if (!DrawsSignatures(*this, GetVisiblePart(DrawnMeasure(*this)))) return;
    const uint32_t saved = list->curColour;
    list->curColour = layout->stemColour;
    const int ls = GetLineSpace();
    const int gx = x + layout->staffSizeCopy4 - layout->viewOrigin[0];
    // Draws one number at a height given before the view origin is taken off. A 12 has a glyph of
    // its own; other numbers from 10 up are set digit by digit, each moved on by the width of the
    // one before.
    const auto number = [&](int value, int gy) {
        gy -= layout->viewOrigin[1];
        if (value == 12) {
            DrawGlyph(list, gx, gy, GlyphAt(TextGlyphTable, TextGlyph::TimeSignatureTwelve));
            return;
        }
        if (value < 10) {
            // The clamp keeps a negative value inside the digit row by drawing it as 0.
            DrawGlyph(list, gx, gy, TextGlyphTable[TextGlyph::kTimeSignatureDigitRow][std::clamp(value, 0, 9)]);
            return;
        }
        int at = gx;
        for (char digit : std::to_string(value)) at += DrawGlyph(list, at, gy, TextGlyphTable[TextGlyph::kTimeSignatureDigitRow][digit - '0']).width;
    };
    // One and three line spaces below the top are the middles of the upper and lower halves of a
    // five-line staff.
    number(upper, y + ls);
    number(lower, y + 3 * ls);
    list->curColour = saved;
}

void CKScoreTrack::DrawClefChange(NoteItemList* list, const StaffLayout* layout) const {
    if (layout == nullptr) return;
    const CKScorePart* measure = GetVisiblePart(DrawnMeasure(*this));
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    const int ls = GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // Measured back from the right edge, so the new clef stands at the end of the measure, in the
    // width set aside for it.
    int x = measure->x + measure->width - measure->clefChangeWidth;
    const int y = measure->yShift + GetStaffTopY(layout);
    const int box = layout->staffSize3x;
    const auto glyphAt = [&](int row, int column, int gy) {
        DrawGlyph(list, x - ox, gy - oy, SymbolGlyphTable[row][column], box);
    };
    // Two blocks, each half a line space wide with half a space between them: with a line space of
    // 8 they cover x + 4 to x + 8 and x + 12 to x + 16. This test comes first, so it wins over the
    // tab and rhythm flags.
    if (IsDrumKit() && (measure->staffLayout & 8) != 0) {
        list->AddBeam(x + ls / 2 - ox, y + ls - oy, x + ls - ox, y + ls - oy, 2 * ls, layout->noteColour, 0);
        list->AddBeam(x + 3 * ls / 2 - ox, y + ls - oy, x + 2 * ls - ox, y + ls - oy, 2 * ls, layout->noteColour, 0);
    } else if (flags & kGuitarTab) {
        glyphAt(0, 8, y + ls);
    } else if (flags & kUkuleleTab) {
        glyphAt(0, 8, y);
    } else if (flags & kRhythmTrackFlags) {
        // Rhythm tracks read the measure's clef, not the track's, and their sign starts one line
        // space further left. The heights match those that kClefCells gives for clef 4 and the
        // treble.
        x -= ls;
        if (measure->clefs[0] == 4) glyphAt(10, 1, y + ls);
        else glyphAt(10, 0, y + 3 * ls);
    } else {
        ClefCell cell = kTrebleCell;
        for (const ClefCell& entry : kClefCells)
            if (entry.clef == clef) cell = entry;
        glyphAt(cell.row, cell.column, y + cell.lineSpaces * ls);
    }
}

void CKScoreTrack::DrawMeasureNumber(NoteItemList* list, const StaffLayout* layout, int x, int y,
                                     int measureIndex, int explicitNumber) const {
    if (list == nullptr || layout == nullptr) return;
    // An explicit number of 0 means none was given, and the number is counted: if the measures
    // before make 8 played passes, this one is 9. Repeats thus raise the numbers after them.
    const int number = explicitNumber != 0 ? explicitNumber : 1 + PlayedPassesBefore(*this, measureIndex);
    const uint32_t savedColour = list->curColour;
    const FontHolder* savedFont = list->font;
    const CKScorePart* part = GetVisiblePart(measureIndex);
    list->curColour = part != nullptr && IsSectionPart(part) ? 0x0000FF
                                                             : static_cast<uint32_t>(layout->metric[DisplayMetric::PartNoColour]);
    list->font = &layout->fonts[4];
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    const TextExtentSize size = list->TextExtentUtf8(text);
    // The text's height is taken off so that it ends 2 units above y, whatever the font size.
    list->AddTextUtf8(text, x - layout->viewOrigin[0], y - size.height - 2 - layout->viewOrigin[1]);
    list->curColour = savedColour;
    list->font = savedFont;
}

void CKScoreTrack::DrawTempoMark(NoteItemList* list, const StaffLayout* layout,
                                 const CKScorePart* measure) const {
    const ScoreData* song = GetScoreData();
    if (list == nullptr || layout == nullptr || measure == nullptr || song == nullptr || song->tempoMap == nullptr)
        return;
    const auto& entries = song->tempoMap->entries;
    const int selected = layout->rap1StartTempoIndex;
    // An index outside the tempo list, or an empty entry, draws nothing at all, not even the tempo
    // text.
    if (selected < 0 || selected >= static_cast<int>(entries.size()) || entries[selected] == nullptr) return;
    const int ls = GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // The text box starts three line spaces above the staff and is two high, which leaves one line
    // space free over the top line.
    const int y0 = GetStaffTopY(layout) + measure->yShift - 3 * ls;
    int x = measure->x;
    // Where a meter starts, and in the first measure, the mark moves right past the key signature.
    if (measure->meterStart != 0 || measure->visibleIndex == 0) x += measure->keySigWidth;
    const int right = x + layout->systemWidth;
    const uint32_t savedColour = list->curColour;
    const FontHolder* savedFont = list->font;
    list->curColour = layout->fixedColour4Copy;
    // Texts share the same top, bottom and right edge and differ only in where they begin, which
    // keeps them on one line.
    const auto boxed = [&](const char* text, int left, int flags) {
        ItemBox box{left - ox, y0 - oy, right - ox, y0 + 2 * ls - oy};
        list->AddAlignedText(text, &box, flags);
    };
    const char* tempoText = song->tempoText ? song->tempoText->c_str() : nullptr;
    if (View().headerMetronome) {
        list->font = &layout->fonts[0];
        // The note sits on the middle line of the number's box.
        x += DrawGlyph(list, x - ox, y0 + ls - oy, GlyphAt(NoteGlyphTable, NoteGlyph::MetronomeQuarter)).width;
        list->font = &layout->fonts[4];
        boxed("=", x + 5, 0x24);
        char number[16];
        std::snprintf(number, sizeof number, "%d", entries[selected]->bpm);
        // Measured while the number's font is still set, since extents follow the list's current
        // font. With x at 100 and an equals sign 7 wide, the sign starts at 105 and the number at
        // 115.
        const int equalsWidth = list->TextExtentUtf8("=").width;
        const int numberLeft = x + equalsWidth + 8;
        boxed(number, numberLeft, 0x24);
        if (tempoText != nullptr && tempoText[0] != '\0') {
            // Must be measured before the font changes for the tempo text, or the gap after the
            // number would be wrong.
            const int numberWidth = list->TextExtentUtf8(number).width;
            list->font = &layout->fonts[8];
            boxed(tempoText, numberLeft + ls + numberWidth, 4);
        }
    } else if (tempoText != nullptr && tempoText[0] != '\0') {
        list->font = &layout->fonts[8];
        boxed(tempoText, x + 5 + ls, 4);
    }
    list->curColour = savedColour;
    list->font = savedFont;
}

void CKScoreTrack::DrawCarriedLyricExtenders(NoteItemList* list, const StaffLayout* layout,
                                             const CKScorePart* measure) const {
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    if (layout->noteNameMode == 2 || layout->noteNameMode == 3) return;
    // A melismaEnd of 0 keeps this value, so the extender runs through to the measure's right
    // edge; a positive one names the note line where it stops.
    int endX = measure->x + measure->width;
    if (measure->melismaEnd != 0) {
        const auto& lines = noteLines[0];
        const int count = static_cast<int>(lines.size());
        if (measure->melismaEnd < 0 || measure->melismaEnd >= count) return;
        const CKScoreNoteLine* line = lines[measure->melismaEnd].get();
        if (line == nullptr || line->IsRest()) return;
        // A melisma begun inside the measure has its syllable's own extender; only one the measure's
        // first line continues from an earlier measure is carried, up to its last line.
        const int first = measure->firstLine[0];
        if (line->melismaFirst >= first) {
            const CKScoreNoteLine* opening = first >= 0 && first < count ? lines[first].get() : nullptr;
            if (opening == nullptr || opening->melismaFirst < 0 || opening->melismaFirst >= first ||
                opening->melismaLast < first || opening->melismaLast >= count)
                return;
            line = lines[opening->melismaLast].get();
            if (line == nullptr || line->IsRest()) return;
        }
        // Ends at the right edge of the last note's head rather than at its left.
        endX = GetTickX(measure, line->tick) + GetNoteLineHeadWidth(list, line, nullptr);
    }
    const LOGFONTA* lyricFont = layout->fonts[kFontSlotLyric].Font();
    // Windows font heights may be negative, to mean character height, so the size is taken without
    // its sign.
    const int h = lyricFont != nullptr ? std::abs(lyricFont->height) : 0;
    const int band = GetLyricBandHeight(measure);
    // The middle of the lyric band: a band of 30 with a font of 12 gives 9 + 6 = 15. The vertical
    // view origin is already taken off here, while the horizontal one is taken off at the call.
    const int y = measure->yShift + GetStaffAreaHeight(measure) + (band - h) / 2 + h / 2 - layout->viewOrigin[1];
    const NoteItemPen pen{0, std::max(1, layout->metric[DisplayMetric::ExtenderWidth]), layout->IsPrint() ? 0u : layout->nameColour};
    const NoteItemPen* savedPen = list->pen;
    // The list now points at a local pen, so the saved one has to be put back before the function
    // returns.
    list->pen = &pen;
    list->curValue = 1;
    list->curLineTag = 2;
    const int ox = layout->viewOrigin[0];
    for (int k = 0; k < std::max(1, measure->GetRepeatCount()); ++k)
        list->AddLine(measure->x - ox, y, endX - ox, y, -1, 6);
    list->pen = savedPen;
    list->curValue = 0;
    list->curLineTag = 1;
}

namespace {

// Everything between the signatures and the bar lines that the two measure twins share.
struct MeasureFrame {
    const CKScorePart* measure;
    int m;
    int top;     // staff top T
    int start;   // first measure of the system
};

}  // namespace

static void DrawBarLines(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                         const MeasureFrame& f, int visibleCount) {
    const int ls = track.GetLineSpace();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // A staff of n lines has n - 1 spaces: five lines with a line space of 8 end 32 below the top.
    const int bottom = f.top + (track.StaffLineCount() - 1) * ls;
    int top = f.top;
    // The second of the rhythm tracks starts its bar line up at the first visible track, three
    // line spaces below that staff's top, so the line also spans the gap between the two.
    if ((track.flags & kRhythmTrackFlags) != 0 && track.trackSlot == 1 && track.staff != nullptr) {
        if (const CKScoreTrack* first = track.staff->VisibleTrack(0))
            top = first->SystemStaffTop(layout, track.curSystem) + 3 * first->GetLineSpace();
    }
    const NoteItemPen pen{0, 1, layout->noteColour};
    const NoteItemPen* savedPen = list->pen;
    list->pen = &pen;
    list->curValue = 0;
    list->curLineTag = 1;
    const int right = f.measure->x + f.measure->width - 1;
    const int gap = layout->metric[DisplayMetric::BarGap];
    // The last visible measure gets the closing bar: a thick line built from strokes side by side,
    // and a thin one to its left. With right at 500, a width of 3 and a gap of 4, the strokes fall
    // on 500, 499 and 498 and the thin line on 494.
    if (f.m + 1 == visibleCount) {
        const int k = std::max(1, layout->metric[DisplayMetric::EndBarWidth]);
        for (int j = 0; j < k; ++j) list->AddLine(right - j - ox, top - oy, right - j - ox, bottom + 1 - oy, -1, 0);
        const int thin = right - (k - 1) - gap;
        list->AddLine(thin - ox, top - oy, thin - ox, bottom + 1 - oy, -1, 1);
        if (layout->IsPrint() && layout->PrintReflow() == 2 && (track.voice & 0x100) != 0 &&
            layout->printStyle[PrintStyle::FineCount] > 0) {
            const uint32_t savedColour = list->curColour;
            const FontHolder* savedFont = list->font;
            list->curColour = 0xFF0000;
            list->font = &layout->fonts[4];
            const int w = list->TextExtentUtf8("Fine").width;
            // Set flush with the measure's right edge by taking off its own width, which is why
            // the font is chosen before measuring.
            list->AddTextUtf8("Fine", f.measure->x + f.measure->width - w - ox, bottom - oy, -1, 0);
            list->curColour = savedColour;
            list->font = savedFont;
        }
    } else {
        // At least one stroke is drawn, even if the layout gives a width of 0.
        const int k = std::max(1, layout->stemGap);
        for (int j = 0; j < k; ++j) list->AddLine(right - j - ox, top + 1 - oy, right - j - ox, bottom - oy, -1, 1);
        bool twice = false;
        if (const CKScorePart* next = track.GetVisiblePart(f.m + 1)) {
            // A key or meter change in the next measure also asks for a double bar, so the
            // decision needs a look ahead; without a next measure only this one's flags count.
            twice = next->keyStart != 0 || next->meterStart != 0;
            for (const BarGroup& group : kNextMeasureGroups) twice = twice || MeetsGroup(next->barFlags, group);
        }
        for (const BarGroup& group : kThisMeasureGroups) twice = twice || MeetsGroup(f.measure->barFlags, group);
        if (twice) {
            const int thin = right - (k - 1) - gap;
            list->AddLine(thin - ox, top + 1 - oy, thin - ox, bottom - oy, -1, 1);
        }
    }
    list->pen = savedPen;
}

static void DrawSignatures(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                           const MeasureFrame& f) {
    const CKScorePart* measure = f.measure;
    // The key is repeated at the head of every system, even where it does not change.
    if (measure->keyStart != 0 || f.m == f.start) {
        if (measure->keySig != 0) {
            track.DrawKeySignature(list, layout, measure, measure->x, f.top, measure->keySig, false);
        } else if (measure->keyStart != 0 && f.m > 0) {
            // Reached when the key changes to one without accidentals: naturals cancel the
            // previous measure's key. If that key was empty too, DrawKeySignature draws nothing.
            if (const CKScorePart* prev = track.GetVisiblePart(f.m - 1))
                track.DrawKeySignature(list, layout, measure, measure->x, f.top, prev->keySig, true);
        }
    }
    const uint8_t* shown = measure->shownTimeSig;
    // The lower number is stored first, hence the swapped arguments. A time signature of 2 over 2
    // is left out, and the others stand to the right of the key signature's width.
    if ((measure->meterStart != 0 || f.m == 0) && !(shown[0] == 2 && shown[1] == 2))
        track.DrawTimeSignature(list, layout, measure->x + measure->keySigWidth, f.top, shown[1], shown[0]);
}

// Chords of the measure, each once: a chord at the tick of the one before or under its drawn
// text is skipped.
static void DrawChords(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                       const CKScorePart* measure) {
    const ScoreData* song = track.GetScoreData();
    if (song == nullptr || song->chords == nullptr) return;
    // Starting values that let the first chord through, as no earlier tick or text can block it.
    // Both begin anew in each measure.
    int64_t lastTick = -1;
    int64_t lastEnd = std::numeric_limits<int64_t>::min();
    for (int c = measure->firstChord; c < measure->firstChord + measure->chordCount; ++c) {
        const CodeEntry* chord = song->chords->GetAt(c);
        // If a chord at tick 480 spans 300 ticks, its text ends at 780: one at 700 is skipped and
        // one at 960 is drawn. A skipped chord does not move these limits.
        if (chord == nullptr || chord->endTick == lastTick || chord->endTick < lastEnd) continue;
        const DrawnChord drawn = track.DrawChordSymbol(list, layout, measure, c);
        lastTick = chord->endTick;
        lastEnd = int64_t{chord->endTick} + drawn.span;
    }
}

// With overlayOnly set, only DrawPartContents adds to the list; signatures, numbers, chords,
// extenders and bar lines are left out.
void CKScoreTrack::DrawMeasure(NoteItemList* list, const StaffLayout* layout, int system, int firstPart, int i,
                               bool overlayOnly) const {
    const int m = firstPart + i;
    const CKScorePart* measure = GetVisiblePart(m);
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    // Items added from here on can be traced to their measure and track; both tags go back to -1
    // at the end so that later items are not credited to this measure.
    list->curTag1 = m;
    list->curTag2 = trackSlot;
    StartDrawingMeasure(*this, m);
    const int top = SystemStaffTop(layout, system);
    const MeasureFrame f{measure, m, top, FirstPartOfSystem(*this, m)};
    // A chord running over the bar line pushes the next measure's first chord right, within one draw.
    if (m == f.start || i == 0) StartSystemChords(*this);
    if (!overlayOnly) {
        DrawSignatures(*this, list, layout, f);
        // The grade view numbers every measure.
        if (trackSlot == 0 && (m == f.start || layout->showAllPartNumbers != 0 || layout->IsGradeView()))
            DrawMeasureNumber(list, layout, m == f.start ? layout->SystemLeft(m) : measure->x,
                              top - layout->metric[DisplayMetric::PartNoOffset], m, 0);
        DrawOctaveLines(list, layout, measure, top);
        // Chords, like the measure number and tempo mark, belong to the whole system, so only the
        // track in slot 0 draws them.
        if (trackSlot == 0) DrawChords(*this, list, layout, measure);
        // A tempoFirst of 0 with a count above 0 picks the measure that holds the song's first
        // tempo entry, so the mark is not repeated at later changes.
        if (trackSlot == 0 && measure->tempoCount > 0 && measure->tempoFirst == 0 && staff != nullptr &&
            staff->scoreData != nullptr && staff->scoreData->tempoMap != nullptr) {
            const auto& entries = staff->scoreData->tempoMap->entries;
            const int selected = layout->rap1StartTempoIndex;
            if (selected >= 0 && selected < static_cast<int>(entries.size()) && entries[selected] != nullptr)
                DrawTempoMark(list, layout, measure);
        }
    }
    const uint32_t savedColour = list->curColour;
    list->curColour = layout->noteColour;
    list->curValue = 1;
    list->curLineTag = 1;
    DrawPartContents(list, layout, m, overlayOnly);
    list->curColour = savedColour;
    if (!overlayOnly) {
        // A melismaEnd of -1 means that no extender is carried into this measure.
        if (measure->melismaEnd != -1 && !IsTabTrack()) DrawCarriedLyricExtenders(list, layout, measure);
        // The count of visible measures tells DrawBarLines which one is last and gets the closing
        // bar.
        DrawBarLines(*this, list, layout, f, layout->visiblePartCount);
        if (measure->clefChange != 0) DrawClefChange(list, layout);
    }
    list->curValue = 0;
    list->curLineTag = 1;
    list->curTag1 = -1;
    list->curTag2 = -1;
}

// The print twin of DrawMeasure. It sets no measure or track tags, draws no tempo mark or carried
// lyric extenders, and adds the bar marks. The steps are written out in both, so a change to the
// shared order has to be made twice.
void CKScoreTrack::DrawPrintMeasure(NoteItemList* list, const StaffLayout* layout, int system, int firstPart,
                                    int i) const {
    const int m = firstPart + i;
    const CKScorePart* measure = GetVisiblePart(m);
    if (list == nullptr || layout == nullptr || measure == nullptr) return;
    StartDrawingMeasure(*this, m);
    const int top = SystemStaffTop(layout, system);
    const MeasureFrame f{measure, m, top, FirstPartOfSystem(*this, m)};
    // A chord running over the bar line pushes the next measure's first chord right, within one draw.
    if (m == f.start || i == 0) StartSystemChords(*this);
    DrawSignatures(*this, list, layout, f);
    // Numbers go on the first measure of each system unless the layout asks for all; the grade
    // view plays no part here.
    if (trackSlot == 0 && (m == f.start || layout->showAllPartNumbers != 0))
        DrawMeasureNumber(list, layout, m == f.start ? layout->SystemLeft(m) : measure->x,
                          top - layout->metric[DisplayMetric::PartNoOffset], m, 0);
    DrawOctaveLines(list, layout, measure, top);
    if (trackSlot == 0) DrawChords(*this, list, layout, measure);
    const uint32_t savedColour = list->curColour;
    list->curColour = layout->noteColour;
    list->curValue = 1;
    list->curLineTag = 1;
    DrawPartContents(list, layout, m, false);
    list->curColour = savedColour;
    DrawBarLines(*this, list, layout, f, layout->visiblePartCount);
    DrawBarMarks(list, layout, m);
    if (measure->clefChange != 0) DrawClefChange(list, layout);
    list->curValue = 0;
    list->curLineTag = 1;
}
