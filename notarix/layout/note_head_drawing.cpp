// Drawing: note heads with their accidentals and ledger lines, and hidden heads.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "layout/chord_neighbours.h"
#include "layout/glyph_index.h"
#include "layout/measure_glyph.h"
#include "layout/midi_staff.h"
#include "layout/note_drawing_common.h"
#include "layout/track_draw_state.h"
#include "layout/track_drawing.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"

using namespace notedrawing;

namespace {

// Writes one note into a NoteItemList as drawing records. DrawNote runs the sequence: ledger
// lines, head, an optional red second head, marks, dots, accidental and lyric; an invisible line
// goes to DrawHiddenNoteHead instead. The drawing methods take glyph, width and x from PlaceHead,
// so ledger lines and hidden heads stay aligned with normal ones. Positions are worked out in
// layout coordinates and become list coordinates once viewOrigin is subtracted. The accidental
// memory in TrackDrawState outlives a single call, so the order in which notes are drawn affects
// which accidentals appear.
constexpr uint32_t kRed = 0x0000FF;
constexpr int kFirstOpenHeadValue = 9;
// Either bit is enough to suppress the accidental in DrawNote.
constexpr uint32_t kTieContinues = 0x4000 | 0x8000;
constexpr int kCrossDrumHead = 3;

// Maps an accidental code to its cell in SymbolGlyphTable. Codes are compared for equality, not as
// bits, so a combined value such as 3 matches no entry and counts as no accidental.
struct AccidentalGlyph {
    int code;
    int row;
    int column;
};
constexpr AccidentalGlyph kAccidentalGlyphs[] = {{1, 2, 4}, {2, 4, 5}, {4, 4, 6}, {8, 2, 1}, {16, 2, 3}};

// Returns 0 for a code outside the table; DrawNote tests IsAccidentalCode first, so it does not
// draw that 0.
char16_t AccidentalGlyphCode(int accidental) {
    for (const AccidentalGlyph& g : kAccidentalGlyphs)
        if (g.code == accidental) return SymbolGlyphTable[g.row][g.column];
    return 0;
}

// Reverse lookup: a record does not say that it is an accidental, so StaggeredAccidentalX
// recognises one by its glyph. The test against 0 keeps an empty text from matching an empty table
// cell.
bool IsAccidentalGlyph(char16_t code) {
    for (const AccidentalGlyph& g : kAccidentalGlyphs)
        if (code != 0 && SymbolGlyphTable[g.row][g.column] == code) return true;
    return false;
}

// Records looked back over for the accidentals of the chord being drawn.
constexpr size_t kChordRecords = 48;
// Accidentals this many line spaces apart or more do not collide.
constexpr int kAccidentalClearance = 3;

// Left x of an accidental of width wa whose head starts at headLeft, both in list coordinates: an
// accidental of the same chord already written a sixth or less away pushes it further left.
int StaggeredAccidentalX(const NoteItemList* list, int headLeft, int top, int wa, int ls) {
    // Starts one unit clear of the head: with headLeft 100 and wa 8, x is 91 and the accidental
    // covers 91 to 98.
    int x = headLeft - wa - 1;
    const size_t count = list->Count();
    const size_t from = count > kChordRecords ? count - kChordRecords : 0;
    // A move to the left can run into a record that was already passed, so the scan repeats until
    // nothing moves. x only decreases and ends up clear of the record that pushed it, so a record
    // pushes at most once and the pass limit is sufficient.
    for (size_t pass = from; pass <= count; ++pass) {
        bool moved = false;
        for (size_t i = from; i < count; ++i) {
            const NoteItem& item = list->Item(i);
            if (item.kind != kNoteItemGlyph || item.text[1] != 0 || !IsAccidentalGlyph(item.text[0])) continue;
            const int left = item.x[0];
            const int itemTop = item.y[0];
            // Skips accidentals too far above or below, those at or right of the head, and those
            // more than eight widths to the left, which are too distant to matter here. top must
            // be in the same terms as the stored y[0].
            if (std::abs(itemTop - top) >= kAccidentalClearance * ls || left >= headLeft ||
                left < headLeft - 8 * std::max(wa, 1))
                continue;
            const char16_t text[2] = {static_cast<char16_t>(item.text[0]), 0};
            const int width = list->TextExtent(text).width;
            // Overlap of two half-open spans. With x 91, wa 8 and an existing accidental at 95 of
            // width 8, 95 < 99 and 91 < 103 hold, so x becomes 95 - 8 - 1 = 86.
            if (left < x + wa && x < left + width) {
                x = left - wa - 1;
                moved = true;
            }
        }
        if (!moved) break;
    }
    return x;
}

bool IsAccidentalCode(int accidental) {
    for (const AccidentalGlyph& g : kAccidentalGlyphs)
        if (g.code == accidental) return true;
    return false;
}

// Folds positions into array indices: 0 gives 0, -5 gives 5, and positive positions start at 21,
// so -20 to 0 stay apart from 1 upwards. The clamp keeps extreme positions inside the array, where
// they share the last slot.
int MemorySlot(int position) { return std::clamp(position <= 0 ? -position : position + 20, 0, kAccidentalMemorySlots - 1); }

// An INT32_MIN width is turned into 0 so that it cannot enter the x arithmetic of PlaceHead.
int GlyphWidth(NoteItemList* list, uint16_t code) {
    int w = 0;
    MeasureGlyph(code, list, &w, nullptr);
    return w == INT32_MIN ? 0 : w;
}

// Head glyph, its width and x of a note, with every shift but the displaced side.
struct HeadPlace {
    int x = 0;
    int width = 0;
    char16_t glyph = 0;
    bool drumLayout = false;
};

// The glyph is settled first, because the width comes from it and the later shifts are multiples
// of that width. The shift for a head on the other side of its stem is left to the callers, which
// know normalSide.
HeadPlace PlaceHead(const CKScoreTrack& track, NoteItemList* list, const CKScorePart* drawn,
                    const CKScorePart* source, const CKScoreNoteLine* line, const CKScoreNote* note) {
    HeadPlace place;
    // For a repeat pass the tick is moved into the drawn measure: drawn start 1920, source start 0
    // and line tick 480 ask for the x of tick 2400.
    place.x = LineX(track, drawn, source, line);
    const int row = ValueRow(line);
    // The cross or diamond choice wins over a fixed position: value code 8 still gives the cross,
    // 9 and above the diamond.
    if (track.HasCrossHead(note))
        place.glyph = row < kFirstOpenHeadValue ? GlyphAt(NoteGlyphTable, NoteGlyph::CrossHead) : GlyphAt(NoteGlyphTable, NoteGlyph::DiamondHead);
    else if (note->fixedPosition != 0)
        place.glyph = GlyphAt(SymbolGlyphTable, SymbolGlyph::Slash);
    else
        place.glyph = NoteGlyphTable[row][0];
    // A drum layout replaces whatever glyph was chosen above.
    place.drumLayout = IsDrumLayout(track, source);
    if (place.drumLayout) {
        place.glyph = note->drumHead == kCrossDrumHead ? GlyphAt(NoteGlyphTable, NoteGlyph::CrossHead)
                                                       : static_cast<char16_t>(track.GetNoteHeadGlyph(line, note));
        // Aligns right edges on an up-stem: if the line's head is 12 wide and this one 9, the head
        // moves 3 to the right and still meets the stem.
        if (line->stemDir2 == kStemUp)
            place.x += GlyphWidth(list, static_cast<uint16_t>(track.GetNoteLineHeadGlyph(line, list))) -
                       GlyphWidth(list, place.glyph);
    }
    place.width = track.IsTabTrack() ? track.GetNoteLineHeadWidth(list, line, nullptr) : GlyphWidth(list, place.glyph);
    const int w = place.width;
    // Down-stem chords with seconds move right by a full head, which leaves room for the heads
    // that DisplacedShift puts to the left of the stem.
    if (line->chordSeconds != 0 && line->stemDir2 == kStemDown) place.x += w;
    place.x += VoiceShiftWidth(track, line, w);
    if (track.HasCrossHead(note) && line->stemDir2 == kStemUp) place.x += 2;
    return place;
}

// Shift of a head moved to the other side of its stem.
int DisplacedShift(const StaffLayout* layout, const CKScoreNoteLine* line, int w) {
    const int overlap = layout->metric[DisplayMetric::StemOverlap];
    // With w 12 and an overlap of 1, a displaced head moves 11 right on an up-stem and 11 left
    // otherwise no; for a down-stem the shift is -11, so both heads overlap the stem by the same
    // amount.
    return line->stemDir2 == kStemDown ? overlap - w : w - overlap;
}

}  // namespace

