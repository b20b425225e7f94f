// Drawing: the marks of a note line (articulations, techniques, dynamics, pedal, hairpins, slurs).
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/octave_runs.h"
#include "layout/track_draw_state.h"
#include "score/note_line_lookup.h"
#include "layout/track_drawing.h"
#include "score/expression_text.h"
#include "score/score_marks.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
// Lines with a value code below this count as having a stem, which decides whether the stem length
// enters the anchors and whether tremolo strokes are drawn.
constexpr int kFirstStemlessValue = 11;
constexpr uint32_t kRepeatPassColour = 0x585858;

// Font slots of the mark kinds.
constexpr int kExpressionFontSlot = 8;
// Also used for the arpeggio wave and the clef hints, not just the trill.
constexpr int kOrnamentFontSlot = 9;
constexpr int kDynamicsFontSlot = 0;

struct Cell {
    int row;
    int column;
};

// Articulation glyphs below an up stem and above a down stem, with their distances in line
// spaces from the lower (up) or upper (down) anchor.
struct StemSideMark {
    uint32_t flag;
    Cell up;
    Cell down;
    double upFactor;
    double downFactor;
    // Added to y unscaled after the factor, so it moves the glyph down the page for either stem
    // direction.
    int extra;
};
constexpr StemSideMark kWordAMarks[] = {{0x100, {4, 7}, {11, 6}, 1.3, 1.3, 0}};
constexpr StemSideMark kWordBMarks[] = {{0x8000, {11, 8}, {11, 7}, 1.3, 1.3, 20}};
// Word D: the first one set wins.
constexpr StemSideMark kWordDMarks[] = {
    {0x400, {10, 6}, {11, 0}, 1.9, 0.8, 0},  {0x800, {10, 7}, {11, 1}, 1.9, 0.8, 0},
    {0x8000, {12, 0}, {11, 9}, 1.9, 0.8, 0}, {0x1000, {10, 8}, {10, 8}, 1.9, 0.8, 0},
    {0x2000, {10, 9}, {10, 9}, 1.9, 0.8, 0},
};

// Technique texts of words A and B: the last one set wins.
struct TechniqueText {
    // Read through Word(), which takes any value other than 0 and 1 as word C; word D cannot be
    // reached this way.
    int word;  // 0 = A, 1 = B
    uint32_t flag;
    const char* text;
};
// The order is the priority: a note with both the "H" and "P" flags shows "P", and "H&P" needs its
// own flag.
constexpr TechniqueText kTechniqueTexts[] = {
    {0, 0x8000000, "H"}, {0, 0x20000000, "P"}, {0, 0x80000000, "H&P"}, {1, 0x2, "S"}};

// Dynamics and pedal signs: the first one set is drawn.
struct DynamicGlyph {
    int word;  // 0 = A, 1 = B, 2 = C
    uint32_t flag;
    Cell cell;
};
constexpr uint32_t kPedalDown = ScoreMark::kPedalDown;
constexpr uint32_t kPedalUp = ScoreMark::kPedalUp;
constexpr Cell kPedalDownCell = {5, 3};
constexpr Cell kPedalUpCell = {5, 4};
// The order decides which sign wins when several flags are set. A pedal press stands before a
// release, so a note carrying both flags matches the press entry.
constexpr DynamicGlyph kDynamics[] = {
    {0, 0x8000, {2, 9}},    {0, 0x4000, {4, 8}},     {0, 0x10000, {4, 9}},   {0, 0x20000, {5, 0}},
    {0, 0x40000, {2, 8}},   {0, 0x80000, {5, 1}},    {0, kPedalDown, kPedalDownCell}, {0, kPedalUp, kPedalUpCell},
    {1, 0x800, {11, 2}},    {1, 0x1000, {11, 3}},    {1, 0x2000, {11, 4}},   {1, 0x4000, {11, 5}},
    {2, 0x200000, {10, 4}}, {2, 0x400000, {10, 5}},
};

// Accidental code -> SymbolGlyphTable cell beside a head.
struct AccidentalCell {
    uint8_t code;
    Cell cell;
};
constexpr AccidentalCell kAccidentalCells[] = {
    {1, {2, 4}}, {2, {4, 5}}, {4, {4, 6}}, {8, {2, 1}}, {16, {2, 3}}};

constexpr Cell kAccent = {2, 5};
constexpr Cell kFermata = {1, 5};
constexpr Cell kTrillSign = {1, 7};
constexpr Cell kTrillWave = {1, 3};
constexpr Cell kArpeggio = {10, 2};
constexpr Cell kTrebleHint = {10, 0};
constexpr Cell kBassHint = {10, 1};
constexpr Cell kDrumCircle = {10, 7};
constexpr Cell kDrumPlus = {11, 7};

char16_t Symbol(Cell cell) { return static_cast<char16_t>(SymbolGlyphTable[cell.row][cell.column]); }

uint32_t Word(const ScoreMark& mark, int word) {
    return word == 0 ? mark.flagsA : word == 1 ? mark.flagsB : mark.flagsC;
}

// Cuts the fraction off: a line space of 7 and a factor of 1.3 give 9, not 9.1.
int Scaled(int ls, double factor) { return static_cast<int>(ls * factor); }

