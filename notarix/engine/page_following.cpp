// Following the play time: page rendering, record copy-out, positions and highlight areas.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/notarix_engine.h"
#include "layout/text_measure.h"
#include "layout/track_draw_state.h"
#include "midi/mng_code.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// AppendTabNotes skips a note whose fret equals this, so fret 0 still counts as a played note.
constexpr int kNoFret = -1;
constexpr uint32_t kHiddenLine = 0x400;

// The grace-note step of the layout.
int GraceStep(const StaffLayout& layout) { return layout.staffSizeCopy1; }

}  // namespace

// The first track's parts stand for the measures of the whole song; MeasureAtTime takes its upper
// limit from here. A missing song or first track gives 0.
int CNotarix::PartCount() const {
    if (!IsSongLoaded() || staff_->tracks.empty() || !staff_->tracks[0]) return 0;
    return static_cast<int>(staff_->tracks[0]->parts.size());
}

// The result is clamped to 0..PartCount() - 1, so a time past the end gives the last measure. -1
// is returned just for a missing song: a song without parts gives 0, and a caller that indexes
// with the result must check for an empty list itself.
int CNotarix::MeasureAtTime(int timeMs) const {
    if (!IsSongLoaded()) return -1;
    return std::clamp(staff_->MeasureOfTime(timeMs), 0, std::max(PartCount() - 1, 0));
}

int CNotarix::TotalTime() const {
    if (!IsSongLoaded() || !staff_->scoreData) return 0;
    return staff_->scoreData->songEndTime;
}

// Returns 1 once the page is drawn, 0 without a song. UpdateTime calls this while it holds
// managerLock_, so that lock must let the same thread in twice. With a total time of 60000, a call
// for 60000 or later draws the page of 59999.
int CNotarix::RenderPage(int timeMs) {
    ScopedLock manager(&managerLock_);
    if (!IsSongLoaded()) return 0;
    // The counter and the cursor stay in the last measure at the song's end; so does the page.
    timeMs = std::min(timeMs, std::max(TotalTime() - 1, 0));
    {
        // Every list the drawing writes is locked, always in this order.
        ScopedLock page(&pageList_.Lock());
        ScopedLock wipe(&wipeList_.Lock());
        ScopedLock third(&thirdList_.Lock());
        staff_->DrawPage(timeMs, &pageList_, &wipeList_, &thirdList_, nullptr);
    }
    // Cleared after the drawing and still under the manager lock; PageRecordCount would otherwise
    // draw the same page again.
    pageDirty_ = 0;
    return 1;
}

// Moves the play time, redraws when needed and writes the cursor position. The result is the
// number of page records after a redraw and 0 when the old page still holds, so a caller can copy
// the records out just when it is positive.
int CNotarix::UpdateTime(int timeMs, int* x, int* y) {
    if (!IsSongLoaded() || staff_->layout.IsPrint() || timeMs < 0) return 0;
    ScopedLock lock(&managerLock_);
    // Stored before the layout is checked, so the time is kept even when there is nothing to draw
    // yet. Once a score is known to exist, it is cut to the total time below.
    currentTime_ = timeMs;
    const StaffLayout& layout = staff_->layout;
    // A layout without systems has no place for a cursor, so the position is 0, 0 here and not the
    // one PositionOf gives for negative times.
    if (!staff_->scoreData || layout.coursesPerPage < 1 || layout.systemCount < 1) {
        if (x) *x = 0;
        if (y) *y = 0;
        return 0;
    }
    currentTime_ = std::min(timeMs, TotalTime());
    const int measure = MeasureAtTime(timeMs);
    bool changed = false;
    if (staff_->VisibleTrackCount(false) > 0) {
        const CKScoreTrack* track = staff_->VisibleTrack(0);
        const int system = track->GetSystemOfPart(measure);
        // While the play time stays in one system the page is kept; crossing into another system
        // asks for a redraw. Without a visible track that test is passed over, and pageDirty_
        // alone decides.
        if (system != currentSystem_) {
            currentSystem_ = system;
            changed = true;
        }
    }
    int rendered = 0;
    // Without record tracks, RenderPage runs just when a redraw is due. With them,
    // UpdateRecordTrackPage is called on each update and is told whether one is due.
    if (staff_->recordTrackCount <= 0) {
        if (changed || pageDirty_ != 0) rendered = RenderPage(timeMs);
    } else {
        rendered = UpdateRecordTrackPage(timeMs, changed || pageDirty_ != 0);
    }
    TimeToPos(timeMs, x, y);
    // PageRecordCount takes the list's lock itself, so the manager lock is given up first and not
    // held during the count.
    lock.ScopedLockRelease();
    return rendered == 1 ? PageRecordCount(0) : 0;
}

