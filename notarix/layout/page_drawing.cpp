// Drawing: a screen page, a grade page and a print page of the staff, each placed before it is
// drawn, and time-to-position queries.
#include <algorithm>
#include <vector>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/row_placement.h"
#include "layout/track_drawing.h"
#include "midi/mng_meter.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

void SetListSize(NoteItemList* list, const StaffLayout& layout) {
    if (list == nullptr) return;
    list->width = layout.viewWidth;
    list->height = layout.viewHeight;
}

}  // namespace

// Returns 0 when no list is given or gradeViewMode is neither 0 nor 1. In those two modes it
// returns 1 even where nothing could be drawn, so the result does not tell whether the page has
// content.
int CKMidiStaff::DrawPage(int time, NoteItemList* pageList, NoteItemList* wipeList,
                          NoteItemList* thirdList, ItemBox* outRect) {
    if (pageList == nullptr && wipeList == nullptr && thirdList == nullptr) return 0;
    // Gates the third list for mode 0 only; mode 1 reads thirdList itself, whatever the switch
    // says.
    NoteItemList* third = layout.show8vaCopy != 0 ? thirdList : nullptr;
    const auto setRect = [&] {
        if (outRect != nullptr && pageList != nullptr) *outRect = {0, 0, pageList->width, pageList->height};
    };
    if (layout.gradeViewMode == 0) {
        // This return comes before the lists are cleared, so their earlier contents stay.
        if ((loadFlags & 0x4) != 0 || VisibleTrackCount(false) <= 0 || pageList == nullptr) return 1;
        const CKScoreTrack* track = VisibleTrack(0);
        SetListSize(pageList, layout);
        // Filled here because SetPagePartRange is handed the same rectangle, and again after
        // drawing, so the caller ends up with the whole list area either way.
        setRect();
        pageList->Clear();
        if (wipeList != nullptr) wipeList->Clear();
        if (third != nullptr) third->Clear();
        SetPagePartRange(time, outRect);
        FindPage(time);
        const int systems = static_cast<int>(track->systemStarts.size());
        // Named although nothing reads it, so that it lives through both the placing and the
        // drawing of the rows; an unnamed temporary would be destroyed at the end of this
        // statement.
        const PlacedScreenRow placed(layout, View().pianoTopMargin);
        std::vector<PlacedRow> rows;
        for (int slot = 0; slot < static_cast<int>(courses.size()); ++slot) {
            // A slot may hold no system of this track. With 3 systems, courses of 1, 2 and 3 give
            // rows for the first two slots alone.
            if (courses[slot] < 0 || courses[slot] >= systems) continue;
            rows.push_back(PlaceScreenRow(*this, slot));
        }
        for (const PlacedRow& row : rows) DrawScreenRow(pageList, pageList, row, 0);
        setRect();
        return 1;
    }
    if (layout.gradeViewMode == 1) {
        if (pageList == nullptr) return 1;
        SetListSize(pageList, layout);
        // The font is saved here because DrawScreenRow, reached through DrawGradePage, sets the
        // list's font and does not put it back.
        const FontHolder* pageFont = pageList->font;
        pageList->font = &layout.fonts[0];
        pageList->Clear();
        if (wipeList != nullptr) wipeList->Clear();
        DrawGradePage(pageList, time, 0, pageList->width);
        if (thirdList != nullptr) {
            SetListSize(thirdList, layout);
            const FontHolder* thirdFont = thirdList->font;
            thirdList->font = &layout.fonts[0];
            DrawGradePage(thirdList, time, 1, thirdList->width);
            thirdList->font = thirdFont;
        }
        pageList->font = pageFont;
        setRect();
        return 1;
    }
    return 0;
}

// The list must not be null. Its font stays changed on return, even for an empty row, so a caller
// that needs the old one has to save it first.
void CKMidiStaff::DrawScreenRow(NoteItemList* list, NoteItemList* labelList, const PlacedRow& row,
                                int fontSlot) {
    list->font = &layout.fonts[std::clamp(fontSlot, 0, kFontSlotCount - 1)];
    if (row.partCount <= 0) return;
    // Each row is entered before its tracks draw; the drawing loops of the grade, record and print
    // pages keep the same order.
    EnterRow(row);
    for (const CKScoreTrack* track : row.tracks)
        track->DrawSystem(list, &layout, row.system, row.firstPart, row.partCount, false);
    NoteItemList* labels = layout.show8vaCopy != 0 && labelList != nullptr ? labelList : list;
    DrawSystemBracket(labels, row.system, row.firstPart, fontSlot);
}