// Places shared by the marks of one note, page positions.
struct MarkFrame {
    const CKScorePart* drawn;
    const CKScorePart* source;
    int ls;
    int w;
    int sl;
    int d;
    // Left edge of the line at its tick, before any shift; tremolo strokes and pedal signs start
    // from it.
    int lineX;
    // Left edge the marks use, after the shifts for seconds, links, cross heads and notes on the
    // other side of the stem.
    int x;
    // U and L are the upper and lower anchors: the outermost notes, extended by the stem on the
    // side where it points. Smaller y is higher on the page.
    int U;
    int L;
    // A and B are the text heights above and below the staff. Unlike U, A does not depend on the
    // notes.
    int A;
    int B;
    int staffTop;
    bool up;
    int ox;
    int oy;
    int lineIndex;
};

// Gives -1 for no measure or one that is not visible, so callers must test for a negative result
// before comparing systems.
int VisibleSystem(const CKScoreTrack& track, const CKScorePart* part) {
    return part != nullptr && part->visibleIndex >= 0 ? track.GetSystemOfPart(part->visibleIndex) : -1;
}

// Right end of the system that holds the visible measure v.
int SystemEndX(const CKScoreTrack& track, const StaffLayout* layout, int v) {
    // Sums the widths of the system's measures instead of reading the last one's x, which may not
    // be set yet while the system is being drawn.
    const int first = track.GetSystemStartPart(v);
    const int last = track.GetSystemEndPart(v);
    return track.GetPartsWidth(first, last - first + 1) + layout->systemIndent + layout->SystemLeft(first);
}

// End tick of a line, no later than the end of its measure.
int LineEndTick(const CKScoreNoteLine* line, const CKScorePart* measure) {
    // Added in 64 bits so that a long duration cannot overflow. With a measure from 0 of length
    // 1920, a line at 1800 lasting 480 ends at 1920, not 2280. Negative durations and lengths
    // count as 0.
    const int64_t end = int64_t{line->tick} + std::max(line->duration, 0);
    return static_cast<int>(std::min<int64_t>(end, int64_t{measure->startTick} + std::max(measure->length, 0)));
}

// Page x of a tick in a measure of a system being drawn, before that measure has its x.
int TickXInSystem(const CKScoreTrack& track, const StaffLayout* layout, const CKScorePart* part, int tick) {
    const int v = part->visibleIndex;
    const int first = track.GetSystemStartPart(v);
    const int x = track.GetPartsWidth(first, v - first) + layout->systemIndent + layout->SystemLeft(first);
    // Taking part->x off again leaves the offset within the measure, whatever x the part holds
    // now; the x worked out from the widths before it is then added.
    return track.GetTickX(part, tick) - part->x + x;
}

// Takes page positions and subtracts the view origin in one place, so the callers never do. It
// keeps a reference to the frame, which must therefore outlive it.
class MarkWriter {
public:
    MarkWriter(NoteItemList* list, const StaffLayout* layout, const MarkFrame& f)
        : list_(list), layout_(layout), f_(f) {}

    void Glyph(int x, int y, char16_t code, bool centred, int value = 0) {
        if (code == 0) return;
        DrawGlyph(list_, x - f_.ox, y - f_.oy, code, centred ? f_.w : 0, 0, -1, -1, value);
    }
    void Text(const char* text, int x, int y, int fontSlot) {
        const FontHolder* saved = list_->font;
        // The list's font is also what measuring uses, so it is put back at once to keep later
        // marks from being measured in the text font.
        list_->font = &layout_->fonts[fontSlot];
        list_->AddTextUtf8(text, x - f_.ox, y - f_.oy, -1, 3);
        list_->font = saved;
    }
    void Bar(int x0, int y0, int x1, int y1, int thickness, uint32_t colour) {
        list_->AddBeam(x0 - f_.ox, y0 - f_.oy, x1 - f_.ox, y1 - f_.oy, thickness, colour, 0);
    }
    void Line(int x0, int y0, int x1, int y1) {
        list_->AddLine(x0 - f_.ox, y0 - f_.oy, x1 - f_.ox, y1 - f_.oy, -1, 0);
    }
    int Width(char16_t code) const { return Extent(code).width; }
    // Measures in the list's current font; a glyph to be drawn in another slot must be measured
    // inside the same InFont call.
    TextExtentSize Extent(char16_t code) const {
        const char16_t text[2] = {code, 0};
        return list_->TextExtent(text);
    }
    NoteItemList* List() const { return list_; }
    const StaffLayout* Layout() const { return layout_; }
    // Runs fn with the list's font set to a layout slot.
    template <typename Fn>
    void InFont(int slot, Fn fn) {
        // A return inside fn leaves only fn, so the font is restored on that path too.
        const FontHolder* saved = list_->font;
        list_->font = &layout_->fonts[slot];
        fn();
        list_->font = saved;
    }

private:
    NoteItemList* list_;
    const StaffLayout* layout_;
    const MarkFrame& f_;
};