// A dirty page is drawn first, at the stored play time, so that the count belongs to the current
// page. List 0 is the page list, any other number the wipe list.
int CNotarix::PageRecordCount(int list) {
    if (!IsSongLoaded() || staff_->layout.IsPrint()) return 0;
    if (pageDirty_ != 0) RenderPage(currentTime_);
    NoteItemList& items = list == 0 ? pageList_ : wipeList_;
    ScopedLock lock(&items.Lock());
    return static_cast<int>(items.Count());
}

// INT_MIN is turned away here; other negative indices go on to CopyItems unchanged. The list
// numbers are those of PageRecordCount.
void CNotarix::CopyNoteItems(int index, NoteItem* out, int list) {
    if (out == nullptr || index == INT_MIN) return;
    (list == 0 ? pageList_ : wipeList_).CopyItems(index, out);
}

// Without a song the caller's struct is left untouched.
void CNotarix::GetPageInfo(PageInfo* out) {
    if (out == nullptr || !IsSongLoaded()) return;
    ScopedLock lock(&managerLock_);
    const StaffLayout& layout = staff_->layout;
    const int measure = MeasureAtTime(currentTime_);
    out->totalTime = TotalTime();
    out->systemCount = 0;
    out->linesPerPage = layout.coursesPerPage;
    out->sliderHeight = layout.systemHeight;
    out->layoutSliderHeight = layout.staffSpan;
    // Without a visible track systemCount stays 0 and currentSystem is not written, so a caller
    // should look at systemCount first.
    if (staff_->VisibleTrackCount(false) > 0) {
        const CKScoreTrack* track = staff_->VisibleTrack(0);
        out->systemCount = static_cast<int>(track->systemStarts.size());
        out->currentSystem = track->GetSystemOfPart(measure);
    }
    out->currentPart = measure;
}

// Needs just the layout, so it tests staff_ itself and also answers when no song is loaded.
void CNotarix::GetFontInfo(FontInfo* out) {
    if (out == nullptr || !staff_) return;
    ScopedLock lock(&managerLock_);
    *out = notarix::LayoutFontInfo(staff_->layout);
}

// Shared by TimeToPos and ClockToPos, which differ in the conversion they pass. A negative value
// gives negativePos_ without a conversion; otherwise p starts from that same point and the
// conversion may overwrite it. Without a song x and y are not written.
void CNotarix::PositionOf(int value, void (CKMidiStaff::*toPos)(int, ItemPoint*), int* x, int* y) {
    if (!IsSongLoaded()) return;
    ItemPoint p{negativePos_[0], negativePos_[1]};
    if (value >= 0) {
        ScopedLock lock(&managerLock_);
        (staff_.get()->*toPos)(value, &p);
        // Limits x to the drawing's extent; y is passed on as converted.
        p.x = std::min(p.x, drawExtent_[0]);
    }
    if (x) *x = p.x;
    if (y) *y = p.y;
}

void CNotarix::TimeToPos(int timeMs, int* x, int* y) { PositionOf(timeMs, &CKMidiStaff::TimeToPos, x, y); }

void CNotarix::ClockToPos(int clock, int* x, int* y) { PositionOf(clock, &CKMidiStaff::ClockToPos, x, y); }

int CNotarix::TimeToPartNo(int timeMs) const { return IsSongLoaded() ? MeasureAtTime(timeMs) : -1; }

// Reads the key from the first visible track, which need not be the song's first track. On false,
// key and minor are not written.
bool CNotarix::ShownKeySignatureAt(int timeMs, int* key, int* minor) {
    if (!IsSongLoaded()) return false;
    ScopedLock lock(&managerLock_);
    const CKScoreTrack* track = staff_->VisibleTrack(0);
    if (track == nullptr || track->parts.empty()) return false;
    const int last = static_cast<int>(track->parts.size()) - 1;
    // MeasureAtTime is limited by the parts of the song's first track. This track's list can be
    // shorter, so the index is clamped again to its own last part; the empty list was turned away
    // above.
    const CKScorePart& measure = *track->parts[std::clamp(MeasureAtTime(timeMs), 0, last)];
    if (key) *key = measure.keySig;
    if (minor) *minor = measure.keyMode != 0 ? 1 : 0;
    return true;
}