// source holds the note and drawn is the measure it is placed in; they differ in repeat passes.
// With overlay set, fret numbers, drum heads, marks and dots are skipped, and a head or its ledger
// lines are skipped when HasRecentItem finds the same time and key near the end of the list.
void CKScoreTrack::DrawNote(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                            const CKScorePart* source, const CKScoreNoteLine* line, const CKScoreNote* note,
                            int entry, int voice, int stemEndY, bool normalSide, bool partner, bool noLyric,
                            bool overlay) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr ||
        note == nullptr)
        return;
    const bool lyricShown = layout->noteNameMode != 2 && layout->noteNameMode != 3 && !noLyric;
    // Shared by the hidden-line exit and the normal end of the method, so an invisible note still
    // gets its syllable or extender.
    const auto drawLyric = [&] {
        if (!lyricShown) return;
        if (line->hasLyric != 0) DrawNoteLyric(list, layout, drawn, note, voice, drawn != source ? 1 : 0);
        else if (line->inMelisma != 0) DrawLyricExtender(list, layout, drawn, source, line);
    };
    if (line->visible == 0) {
        if (View().editLyric && layout->IsPrint())
            DrawHiddenNoteHead(list, layout, drawn, source, line, note, normalSide);
        drawLyric();
        return;
    }

    uint32_t colour = layout->noteColour;
    const uint32_t* rt = staff != nullptr ? staff->recordColours : nullptr;
    // Without a staff or its recordColours, the layout's note colour stays in force for all
    // results.
    switch (note->matchResult) {
        case kMatchHit: if (rt) colour = rt[0]; break;
        case kMatchWrong: if (rt) colour = rt[2]; break;
        case kMatchMissed:
            if (note->practiceScore < 0) {
                // Unplayed notes share the wrong notes' colour, as the result's legend shows them.
                if (!overlay && rt) colour = rt[2];
            } else if (rt) {
                colour = rt[1];
            }
            break;
        case kMatchPartial: if (rt) colour = rt[1]; break;
        default: break;
    }
    bool ghost = note->grade != 0;
    // A nonzero grade normally adds a second head. If position plus grade reaches a range limit,
    // the head itself turns red instead: position 10, grade 3 and rangeTop 12 give 13, so no
    // second head is drawn. The 64-bit sum cannot overflow.
    if (note->grade != 0) {
        const int64_t moved = int64_t{note->position} + note->grade;
        if (moved >= rangeTop || moved <= rangeBottom) {
            colour = kRed;
            ghost = false;
        }
    }
    // Taken before the altered-note override below, so that override reddens the head but leaves
    // its accidental in the previous colour.
    const uint32_t accidentalColour = colour;
    uint8_t flagByte = 0;
    // Applies to notes without a match result, so practice colours are not overwritten.
    if (layout->alteredRed != 0 && note->keyAltered != 0 && layout->noteColour != layout->altColour &&
        note->matchResult == kMatchNone) {
        colour = kRed;
        flagByte = 1;
    }

    const bool spelled = IsSpelledPositionLine(line);
    // Ledger lines are written before the head so that the head lies on top of them in list order.
    if (!(overlay && list->HasRecentItem(note->time, note->key)))
        DrawLedgerLines(list, layout, drawn, source, line, note, normalSide, spelled);

    HeadPlace place = PlaceHead(*this, list, drawn, source, line, note);
    const int w = place.width;
    const int y = GetPositionY(layout, drawn, HeadPosition(note, spelled), spelled);
    const int displaced = normalSide ? 0 : DisplacedShift(layout, line, w);
    int x = place.x + displaced;
    // A nonzero noAccidentals on the source measure suppresses heads, marks and dots as well as
    // accidentals.
    const bool showsNotes = source->noAccidentals == 0;
    const bool tab = IsTabTrack();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];

    if (showsNotes) {
        const uint32_t saved = list->curColour;
        list->curColour = colour;
        // ItemsInAreas passes over records whose list value is 0, so heads are written with 1 and
        // the value goes back to 0 afterwards.
        list->curValue = 1;
        list->curLineTag = 1;
        if (tab) {
            if (!overlay) DrawFretNumber(list, layout, drawn, line, note, x);
        } else if (place.drumLayout) {
            if (!overlay) {
                DrawGlyph(list, x - ox, y - oy, place.glyph);
                if (note->drumHead == 14 || note->drumHead == 15)
                    DrawDrumHeadMark(list, layout, source, line, note, voice, x, stemEndY);
            }
        } else if (drawn == source) {
            if (!(overlay && list->HasRecentItem(note->time, note->key)))
                DrawGlyph(list, x - ox, y - oy, place.glyph, 0, 0, note->time, note->key, 0, flagByte);
        } else {
            // Heads of another pass are written even under overlay, and carry 7 where the
            // measure's own heads carry 0.
            DrawGlyph(list, x - ox, y - oy, place.glyph, 0, 0, note->time, note->key, 7, 0);
        }
        list->curColour = saved;
        list->curValue = 0;
        list->curLineTag = 1;
    }

    // The second head is offset by half of currentSize per grade step. Multiplying before halving
    // keeps the steps even: size 7 gives 3 for grade 1 and 7 for grade 2.
    if (ghost && showsNotes && !place.drumLayout && !tab) {
        const uint32_t saved = list->curColour;
        list->curColour = kRed;
        const int ghostY = y - static_cast<int>((int64_t{layout->currentSize} * note->grade) / 2);
        DrawGlyph(list, x - ox, ghostY - oy, place.glyph);
        list->curColour = saved;
    }

    if (note->mark != nullptr && !overlay && showsNotes)
        DrawNoteMarks(list, layout, drawn, line, note, voice, stemEndY, normalSide);

    // Dots and accidentals are measured from the undisplaced column, so the head's own side shift
    // is taken out again.
    x -= displaced;
    // Tablature ends here, before dots, accidentals and the lyric.
    if (tab) return;

    const int ls = GetLineSpace();
    if (IsDotted(line) && showsNotes && !overlay) {
        // Half the dot's size: a line space of 10 gives 2, so a dot is 4 across. With x 100, w 12
        // and no partner, left is 100 + 4 + 24 = 128 and right is 132.
        const int d = static_cast<int>(ls / 5.0 + 0.5);
        // Two dot widths clear of the head, so that the dot stays off an up-stem.
        int left = x + 2 * d + (partner ? w : 2 * w);
        if (!normalSide) left += w;
        int right = left + 2 * d;
        int top = y - d;
        int bottom = y + d;
        // Even positions lie on a line, so the dot is raised into the space above: a line space of
        // 9 gives (3 - 9) / 2 = -3.
        if (HeadPosition(note, spelled) % 2 == 0) {
            const int lift = (ls / 3 - ls) / 2;
            top += lift;
            bottom += lift;
        }
        const ListStyleScope scope(list);
        list->curValue = 1;
        list->curLineTag = 1;
        list->AddEllipse({left - ox, top - oy, right - ox, bottom - oy}, colour, true);
        if (IsDoubleDotted(line))
            list->AddEllipse({right + d - ox, top - oy, right + 3 * d - ox, bottom - oy}, colour, true);
    }

    const bool accidentalShown = (line->flags & kTieContinues) == 0 && !place.drumLayout &&
                                 !HasCrossHead(note) && showsNotes;
    if (accidentalShown) {
        // Without a draw state a zeroed local array stands in, so nothing is remembered beyond
        // this note.
        TrackDrawState* state = DrawStateOf(*this);
        int32_t spare[kAccidentalMemorySlots];
        if (state == nullptr) std::fill(std::begin(spare), std::end(spare), 0);
        int32_t* accidentalMemory = state != nullptr ? state->accidentalMemory : spare;
        const auto willDraw = [&](const CKScoreNote* m) {
            return IsAccidentalCode(m->accidental) && accidentalMemory[MemorySlot(m->position)] != m->accidental;
        };
        const ChordNeighbours* drawnChord = state != nullptr ? state->drawnChord : nullptr;
        std::optional<ChordNeighbours> own;
        // Reuses the chord's neighbour data when it belongs to this line and builds it otherwise.
        // The optional keeps the built object alive for as long as the reference is used.
        const ChordNeighbours& neighbours =
            drawnChord != nullptr && drawnChord->Line() == line ? *drawnChord : own.emplace(*this, *line);
        // Makes room beside a neighbouring chord note. On a down-stem with w 12 the accidental
        // moves 12 left, or 24 if the neighbour's accidental is still due. Two different keys on
        // one position move it only when the neighbour's accidental is due.
        if (const CKScoreNote* m = EntryNote(*this, line, neighbours.FirstNeighbour(entry, note->position))) {
            if (m->position != note->position) {
                if (note->stemDir == kStemUp && note->position % 2 == 0) {
                    x -= w;
                } else if (note->stemDir == kStemDown) {
                    x -= w;
                    if (willDraw(m)) x -= w;
                }
            } else if (m->key != note->key && willDraw(m)) {
                x -= w;
            }
        }
        const int slot = MemorySlot(note->position);
        // With a second voice present, the last note drawn need not be the previous one in time.
        // The walk from the measure's start lets the latest earlier note on this position set the
        // slot. It relies on notes being in tick order; notes on the same tick do not count.
        if (drawn->lineCount[1] > 0) {
            auto other = std::lower_bound(notes.begin(), notes.end(), source->startTick,
                                          [](const std::unique_ptr<CKScoreNote>& n, int tick) {
                                              return n != nullptr && n->tick < tick;
                                          });
            for (; other != notes.end(); ++other) {
                if (*other == nullptr) continue;
                if ((*other)->tick >= note->tick) break;
                if ((*other)->position == note->position) accidentalMemory[slot] = (*other)->accidental;
            }
        }
        // An accidental is drawn when it differs from the one remembered for its position: of two
        // successive notes with code 2, the first stores 2 and the second is left bare.
        if (IsAccidentalCode(note->accidental) && accidentalMemory[slot] != note->accidental) {
            if (state != nullptr) state->MarkAccidentalShown(line);
            const char16_t code = AccidentalGlyphCode(note->accidental);
            const char16_t text[2] = {code, 0};
            const int wa = list->TextExtent(text).width;
            const uint32_t saved = list->curColour;
            list->curColour = accidentalColour;
            // The result is already in list coordinates, so viewOrigin is not subtracted again.
            // Only x is staggered; the glyph keeps the head's y.
            const int left = StaggeredAccidentalX(list, x - ox, y - oy - GlyphCentreOffset(list), wa, GetLineSpace());
            DrawGlyph(list, left, y - oy, code);
            list->curColour = saved;
            accidentalMemory[slot] = note->accidental;
        }
    }
    drawLyric();
}