// The x of a song tick near the drawn measure: in the measure of the same system that holds it,
// else at the nearer edge of the drawn measure.
int PedalTickX(const CKScoreTrack& track, const MarkFrame& f, int64_t tick) {
    // With the source at 0 and the drawn measure at 7680 the shift is 7680, so song tick 100 is
    // looked up at 7780. It is 0 outside a repeat pass.
    const int64_t shift = int64_t{f.drawn->startTick} - f.source->startTick;  // drawn ticks less song ticks
    const auto within = [&](const CKScorePart* p) {
        const int64_t first = p->startTick - shift;
        return tick >= first && tick < first + std::max(p->length, 1);
    };
    const CKScorePart* at = f.drawn;
    const int system = VisibleSystem(track, f.drawn);
    // The walk goes back only for ticks before the source measure; a tick inside the drawn measure
    // ends the loop before its first step.
    const int step = tick < f.source->startTick ? -1 : 1;
    for (int v = f.drawn->visibleIndex + step; system >= 0 && !within(at) && v >= 0 && v < static_cast<int>(track.visibleParts.size()); v += step) {
        const CKScorePart* p = track.GetVisiblePart(v);
        if (p == nullptr || track.GetSystemOfPart(v) != system) break;
        if (within(p)) at = p;
        else if (step < 0 ? tick >= p->startTick - shift : tick < p->startTick - shift) break;
    }
    const int64_t first = at->startTick - shift;
    // If no measure was found, at is still the drawn measure and the clamp puts the tick on its
    // first or last tick. The shift is added back because GetTickX wants drawn ticks.
    return track.GetTickX(at, static_cast<int>(std::clamp<int64_t>(tick, first, first + std::max(at->length, 1) - 1) + shift));
}

// The y of a below-staff sign from left to right, height tall, standing on y: unchanged, or below
// every octave-below line (label, dashes and hook) of the system that it would touch.
int BelowOctaveLines(const CKScoreTrack& track, MarkWriter& out, const MarkFrame& f, int left, int right, int y,
                     int height) {
    const StaffLayout& layout = *out.Layout();
    const int system = VisibleSystem(track, f.drawn);
    if (system < 0) return y;
    const int staffTop = track.SystemStaffTop(&layout, system);
    const int first = track.GetSystemStartPart(f.drawn->visibleIndex);
    const int last = track.GetSystemEndPart(f.drawn->visibleIndex);
    int below = y;
    for (int v = first; v <= last; ++v) {
        const CKScorePart* measure = track.GetVisiblePart(v);
        if (measure == nullptr) continue;
        for (const OctaveRunPiece& piece : OctaveRunPieces(track, layout, *measure)) {
            // Only pieces with a positive shift lie below the staff, where these signs stand.
            if (piece.shift <= 0) continue;
            const OctavePieceSpan span = OctavePieceX(track, out.List(), layout, *measure, piece);
            if (right < span.left || left > span.right) continue;
            // Labels are drawn as the octave lines draw them: at most two spaces tall, standing on the line.
            int labelHeight = 0;
            // The list is in the sign's font here, so the label has to be measured in the notation
            // slot it is drawn with.
            out.InFont(kFontSlotNotation, [&] { labelHeight = std::min(out.Extent(SymbolGlyphTable[0][0]).height, kOctaveLabelSpaces * f.ls); });
            const int lineY = OctaveLineY(track, layout, *measure, piece, staffTop, labelHeight);
            // The sign covers y - height to y, the octave line lineY - labelHeight to lineY + half
            // a space. A sign wholly under the line, or above the label with half a space between,
            // stays where it is.
            if (y - height >= lineY + f.ls / 2 || y + f.ls / 2 <= lineY - labelHeight) continue;
            // Puts the sign's top half a space under the line. With line space 8, y 100, height
            // 16, label height 16 and lineY 96 they touch, and the sign moves to 96 + 16 + 4 =
            // 116. The test above uses the y passed in, so the order of the pieces makes no
            // difference.
            below = std::max(below, lineY + height + f.ls / 2);
        }
    }
    return below;
}