// Without named joins a single brace spans all the shown staves: with 3 shown it runs from 0 to 2.
// With them, each entry braces a staff to the one below it, so of 3 staves entry 1 joins 1 and 2,
// while entry 2 has no partner and is passed over.
void CKMidiStaff::DrawSystemBracket(NoteItemList* list, int system, int firstPart, int fontSlot) {
    const int shown = VisibleTrackCount(true);
    if (list == nullptr) return;
    if (!staffJoins.named) {
        if (shown > 1) DrawBrace(list, system, firstPart, 0, shown - 1, fontSlot);
        return;
    }
    for (int upper : staffJoins.bracedPairs)
        if (upper >= 0 && upper + 1 < shown) DrawBrace(list, system, firstPart, upper, upper + 1, fontSlot);
    // Names stand only beside the system that begins with the first measure.
    if (firstPart == 0) DrawStaffNames(list, system, fontSlot);
}

void CKMidiStaff::DrawBrace(NoteItemList* list, int system, int firstPart, int upper, int lower, int fontSlot) {
    const CKScoreTrack* top = VisibleTrack(upper);
    const CKScoreTrack* bottom = VisibleTrack(lower);
    if (top == nullptr || bottom == nullptr) return;
    // The span runs from the upper staff's top line to the lower staff's bottom line. A staff of 5
    // lines has 4 spaces, so with a line space of 8 the bottom line is 32 below its top.
    const int y0 = top->SystemStaffTop(&layout, system);
    const int y1 = bottom->SystemStaffTop(&layout, system) + (bottom->StaffLineCount() - 1) * bottom->GetLineSpace();
    const int x = layout.SystemLeft(firstPart) - layout.viewOrigin[0];
    const int oy = layout.viewOrigin[1];
    // The pen lives on this function's stack and the list holds only a pointer to it, so the saved
    // pen must be put back before returning or the list would point at a dead object.
    const NoteItemPen pen{0, 1, layout.stemColour};
    const NoteItemPen* savedPen = list->pen;
    const FontHolder* savedFont = list->font;
    list->pen = &pen;
    list->curValue = 0;
    list->curLineTag = 1;
    list->AddLine(x, y0 - oy, x, y1 - oy);
    list->font = &layout.fonts[std::clamp(fontSlot, 0, kFontSlotCount - 1)];
    const char16_t brace = GlyphAt(SymbolGlyphTable, SymbolGlyph::Brace);
    // Measured after the font is set, since the width depends on it. The brace is then placed its
    // own width left of the line, at the middle of the span: y0 of 100 and y1 of 232 give 166,
    // less the view origin.
    const TextExtentSize size = list->TextExtent(std::u16string(1, brace).c_str());
    DrawGlyph(list, x - size.width, (y0 + y1) / 2 - oy, brace, 0, y1 - y0);
    list->pen = savedPen;
    list->font = savedFont;
}

void CKMidiStaff::DrawGradePage(NoteItemList* list, int time, int row, int width) {
    if (list == nullptr || VisibleTrackCount(false) <= 0 || layout.visiblePartCount <= 0) return;
    // The system is placed before either row, on each call, so the two rows of a grade page follow
    // the same time.
    PlaceGradeSystem(*this, time);
    if (width > 0) list->width = width;
    const PlacedScreenRow placed(layout, View().pianoTopMargin);
    if (row == 0) {
        DrawScreenRow(list, list, PlaceScreenRow(*this, 0), 0);
        return;
    }
    // The second row holds the notes alone, over the same strip.
    const PlacedRow notes = PlaceGradeNoteRow(*this);
    if (notes.partCount <= 0) return;
    EnterRow(notes);
    for (const CKScoreTrack* track : notes.tracks)
        track->DrawSystem(list, &layout, notes.system, notes.firstPart, notes.partCount, true);
}