// Finds the topmost entry in visible order whose voice bits overlap the mask. A mask of 0 matches
// nothing and gives -1, and channel is written on a match alone.
int CNotarix::TrackPosY(uint32_t voiceMask, int* channel) {
    if (!IsSongLoaded()) return -1;
    ScopedLock lock(&managerLock_);
    const int shown = staff_->VisibleTrackCount(false);
    for (int i = 0; i < shown; ++i) {
        const CKScoreTrack* track = staff_->VisibleTrack(i);
        if (track == nullptr || (track->voice & voiceMask) == 0) continue;
        if (channel) *channel = track->channel;
        return track->GetStaffTopY(&staff_->layout);
    }
    return -1;
}

// Hands on the pointer that ItemsInXRange returns, without copying. The const is cast away for the
// return type, so callers should treat the entries as read-only. Without a song count is not
// written.
int* CNotarix::GradeDrawingObjects(int x, int width, int* count) {
    if (!IsSongLoaded()) return nullptr;
    return const_cast<int*>(pageList_.ItemsInXRange(x, width, count));
}

namespace notarix {

// Appends highlight areas up to the table's capacity; the excess is dropped.
struct AreaWriter {
    WipeAreaTable* table;
    // Both the next free entry and the number of areas written; FillWipeAreas reports it to its
    // caller.
    int count = 0;

    void Add(int left, int top, int right, int bottom, int kind) {
        if (count >= NX_WIPE_AREAS) return;
        table->left[count] = left;
        table->top[count] = top;
        table->right[count] = right;
        table->bottom[count] = bottom;
        table->kind[count] = kind;
        ++count;
    }
};

}  // namespace notarix

using notarix::AreaWriter;

namespace {

// Appends the fretted notes of a tab line to the caller's block.
void AppendTabNotes(const CKScoreTrack& track, const CKScoreNoteLine& line, int* noteCount, PlayNoteInfo* notes) {
    // noteCount is read as well as written: notes go in from *noteCount on, so several voices and
    // tracks fill one block in turn. The caller must set it before the first call, as
    // FillWipeAreas does not reset it.
    if (noteCount == nullptr || notes == nullptr) return;
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note == nullptr || note->tabFret == kNoFret) continue;
        const int at = *noteCount;
        // A full block, or a negative start, ends the append; notes already written stay.
        if (at < 0 || at >= NX_PLAY_NOTES) return;
        notes->fret[at] = note->tabFret;
        notes->string[at] = note->tabString;
        // Zeroed first so that no rest of an earlier name remains behind a shorter one. At most 9
        // UTF-16 units are copied: a name of 12 units keeps its first 9.
        std::memset(notes->noteName[at], 0, sizeof notes->noteName[at]);
        const std::u16string name = Utf8ToUtf16String(note->name.c_str());
        std::memcpy(notes->noteName[at], name.data(), std::min<size_t>(name.size(), 9) * sizeof(char16_t));
        *noteCount = at + 1;
    }
}

}  // namespace

namespace {

// Highest and lowest staff position of a line's notes and of the grace notes before it; false
// for a line without notes.
bool PositionRange(const CKScoreTrack& track, const CKScoreNoteLine& line, int* highest, int* lowest) {
    // The starting values mark that no note has been seen; high still at INT_MIN after the loop
    // means there is no range.
    int high = INT_MIN, low = INT_MAX;
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note == nullptr) continue;
        high = std::max<int>(high, note->position);
        low = std::min<int>(low, note->position);
    }
    if (high == INT_MIN) return false;
    // Grace notes also pull position 0 into the range. Notes at 3 to 5 with a grace note at 7 give
    // 0 to 7, not 3 to 7.
    if (line.graceCount > 0) {
        high = std::max(high, 0);
        low = std::min(low, 0);
        for (int g = 0; g < line.graceCount; ++g) {
            const int gi = line.firstGrace + g;
            // Stops at the first index outside the track's grace notes and keeps the range found
            // so far.
            if (gi < 0 || gi >= static_cast<int>(track.graceNotes.size())) break;
            high = std::max<int>(high, track.graceNotes[gi]->position);
            low = std::min<int>(low, track.graceNotes[gi]->position);
        }
    }
    *highest = high;
    *lowest = low;
    return true;
}