void CKScoreTrack::DrawLedgerLines(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                   const CKScorePart* source, const CKScoreNoteLine* line,
                                   const CKScoreNote* note, bool normalSide, bool spelled) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr ||
        note == nullptr || source->noAccidentals != 0 || IsTabTrack())
        return;
    const int p = HeadPosition(note, spelled);
    // An empty range, kept for positions 1 to 11, which need no ledger line.
    int from = 0, to = -1;
    if (p <= 0) {
        from = p;
        to = 0;
    } else if (p >= 12) {
        from = 12;
        to = p;
    }
    if (from > to) return;
    // Recomputed with the same inputs as the head in DrawNote, so both land on the same x.
    const HeadPlace place = PlaceHead(*this, list, drawn, source, line, note);
    const int w = place.width;
    const int x = place.x + (normalSide ? 0 : DisplacedShift(layout, line, w));
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const ListStyleScope scope(list);
    // A local pen is enough: AddLine copies its width and colour into the record, and the scope
    // puts the old pen pointer back on exit.
    const NoteItemPen pen{0, 1, static_cast<uint32_t>(layout->ledgerColour)};
    list->pen = &pen;
    list->curValue = 0;
    list->curLineTag = 1;
    for (int q = from; q <= to; ++q) {
        // Lines lie on even positions. For p = -3 the loop visits -3 to 0 and draws at -2 and 0.
        if (q % 2 != 0) continue;
        const int y = GetPositionY(layout, drawn, q, spelled) - oy;
        // Extends a quarter head beyond both sides: with x 100 and w 12 the line runs from 97 to
        // 115.
        list->AddLine(x - w / 4 - ox, y, x + 5 * w / 4 - ox, y, -1, 0);
    }
}

// Draws the bare head in the layout's note colour, without practice colours, dots or accidental.
// The list value of 1 keeps it selectable like a visible head.
void CKScoreTrack::DrawHiddenNoteHead(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                      const CKScorePart* source, const CKScoreNoteLine* line,
                                      const CKScoreNote* note, bool normalSide) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr ||
        note == nullptr || IsTabTrack())
        return;
    const HeadPlace place = PlaceHead(*this, list, drawn, source, line, note);
    if (source->noAccidentals == 1 || place.drumLayout) return;
    const int x = place.x + (normalSide ? 0 : DisplacedShift(layout, line, place.width));
    const bool spelled = IsSpelledPositionLine(line);
    const int y = GetPositionY(layout, drawn, HeadPosition(note, spelled), spelled);
    const ListStyleScope scope(list);
    list->curColour = layout->noteColour;
    list->curValue = 1;
    list->curLineTag = 1;
    DrawGlyph(list, x - layout->viewOrigin[0], y - layout->viewOrigin[1], place.glyph, 0, 0, note->time, note->key,
              7, 0);
}