// The pedal presses and releases attached to a note, each at the x of its own tick and clear of the
// sign before it, and below any octave line it would touch; false when none is attached (the note's
// flags then draw one sign at the note).
bool DrawPedalSigns(const CKScoreTrack& track, MarkWriter& out, const MarkFrame& f, const CKScoreNote* note, int y,
                    bool belowStaff) {
    // A mark takes the flags of the marks put on its note after it: the song file's copy tells its kind.
    const bool copies = track.markCopies.size() == track.marks.size();
    bool attached = false;
    // Right edge of the last sign drawn for this note; INT_MIN means there is none yet.
    int right = INT_MIN;
    for (size_t i = 0; i < track.marks.size(); ++i) {
        const ScoreMark& own = *track.marks[i];
        const uint32_t kind = (copies ? *track.markCopies[i] : own).flagsA & (kPedalDown | kPedalUp);
        if (own.note != note || kind == 0) continue;
        // Set before the low bass check, so a release that is left out there still counts as
        // attached and the caller draws no sign of its own.
        attached = true;
        const bool down = (kind & kPedalDown) != 0;
        if (!down && (track.flags & CKBaseTrack::kLowBass)) continue;
        const char16_t code = Symbol(down ? kPedalDownCell : kPedalUpCell);
        const int half = out.Width(code) / 2;
        // The tick's x gets the same sideways shift as the note's head, so a sign at the note's
        // own tick lines up with its other marks.
        int x = f.x + PedalTickX(track, f, own.endTick) - f.lineX;
        if (!down) {
            // A release stands clear to the left of the press that follows it, whichever note holds that.
            const char16_t pressCode = Symbol(kPedalDownCell);
            // Only the first later press at or after this release counts; presses earlier in time
            // are passed over.
            for (size_t j = i + 1; j < track.marks.size(); ++j) {
                const ScoreMark& next = *track.marks[j];
                if (next.note == nullptr || ((copies ? *track.markCopies[j] : next).flagsA & kPedalDown) == 0) continue;
                if (next.endTick < own.endTick) continue;
                const int pressX = f.x + PedalTickX(track, f, next.endTick) - f.lineX;
                // Both signs are centred on x + w / 2, so this leaves a quarter head between them.
                // With pressX 200, press width 20, half 8 and w 12 the limit is 179: the release
                // ends at 193 and the press begins at 196.
                x = std::min(x, pressX - out.Width(pressCode) / 2 - half - f.w / 4);
                break;
            }
        }
        // Comes after the pull to the left and overrides it: not overlapping the previous sign
        // matters more than keeping clear of the next press. With right 100, half 8 and w 12, x is
        // at least 102 and the sign starts at 100.
        if (right != INT_MIN) x = std::max(x, right + half - f.w / 2);
        const int height = std::min(out.Extent(code).height, kOctaveLabelSpaces * f.ls);
        out.Glyph(x, belowStaff ? BelowOctaveLines(track, out, f, x + f.w / 2 - half, x + f.w / 2 + half, y, height) : y, code,
                  true, 3);
        right = x + f.w / 2 + half;
    }
    return attached;
}

}  // namespace