// Vertical extent of a sounding line's area from the staff top of the track's first system.
void NoteLineExtent(const CKScoreTrack& track, const CKScoreNoteLine& line, const StaffLayout& layout,
                    int highest, int lowest, int* top, int* bottom) {
    // Positions count upward in steps of half of h, from a base five line spaces below the staff
    // top. With staffTop 100, ls 10, h 10 and positions 4 to 0, top is 99 + 50 - 20 - 5 = 124 and
    // bottom is 100 + 50 - 0 + 5 = 155.
    const int h = layout.staffFontSize;
    const int ls = track.GetLineSpace();
    const int staffTop = track.GetStaffTopY(&layout);
    *top = staffTop - 1 + 5 * ls - (h * highest) / 2 - h / 2;
    *bottom = staffTop + 5 * ls - (h * lowest) / 2 + h / 2;
    // On a track with this flag the extent comes from the string numbers instead, and the values
    // just computed are replaced.
    if ((track.flags & CKBaseTrack::kUkuleleTab) == 0) return;
    // The line must hold at least one note, or these limits would enter the sums below.
    // AddNoteLineAreas ensures it by calling PositionRange first.
    int highString = INT_MAX, lowString = INT_MIN;
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note == nullptr) continue;
        highString = std::min(highString, note->tabString);
        lowString = std::max(lowString, note->tabString);
    }
    // String 1 lies on the staff top and the others follow one line space apart. With ls 10 and h
    // 8 the margin is 14 / 2 = 7, so strings 2 to 4 span staffTop + 2 to staffTop + 37.
    const int margin = std::max(h, ls + 4) / 2;
    *top = staffTop + (highString - 1) * ls - margin - 1;
    *bottom = staffTop + (lowString - 1) * ls + margin;
}

// The x of a line's end tick, at most the right end of its measure.
int EndTickX(const CKScoreTrack& track, const CKScorePart& part, const CKScoreNoteLine& line) {
    // Summed in 64 bits, so a late tick with a long duration cannot overflow.
    const int64_t end = int64_t{line.tick} + line.duration;
    // An end on the bar line counts as reaching it: in a measure from 1920 with length 1920, a
    // line at 3360 lasting 480 ends at 3840 and gets the measure's right edge, not the x of a tick
    // that belongs to the next measure.
    if (end >= int64_t{part.startTick} + part.length) return part.x + part.width;
    return track.GetTickX(&part, static_cast<int>(end));
}

// Visible measure of a note line, -1 when its measure is not shown.
int VisibleMeasureOfLine(const CKScoreTrack& track, int voice, int lineIndex) {
    const CKScorePart* part = track.GetPart(track.FindPartOfNoteLine(voice, lineIndex, true));
    return part != nullptr ? part->visibleIndex : -1;
}

// What an area spans: a run of note lines from visible measure a to b, its start and end x,
// the end x on the lines after the first one, and its vertical extent from the y of the
// measure it is drawn in.
struct AreaRange {
    // Both measures are inclusive indices among the visible parts, not among all parts of the
    // track.
    int firstMeasure;
    int lastMeasure;
    int startX;
    int endX;
    // Used on a page line the range enters from an earlier one. It differs from endX when endX was
    // measured on the first line, as with a drawn syllable.
    int continuedEndX;
    int top;     // from the measure's y
    int bottom;  // from the measure's y; kLyricBand for the lyric band of the track
    // Passed through to the table: 1 for a sounding note line, 2 for a lyric. AddRapChordArea
    // writes its 0 without a range.
    int kind;
};

// A marker that no real bottom takes; with it, the range's top is ignored too.
constexpr int kLyricBand = INT_MIN;