// Redraws measures firstPart to lastPart, both included, for the last recordTrackCount shown
// tracks. With 5 shown and 2 recording these are tracks 3 and 4; a count above the number shown
// starts from track 0.
void CKMidiStaff::DrawRecordTracks(NoteItemList* list, int firstPart, int lastPart, int time) {
    if (list == nullptr || layout.gradeViewMode != 0 || (loadFlags & 0x4) != 0) return;
    SetPagePartRange(time, nullptr);
    FindPage(time);
    if (courses.empty()) return;
    const int shown = VisibleTrackCount(false);
    for (int i = std::max(shown - recordTrackCount, 0); i < shown; ++i)
        for (int p = firstPart; p <= lastPart; ++p) list->RemoveByTags(p, i);
    // The removal has already happened here, so with overwritePlay at 1 the measures are left
    // without those tracks' items.
    if (overwritePlay == 1 || VisibleTrack(0) == nullptr) return;
    const std::vector<PlacedRow> rows = PlaceRecordRows(*this, firstPart, lastPart);
    const FontHolder* savedFont = list->font;
    list->font = &layout.fonts[0];
    // Everything the removal took goes back: signatures, rests and bar lines as well as notes.
    for (const PlacedRow& row : rows) {
        EnterRow(row);
        for (const CKScoreTrack* track : row.tracks)
            for (int i = 0; i < row.partCount; ++i) track->RedrawMeasure(list, &layout, row.system, row.firstPart + i);
    }
    list->font = savedFont;
}

void CKMidiStaff::DrawPrintPage(NoteItemList* listA, NoteItemList* listB, int fontSlot,
                                const ItemBox* rect) {
    if (listA == nullptr || listB == nullptr || rect == nullptr || VisibleTrackCount(false) <= 0) return;
    ItemBox area = *rect;
    // Only the local copy is changed; the caller's rectangle keeps its values.
    area.left = std::max(area.left, 0);
    area.right = std::max(area.right, 0);
    area.top += layout.topMargin;
    int first = 0, count = 0;
    PartsInRect(area, &first, &count);
    const std::vector<PlacedRow> rows = PlacePrintRows(*this, first, count);
    // One list receives the whole page, staves and brackets alike, yet both must be non-null to
    // get this far. It is not cleared first, so the page adds to what it holds.
    NoteItemList* list = layout.show8vaCopy != 0 ? listA : listB;
    SetListSize(list, layout);
    const FontHolder* savedFont = list->font;
    const uint32_t savedColour = list->curColour;
    list->font = &layout.fonts[std::clamp(fontSlot, 0, kFontSlotCount - 1)];
    for (const PlacedRow& row : rows) {
        EnterRow(row);
        for (const CKScoreTrack* track : row.tracks)
            track->DrawSystem(list, &layout, row.system, row.firstPart, row.partCount, false);
        DrawSystemBracket(list, row.system, row.firstPart, fontSlot);
    }
    list->curColour = savedColour;
    list->font = savedFont;
}

// The point stays at 0, 0 when no track is visible or GetCursorArea reports no area for the clock.
void CKMidiStaff::ClockToPos(int clock, ItemPoint* out) {
    if (out == nullptr) return;
    *out = {0, 0};
    if (VisibleTrackCount(false) <= 0) return;
    ItemBox area{0, 0, 0, 0};
    if (VisibleTrack(0)->GetCursorArea(&layout, clock, &area)) *out = {area.left, area.top};
}

void CKMidiStaff::TimeToPos(int timeMs, ItemPoint* out) {
    if (out == nullptr) return;
    *out = {0, 0};
    const ScoreData* song = scoreData.get();
    // Without a tempo map that has entries the tick is -1, which makes the code below fall back on
    // the track's current system.
    const int tick = song != nullptr && song->tempoMap != nullptr && !song->tempoMap->entries.empty()
                         ? song->tempoMap->TimeToTick(timeMs)
                         : -1;
    if (VisibleTrackCount(false) <= 0 || (layout.gradeViewMode != 0 && layout.gradeViewMode != 1)) return;
    CKScoreTrack* track = VisibleTrack(0);
    // The system that holds the tick's measure, not the one drawn last.
    const CKScorePart* part = tick >= 0 ? track->GetPart(track->PartIndexOfTick(tick)) : nullptr;
    // A part with a negative visibleIndex is looked up as visible measure 0.
    const int system = part != nullptr ? track->GetSystemOfPart(std::max(part->visibleIndex, 0)) : track->curSystem;
    ItemBox area{0, 0, 0, 0};
    track->GetWipeArea(&layout, system, 0, tick, &area);
    *out = {area.left, area.top};
}