// Works out the anchors in a MarkFrame, points the list at the marks' colour and pen, then tests
// the note's flag words group by group, each group drawing through MarkWriter. Every return after
// the list has been changed must go through finish, since the pen is a local whose address the
// list holds.
void CKScoreTrack::DrawNoteMarks(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                 const CKScoreNoteLine* line, const CKScoreNote* note, int voice, int stemEndY,
                                 bool normalSide) const {
    if (staff == nullptr || list == nullptr || layout == nullptr || drawn == nullptr || line == nullptr ||
        note == nullptr || note->mark == nullptr)
        return;
    if (line->visible == 0) return;
    // A tied line shows its marks only if it also starts a tie, so they are not repeated on the
    // last note of a chain.
    if ((line->flags & CKScoreNoteLine::kTied) && !(line->flags & CKScoreNoteLine::kTieStart)) return;
    const ScoreMark& mark = *note->mark;
    const bool guitar = (flags & kGuitarTab) != 0;
    const bool ukulele = (flags & kUkuleleTab) != 0;
    const bool pianoScore = View().pianoScore;

    MarkFrame f{};
    f.drawn = drawn;
    // Differs from the drawn measure in a repeat pass. That changes the colour and tick shift, and
    // rules out hairpins and slurs.
    f.source = SourceMeasureOf(*this, drawn, line);
    f.ls = GetLineSpace();
    f.w = GetNoteLineHeadWidth(list, line, nullptr);
    f.sl = GetStemLength();
    f.d = static_cast<int>(f.ls / 5.0 + 0.5);
    f.ox = layout->viewOrigin[0];
    f.oy = layout->viewOrigin[1];
    f.up = line->stemDir2 == kStemUp;
    f.lineIndex = NoteLineIndexOf(*this, voice, line);
    f.lineX = GetTickX(drawn, drawn->startTick - f.source->startTick + line->tick);
    const int overlap = std::max(1, layout->stemWidth);
    f.x = f.lineX;
    if (line->chordSeconds != 0 && line->stemDir2 == kStemDown) f.x += f.w;
    if (line->links[0] != 0) f.x += ShowedAccidental(*this, line) ? static_cast<int>(f.w * 1.5) : static_cast<int>(f.w * 1.1);
    if (HasCrossHead(note) && f.up) f.x += 2;
    // A head on the other side of the stem is moved by its width less the stem: width 12 and stem
    // 2 give 10 to the left with a down stem, 10 to the right otherwise.
    if (!normalSide) f.x += line->stemDir2 == kStemDown ? overlap - f.w : f.w - overlap;

    // Both start at the note's own position, so the anchors are usable even if the call below
    // leaves them alone.
    int low = note->position, high = note->position;
    GetNoteLinePitchRange(line, &low, &high, nullptr, nullptr);
    f.U = GetPositionY(layout, drawn, high, false);
    f.L = GetPositionY(layout, drawn, low, false);
    // With line space 8 and stem length 28, a single note at y 60 gets U = 60 - 32 = 28 with an up
    // stem, or L = 60 + 24 = 84 with a down stem.
    if (line->valueCode < kFirstStemlessValue) {
        if (line->stemDir2 == kStemUp) f.U -= f.ls / 2 + f.sl;
        else if (line->stemDir2 == kStemDown) f.L += f.sl - f.ls / 2;
    }
    // A stemEndY of 0 means none was given.
    if (pianoScore && stemEndY != 0) f.L = std::max(f.L, stemEndY);
    // For these lines the anchors are replaced, not extended: U follows the stem end or the
    // spelled range, and L becomes the beam when there is one.
    if (line->flags & CKScoreNoteLine::kTupletA) {
        int top = line->GetStemEnd(1);
        if (line->tupletBracket != 2) GetSpelledPitchRange(line, nullptr, &top);
        f.U = GetPositionY(layout, drawn, top, false);
        if (const int beamY = TupletBeamY(*this, line); beamY > 0) f.L = beamY;
    }
    f.staffTop = GetStaffTopY(layout) + drawn->yShift;
    f.A = f.staffTop - 3 * f.ls;
    // With line space 8 and staff top 100, B is 148 when the notes stay above that; guitar tab
    // makes it 156 and ukulele tab 140. The tab adjustment is added after the maximum, so it also
    // moves a B that comes from L.
    f.B = std::max(f.staffTop + 6 * f.ls, f.L) + (guitar ? f.ls : ukulele ? -f.ls : 0);

    const uint32_t savedColour = list->curColour;
    const NoteItemPen* savedPen = list->pen;
    const uint32_t colour = f.source != drawn ? kRepeatPassColour : layout->noteColour;
    const NoteItemPen pen{0, 1, colour};
    list->curColour = colour;
    list->pen = &pen;
    list->curValue = 1;
    list->curLineTag = 1;
    MarkWriter out(list, layout, f);
    const int ls = f.ls;
    const int x = f.x;
    // Articulations sit on the head side: below L for an up stem, above U otherwise.
    const auto stemSide = [&](double upFactor, double downFactor) {
        return f.up ? f.L + Scaled(ls, upFactor) : f.U - Scaled(ls, downFactor);
    };
    const auto finish = [&] {
        list->curColour = savedColour;
        list->pen = savedPen;
        list->curValue = 0;
        list->curLineTag = 1;
    };

    if (mark.flagsA & 0x40) {
        // A dot of radius d centred on the head: x 50, width 12 and d 2 fill 54 to 58.
        const int cx = x + f.w / 2;
        const int cy = stemSide(0.8, 0.9);
        list->AddEllipse({cx - f.d - f.ox, cy - f.d - f.oy, cx + f.d - f.ox, cy + f.d - f.oy}, colour, true);
    }
    if (mark.flagsA & 0x80) out.Glyph(x, f.up ? f.L + ls : f.U - ls, Symbol(kAccent), false);
    const auto stemSideMark = [&](const StemSideMark& m) {
        const int y = stemSide(m.upFactor, m.downFactor) + m.extra;
        out.Glyph(x, y, Symbol(f.up ? m.up : m.down), true);
    };
    for (const StemSideMark& m : kWordAMarks)
        if (mark.flagsA & m.flag) stemSideMark(m);
    for (const StemSideMark& m : kWordBMarks)
        if (mark.flagsB & m.flag) stemSideMark(m);
    if (mark.flagsA & 0x200) {
        const int y = stemSide(1.2, 1.2);
        out.Bar(x, y, x + f.w, y, 1, colour);
    }
    for (const StemSideMark& m : kWordDMarks) {
        if ((mark.flagsD & m.flag) == 0) continue;
        stemSideMark(m);
        // Word D shows one sign at most, while all the flags of the A and B tables that are set
        // get drawn.
        break;
    }
    // When both flags are set, "a tempo" wins.
    if (mark.flagsA & (0x400 | 0x1000)) out.Text((mark.flagsA & 0x1000) ? "a tempo" : "vib.", x, f.A, kExpressionFontSlot);
    const char* technique = nullptr;
    for (const TechniqueText& t : kTechniqueTexts)
        if (Word(mark, t.word) & t.flag) technique = t.text;
    if (technique != nullptr) out.Text(technique, x, f.A, kExpressionFontSlot);
    // Two spaces above U, but never lower than one space above the staff, since A is three spaces
    // above it. Ukulele tab always uses that fixed height.
    if (mark.flagsA & 0x2000) out.Glyph(x, ukulele ? f.A + 2 * ls : std::min(f.U - 2 * ls, f.A + 2 * ls), Symbol(kFermata), true);
    if ((mark.flagsA & 0x800000) && line->trill != 0) {
        const int y = std::min(f.U - 2 * ls, f.A + 2 * ls);
        out.InFont(kOrnamentFontSlot, [&] {
            const int signWidth = out.Width(Symbol(kTrillSign));
            out.Glyph(x, y, Symbol(kTrillSign), false);
            for (const AccidentalCell& a : kAccidentalCells)
                if (line->trillAccidental == a.code) out.Glyph(x + signWidth / 2, y - ls, Symbol(a.cell), false);
            const char16_t wave = Symbol(kTrillWave);
            // At least 1, because the wave loop below would never end with a step of 0.
            const int step = std::max(1, out.Width(wave));
            const int lineEnd = GetTickX(drawn, drawn->startTick - f.source->startTick + LineEndTick(line, f.source));
            // A trill held past the system's edge is cut there.
            const int endX = std::min(lineEnd, SystemEndX(*this, layout, drawn->visibleIndex));
            // The last wave may pass endX by less than one step: from 60 with step 10 and endX 85
            // waves stand at 60, 70 and 80.
            for (int at = x + signWidth; wave != 0 && at < endX; at += step) out.Glyph(at, y, wave, false);
        });
    }
    if (mark.flagsA & 0x800) out.Text("rit.", x, line->markFlag != 0 ? std::min(f.U - ls, f.A) : std::max(f.B, f.L + ls), kExpressionFontSlot);

    for (const DynamicGlyph& g : kDynamics) {
        if ((Word(mark, g.word) & g.flag) == 0) continue;
        const bool pedal = g.word == 0 && (g.flag == kPedalDown || g.flag == kPedalUp);
        // A hidden sign still ends the loop through the break below, so no later entry takes its
        // place.
        const bool hidden = (pedal && staff->showSustainPedal == 0) || (g.word == 0 && g.flag == kPedalUp && (flags & kLowBass));
        if (!hidden) {
            const bool belowStaff = line->markFlag == 0;
            const int y = belowStaff ? static_cast<int>(std::max(f.B, f.L) + 1.5 * ls) : std::min(f.A + Scaled(ls, 0.8), f.U - ls);
            out.InFont(kDynamicsFontSlot, [&] {
                // Attached pedal marks draw their own signs at their own ticks; the single sign at
                // the note below is for flags without such marks.
                if (pedal && DrawPedalSigns(*this, out, f, note, y, belowStaff)) return;
                const char16_t code = Symbol(g.cell);
                const int half = out.Width(code) / 2;
                const int height = std::min(out.Extent(code).height, kOctaveLabelSpaces * ls);
                // Only pedal signs below the staff give way to octave lines; dynamics keep their
                // height.
                const bool clear = pedal && belowStaff;
                out.Glyph(x, clear ? BelowOctaveLines(*this, out, f, x + f.w / 2 - half, x + f.w / 2 + half, y, height) : y, code, true, 3);
            });
        }
        break;
    }
    if (staff->showSustainPedal == 0 && (mark.flagsA & (kPedalDown | kPedalUp))) {
        // This return skips the common finish further down, so the list has to be restored here.
        finish();
        return;
    }

    // Hairpins and slurs span lines: in a repeat pass their other end is not on this page.
    const bool own = f.source == drawn && f.lineIndex >= 0;
    if (own && (mark.flagsA & 0xF)) {
        // H is the hairpin's middle line, seven spaces below the staff top by default. Piano
        // scores replace it with one space under the notes or stem, and a tuplet beam replaces
        // either.
        int H = f.staffTop + 7 * ls + (guitar ? ls : ukulele ? -ls : 0);
        if (pianoScore) H = std::max(f.L, stemEndY) + ls;
        const int beamY = TupletBeamY(*this, line);
        if ((line->flags & CKScoreNoteLine::kTupletA) && beamY > 0) H = beamY + ls;
        const int system = VisibleSystem(*this, drawn);
        const int lineEndX = GetTickX(drawn, LineEndTick(line, drawn));
        // Draws from this note to the line with endFlag. If that is in another system, both arms
        // run to the system's edge, half a space from the middle. With line space 8 an opening
        // hairpin spreads from 0 to 6 within one system, or from 0 to 4 up to the edge.
        const auto start = [&](uint32_t endFlag, bool opening) {
            const CKScorePart* endPart = nullptr;
            const CKScoreNoteLine* end = FindNextNoteLine(f.lineIndex, voice, endFlag, 0, &endPart);
            if (end == nullptr || endPart == nullptr) return;
            const int near = opening ? 0 : 3 * ls / 4;
            if (VisibleSystem(*this, endPart) == system) {
                // The end measure may come later in the system and not have its x yet, so its
                // position is built from the widths.
                const int endX = TickXInSystem(*this, layout, endPart, LineEndTick(end, endPart));
                const int far = opening ? 3 * ls / 4 : 0;
                out.Bar(x, H - near, endX, H - far, 1, colour);
                out.Bar(x, H + near, endX, H + far, 1, colour);
            } else {
                const int endX = SystemEndX(*this, layout, drawn->visibleIndex);
                out.Bar(x, H - near, endX, H - ls / 2, 1, colour);
                out.Bar(x, H + near, endX, H + ls / 2, 1, colour);
            }
        };
        const auto finishHere = [&](uint32_t startFlag, int from, int to) {
            const CKScorePart* startPart = nullptr;
            const CKScoreNoteLine* begin = FindPrevNoteLine(f.lineIndex, voice, startFlag, 0, &startPart);
            if (begin == nullptr || startPart == nullptr) return;
            const int startSystem = VisibleSystem(*this, startPart);
            // Within one system the starting note has already drawn the whole hairpin; only one
            // begun in an earlier system needs a piece here, from the left edge of this system's
            // first measure.
            if (startSystem < 0 || startSystem >= system) return;
            const CKScorePart* first = GetVisiblePart(GetSystemStartPart(drawn->visibleIndex));
            const int sx = first != nullptr ? first->x : drawn->x;
            out.Bar(sx, H - from, lineEndX, H - to, 1, colour);
            out.Bar(sx, H + from, lineEndX, H + to, 1, colour);
        };
        // The flags work in pairs: 0x1 opens and looks ahead for 0x2, 0x4 closes and looks ahead
        // for 0x8. The ending flags look back for their start.
        if (mark.flagsA & 0x1) start(0x2, true);
        if (mark.flagsA & 0x2) finishHere(0x1, ls / 4, 3 * ls / 4);
        if (mark.flagsA & 0x4) start(0x8, false);
        if (mark.flagsA & 0x8) finishHere(0x4, 3 * ls / 4, ls / 4);
    }
    if (own && (mark.flagsA & (0x10 | 0x20))) {
        const int system = VisibleSystem(*this, drawn);
        const auto indexOf = [&](const CKScoreNoteLine* other) { return NoteLineIndexOf(*this, voice, other); };
        if (mark.flagsA & 0x20) {
            const CKScorePart* startPart = nullptr;
            const CKScoreNoteLine* begin = FindPrevNoteLine(f.lineIndex, voice, 0x10, 0, &startPart);
            const int from = indexOf(begin);
            if (begin != nullptr && from >= 0) {
                const int startSystem = VisibleSystem(*this, startPart);
                // A slur within one system is drawn once, by its last note. Across systems each
                // end draws its own part, so the start branch below acts only when the end is in a
                // later system.
                if (startSystem == system) DrawSlur(list, layout, voice, from, f.lineIndex, colour, false, false);
                else if (startSystem >= 0 && startSystem < system)
                    DrawSlur(list, layout, voice, from, f.lineIndex, colour, true, true);
            }
        }
        if (mark.flagsA & 0x10) {
            const CKScorePart* endPart = nullptr;
            const CKScoreNoteLine* end = FindNextNoteLine(f.lineIndex, voice, 0x20, 0, &endPart);
            const int to = indexOf(end);
            if (end != nullptr && to >= 0 && VisibleSystem(*this, endPart) > system)
                DrawSlur(list, layout, voice, f.lineIndex, to, colour, true, false);
        }
    }

    if ((mark.flagsA & 0x2000000) && line->tremolo != 0 && line->valueCode < kFirstStemlessValue) {
        // The stem's x, taken from the unshifted head: its right edge for an up stem, its left
        // edge otherwise.
        const int sx = f.up ? f.lineX + f.w : f.lineX;
        const int farEnd = f.up ? GetPositionY(layout, drawn, line->GetStemEnd(1), false) - f.sl
                                : GetPositionY(layout, drawn, line->GetStemEnd(2), false) + f.sl;
        const int toward = f.up ? 1 : -1;
        const int strokes = std::clamp(line->tremoloStrokes, 0, 4);
        const int thickness = std::max(1, ls / 3);
        for (int k = 0; k < strokes; ++k) {
            // Strokes go from the stem's tip towards the head. With line space 8 and an up stem's
            // tip at 40, three strokes are centred at 48, 54 and 60, each rising 4 from left to
            // right.
            const int cy = farEnd + toward * (ls + k * 3 * ls / 4);
            out.Bar(sx - f.w / 2, cy + ls / 4, sx + f.w / 2, cy - ls / 4, thickness, colour);
        }
    }
    if (mark.flagsB & (0x40 | 0x80)) {
        const int ny = GetNoteY(note, layout, drawn, false);
        const int lx = x - f.w;
        out.Bar(lx, ny, x - f.w / 2, ny, 2, colour);
        // 0x40 turns the bracket down two spaces from the head and wins if 0x80 is set too; 0x80
        // alone turns it up.
        const int top = (mark.flagsB & 0x40) ? ny : ny + 1;
        const int bottom = (mark.flagsB & 0x40) ? ny + 2 * ls : ny + 1 - 2 * ls;
        out.Line(lx, top, lx, bottom);
        // A second line one unit over makes the upright as thick as the short bar.
        out.Line(lx + 1, top, lx + 1, bottom);
    }
    if (const char* words = GetExpressionText(mark.flagsC, mark.flagsD, nullptr)) {
        const auto& lines = noteLines[voice];
        // The search for the text's tick runs up to the next line of the voice, or one tick ahead
        // when there is none.
        int nextTick = line->tick + 1;
        if (f.lineIndex >= 0 && f.lineIndex + 1 < static_cast<int>(lines.size()) && lines[f.lineIndex + 1] != nullptr)
            nextTick = lines[f.lineIndex + 1]->tick;
        const int endTick = FindFlaggedEntry(line->tick, nextTick, mark.flagsC, mark.flagsD, true, 2);
        // A negative result means no entry was found, and the text stays at the note.
        const int tx = endTick >= 0 ? GetTickX(drawn, drawn->startTick - f.source->startTick + endTick) : x;
        int ty = line->markFlag != 0 ? f.A : std::max(f.B, f.L + ls);
        const int beamY = TupletBeamY(*this, line);
        if ((line->flags & CKScoreNoteLine::kTupletA) && beamY > 0) ty = beamY + ls;
        out.Text(words, tx, ty, kExpressionFontSlot);
    }
    if (mark.flagsC & 0x1) {
        const bool stemmed = line->valueCode < kFirstStemlessValue;
        // Takes the stem back out of U, leaving the wave's top half a space above the highest
        // note: with its y at 60, line space 8 and stem 28, U is 28 and top is 56.
        const int top = f.U + (stemmed && f.up ? f.sl : 0);
        const int span = f.L - f.U - (stemmed ? f.sl : 0);
        const int notes = line->GetNoteCount();
        const int area = GetStaffAreaHeight(drawn);
        const int limit = notes + (ls > 0 && area > 0 ? area / ls : 0);
        // With the lowest note at 84 the span is 84 - 28 - 28 = 28, which needs 28 / 8 + 1 = 4
        // glyphs even for three notes. The limit keeps an extreme span from filling the page, and
        // a line space of 0 falls back to the number of notes.
        const int count = std::clamp(std::max(notes, ls > 0 ? span / ls + 1 : 0), 0, limit);
        out.InFont(kOrnamentFontSlot, [&] {
            for (int k = 0; k < count; ++k) out.Glyph(x - ls, top + k * ls, Symbol(kArpeggio), false);
        });
    }
    if (mark.flagsC & (0x800000 | 0x1000000)) {
        const bool treble = (mark.flagsC & 0x800000) != 0;
        const Cell cell = treble ? kTrebleHint : kBassHint;
        const int y = f.staffTop + (treble ? 3 * ls : ls);
        out.InFont(kOrnamentFontSlot, [&] {
            const char16_t code = Symbol(cell);
            // On the first beat the hint stands near the measure's left edge; elsewhere it ends
            // where the note's marks begin.
            const int hx = line->tick == f.source->startTick ? drawn->x + layout->staffSizeCopy1 : x - out.Width(code);
            out.Glyph(hx, y, code, false);
        });
    }
    // Done before the grace notes, so they start from the caller's colour and pen rather than the
    // local ones.
    finish();
    if (mark.flagsA & 0x400000) DrawGraceNotes(list, layout, drawn, note, line);
}