// One area per line of the current page that shows part of the range.
void AddRangeAreas(const CKScoreTrack& track, const std::vector<int>& pageLines, const StaffLayout& layout,
                   const AreaRange& range, AreaWriter& areas) {
    const int visible = static_cast<int>(track.visibleParts.size());
    const int a = range.firstMeasure;
    const int b = range.lastMeasure;
    for (int system : pageLines) {
        const int s = track.GetSystemStart(system);
        // The measure before the next system's start, capped so that the last system ends with the
        // last visible measure.
        const int e = std::min(track.GetSystemStart(system + 1), visible) - 1;
        if (s > e) continue;
        const CKScorePart* first = track.GetVisiblePart(s);
        const CKScorePart* last = track.GetVisiblePart(e);
        if (first == nullptr || last == nullptr) continue;
        int left, right;
        // A range over measures 3 to 9 with systems 0-3, 4-7 and 8-11 gives three areas: startX to
        // the right edge of measure 3, the full width of 4-7, and the left edge of measure 8 to
        // continuedEndX. A system the range does not touch falls through to the continue.
        if (a < s && s <= b && b <= e) {
            left = first->x;
            right = range.continuedEndX;
        } else if (a < s && b > e) {
            left = first->x;
            right = last->x + last->width;
        } else if (s <= a && a <= e) {
            left = range.startX;
            right = b <= e ? range.endX : last->x + last->width;
        } else {
            continue;
        }
        if (right <= left) continue;
        // The vertical place comes from the first measure of the range on this page line, so each
        // area follows the yShift of its own system.
        const CKScorePart* at = track.GetVisiblePart(std::max(a, s));
        if (at == nullptr) at = first;
        const int trackTop = at->yShift;
        const int trackBottom = at->yShift + track.GetHeight();
        const int top = range.bottom == kLyricBand ? at->yShift + track.GetStaffAreaHeight(at) : at->yShift + range.top;
        const int bottom = range.bottom == kLyricBand ? trackBottom : at->yShift + range.bottom;
        // Clamping to the track's height comes before the view origin is taken off, because both
        // limits are still in layout coordinates.
        areas.Add(left - layout.viewOrigin[0], std::clamp(top, trackTop, trackBottom) - layout.viewOrigin[1],
                  right - layout.viewOrigin[0], std::clamp(bottom, trackTop, trackBottom) - layout.viewOrigin[1],
                  range.kind);
    }
}

// The kind-1 area of a sounding line: one box around its heads, or, for a tied chain, one per
// page line the chain runs over.
void AddNoteLineAreas(const CKScoreTrack& track, int voice, int index, int viewStyle,
                      const std::vector<int>& pageLines, const StaffLayout& layout, AreaWriter& areas) {
    const CKScoreNoteLine* line = track.GetNoteLine(index, voice);
    const CKScorePart* part = track.GetPart(track.FindPartOfNoteLine(voice, index, true));
    int highest = 0, lowest = 0;
    if (line == nullptr || part == nullptr || !PositionRange(track, *line, &highest, &lowest)) return;
    int top = 0, bottom = 0;
    NoteLineExtent(track, *line, layout, highest, lowest, &top, &bottom);
    // In this view style the box reaches down to the track's bottom; FillWipeAreas leaves out the
    // lyric areas for the same style.
    if (viewStyle == 2) bottom = track.GetHeight();

    const int lineCount = static_cast<int>(track.noteLines[voice].size());
    const int firstTied = line->tieIndex;
    const int lastTied = std::min<int>(firstTied + line->tieCount, lineCount) - 1;
    if (line->tieCount > 1 && firstTied <= index && index <= lastTied) {
        const CKScoreNoteLine* firstLine = track.GetNoteLine(firstTied, voice);
        const CKScoreNoteLine* lastLine = track.GetNoteLine(lastTied, voice);
        const CKScorePart* firstPart = track.GetPart(track.FindPartOfNoteLine(voice, firstTied, true));
        const CKScorePart* lastPart = track.GetPart(track.FindPartOfNoteLine(voice, lastTied, true));
        if (firstPart == nullptr || lastPart == nullptr || firstPart->visibleIndex < 0 || lastPart->visibleIndex < 0)
            return;
        const int endX = EndTickX(track, *lastPart, *lastLine) - 1;
        // The height of the sounding line serves for the whole chain. The end x is computed in the
        // last measure, so it also fits the page line the chain ends on.
        const AreaRange range{firstPart->visibleIndex, lastPart->visibleIndex,
                              track.GetTickX(firstPart, firstLine->tick) - 1, endX, endX, top, bottom, 1};
        AddRangeAreas(track, pageLines, layout, range, areas);
        return;
    }

    const int ls = track.GetLineSpace();
    // One and a half steps per grace note, cut to a whole number: a step of 5 gives 7.
    const int graceStep = static_cast<int>(1.5 * GraceStep(layout));
    int left = track.GetTickX(part, line->tick) - 1;
    int right = EndTickX(track, *part, *line) - 1;
    // Widens the box over the line's own grace notes. With ls 10 and two graces at 7, left moves
    // by 5 + 14 = 19.
    if (line->graceCount > 0) left -= ls / 2 + line->graceCount * graceStep;
    const CKScoreNoteLine* next = track.GetNoteLine(index + 1, voice);
    // The next line of the voice widens its box leftward by this same amount, so this one gives up
    // that room.
    if (next != nullptr && next->graceCount > 0) right -= ls / 2 + next->graceCount * graceStep;
    const int trackTop = part->yShift;
    const int trackBottom = part->yShift + track.GetHeight();
    areas.Add(left - layout.viewOrigin[0], std::clamp(top + part->yShift, trackTop, trackBottom) - layout.viewOrigin[1],
              right - layout.viewOrigin[0],
              std::clamp(bottom + part->yShift, trackTop, trackBottom) - layout.viewOrigin[1], 1);
}

}  // namespace

// Callers must have checked that a song is loaded and must hold managerLock_. The areas go into
// the member table, which the next call overwrites.
WipeAreaTable* CNotarix::FillWipeAreas(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes) {
    // kind is not reset, so entries from the count on carry no meaning.
    for (int i = 0; i < NX_WIPE_AREAS; ++i)
        wipeAreas_.left[i] = wipeAreas_.top[i] = wipeAreas_.right[i] = wipeAreas_.bottom[i] = 0;
    if (count) *count = 0;
    const StaffLayout& layout = staff_->layout;
    const ScoreData* song = staff_->scoreData.get();
    if (song == nullptr || !song->tempoMap || song->tempoMap->entries.empty()) return &wipeAreas_;
    const int tick = song->tempoMap->TimeToTick(timeMs);
    AreaWriter areas{&wipeAreas_};
    const int shown = staff_->VisibleTrackCount(false);
    // Comes before the tracks, so the chord's area takes the first entry and is not the one
    // dropped when the table fills up.
    if (!AddRapChordArea(timeMs, areas)) return nullptr;
    const bool lyricAreas = viewSettings.viewStyle != 2;
    for (int v = 0; v < shown; ++v) {
        const CKScoreTrack* track = staff_->VisibleTrack(v);
        if (track == nullptr) continue;
        for (int s = 0; s < 2; ++s) {
            // The search is given the tick, not the time in milliseconds. Its result is checked
            // through the null test on the line.
            const int index = track->FindNoteLineAtTime(tick, s, true);
            const CKScoreNoteLine* line = track->GetNoteLine(index, s);
            const bool hidden = (line != nullptr && (line->flags & kHiddenLine) != 0);
            if (line == nullptr || line->IsRest() || hidden) continue;
            const CKScorePart* part = track->GetPart(track->FindPartOfNoteLine(s, index, true));
            if (part == nullptr || part->visibleIndex < 0) continue;
            // Tab notes are collected apart from the areas, so they are reported even when the
            // area table is full.
            if (track->IsTabTrack()) AppendTabNotes(*track, *line, noteCount, notes);

            AddNoteLineAreas(*track, s, index, viewSettings.viewStyle, staff_->courses, layout, areas);
            if (lyricAreas) AddLyricArea(*track, s, index, areas);
        }
    }
    if (count) *count = areas.count;
    return &wipeAreas_;
}