// Draws the circle or plus of drum heads 15 and 14 one stem length above stemEndY, centred on x.
// If the next line of the voice holds the opposite head, a flat curve joins the two signs.
void CKScoreTrack::DrawDrumHeadMark(NoteItemList* list, const StaffLayout* layout, const CKScorePart* source,
                                    const CKScoreNoteLine* line, const CKScoreNote* note, int voice, int x,
                                    int stemEndY) const {
    if (staff == nullptr || list == nullptr || layout == nullptr || source == nullptr || line == nullptr ||
        note == nullptr)
        return;
    if (note->drumHead != 14 && note->drumHead != 15) return;
    const int ls = GetLineSpace();
    const int sl = GetStemLength();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const auto code = [](int head) {
        return static_cast<char16_t>(head == 15 ? NoteGlyphTable[kDrumCircle.row][kDrumCircle.column]
                                                : NoteGlyphTable[kDrumPlus.row][kDrumPlus.column]);
    };
    const char16_t glyph = code(note->drumHead);
    // Without a glyph for the sign, the joining curve is left out as well.
    if (glyph == 0) return;
    const char16_t text[2] = {glyph, 0};
    const int width = list->TextExtent(text).width;
    const int y = stemEndY - sl;
    const uint32_t saved = list->curColour;
    list->curColour = layout->noteColour;
    DrawGlyph(list, x - width / 2 - ox, y - oy, glyph);
    list->curColour = saved;

    const int index = NoteLineIndexOf(*this, voice, line);
    const auto& lines = noteLines[voice < 0 || voice > 1 ? 0 : voice];
    // The last line of a voice has no partner to look at, so only its sign is drawn.
    if (index < 0 || index + 1 >= static_cast<int>(lines.size()) || lines[index + 1] == nullptr) return;
    const CKScoreNoteLine* next = lines[index + 1].get();
    // Only a change between the two heads is joined; two equal signs in a row get no curve.
    const int partner = note->drumHead == 15 ? 14 : 15;
    bool joined = false;
    for (int e = 0; e < next->GetNoteCount() && !joined; ++e) {
        const CKScoreNote* other = GetNote(next->GetNoteIndex(e));
        joined = other != nullptr && other->drumHead == partner;
    }
    if (!joined) return;
    // Uses the distance between the two ticks, so any offset the caller put into x carries over to
    // the far end.
    const int nextX = x + GetTickX(source, next->tick) - GetTickX(source, line->tick);
    const int top = y - ls / 2;
    const int c = top - 2 * ls / 5;
    // The inner points lie a quarter of the way in and two fifths of a space higher. With x 100,
    // nextX 180, line space 10 and top 50 they are (120, 46) and (160, 46).
    const int q = std::abs(nextX - x) / 4;
    const ItemPoint points[4] = {{x - ox, top - oy}, {x + q - ox, c - oy}, {nextX - q - ox, c - oy}, {nextX - ox, top - oy}};
    DrawThickCurveAuto(list, staff, points, layout->stemColour);
}