void CNotarix::AddLyricArea(const CKScoreTrack& track, int voice, int index, AreaWriter& areas) {
    const CKScoreNoteLine* line = track.GetNoteLine(index, voice);
    if (line == nullptr) return;
    // A syllable sung over several lines is the one of the melisma's first line.
    const bool melisma = line->melismaFirst >= 0 && line->melismaLast > line->melismaFirst &&
                         line->melismaFirst <= index && index <= line->melismaLast;
    const int first = melisma ? line->melismaFirst : index;
    const int last = melisma ? line->melismaLast : index;
    const CKScoreNoteLine* syllable = track.GetNoteLine(first, voice);
    if (syllable == nullptr || syllable->hasLyric == 0) return;
    // The drawing keeps the syllable's left and right x; an undrawn syllable has none.
    const SyllableSpan drawn = DrawnSyllable(track, *syllable);
    const int left = drawn.left;
    const int right = drawn.right;
    if (left < 0 || right <= left) return;
    const int a = VisibleMeasureOfLine(track, voice, first);
    const int b = VisibleMeasureOfLine(track, voice, last);
    const CKScoreNoteLine* lastLine = track.GetNoteLine(last, voice);
    const CKScorePart* lastPart = track.GetVisiblePart(b);
    if (a < 0 || b < a || lastLine == nullptr || lastPart == nullptr) return;
    // The stored x belong to the syllable's own system: on the lines the melisma goes on to, the
    // area ends where its last line ends.
    const int continuedEnd = EndTickX(track, *lastPart, *lastLine) - 1;
    AddRangeAreas(track, staff_->courses, staff_->layout, {a, b, left, right, continuedEnd, 0, kLyricBand, 2},
                  areas);
}

// True when no chord is due or its area was added; false when a chord is due but its entry or
// place cannot be found.
bool CNotarix::AddRapChordArea(int timeMs, AreaWriter& areas) {
    const ScoreData* song = staff_->scoreData.get();
    const int index = staff_->RapTrackWipe(timeMs);
    if (index < 0 || song == nullptr) return true;
    const CodeEntry* chord = song->chords ? song->chords->GetAt(index) : nullptr;
    if (chord == nullptr) return false;
    const CKScoreTrack* first = staff_->VisibleTrack(0);
    if (first == nullptr) return false;
    // One tick past the chord's endTick, but kept before the song's end so that a measure can be
    // found: endTick 960 in a song ending at 960 gives 959.
    const int at = std::min(chord->endTick + 1, std::max(song->songEndTick - 1, 0));
    const CKScorePart* part = first->GetPartAtTick(at, nullptr, false);
    if (part == nullptr) return false;
    const StaffLayout& layout = staff_->layout;
    const int left = first->GetTickX(part, chord->endTick) - 1;
    // The width is that of the chord's text in the chord font slot plus 5, not the chord's
    // duration.
    const int right = left + MeasureInFontSlot(staff_->View(), layout, kFontSlotChord, chord->text.c_str()) + 5;
    const int top = part->yShift + first->GetScaledLineSpace();
    areas.Add(left - layout.viewOrigin[0], top - layout.viewOrigin[1], right - layout.viewOrigin[0],
              top + first->GetMinItemY(&layout) - layout.viewOrigin[1], 0);
    return true;
}

// The result points into the engine's own table and the lock ends with the call, so read it before
// the next fill. A print layout or negative time sets count to 0; a missing song leaves it as it
// was.
WipeAreaTable* CNotarix::ComputeWipeAreas(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes) {
    if (!IsSongLoaded()) return nullptr;
    if (staff_->layout.IsPrint() || timeMs < 0) {
        if (count) *count = 0;
        return nullptr;
    }
    ScopedLock lock(&managerLock_);
    return FillWipeAreas(timeMs, count, noteCount, notes);
}

const int* CNotarix::PlayNoteList(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes) {
    if (!IsSongLoaded()) return nullptr;
    if (staff_->layout.IsPrint() || timeMs < 0) {
        if (count) *count = 0;
        return nullptr;
    }
    ScopedLock lock(&managerLock_);
    // Kept apart from *count, which receives the number of page items found, not of areas.
    int areaCount = 0;
    const WipeAreaTable* table = FillWipeAreas(timeMs, &areaCount, noteCount, notes);
    ItemAreas areas{};
    std::memcpy(areas.left, table->left, sizeof areas.left);
    std::memcpy(areas.top, table->top, sizeof areas.top);
    std::memcpy(areas.right, table->right, sizeof areas.right);
    std::memcpy(areas.bottom, table->bottom, sizeof areas.bottom);
    // The area's kind travels on as the lineTag that ItemsInAreas receives.
    std::memcpy(areas.lineTag, table->kind, sizeof areas.lineTag);
    int found = 0;
    const int32_t* indices = pageList_.ItemsInAreas(areas, areaCount, &found);
    if (count) *count = found;
    return indices;
}
