// Following the play time: page rendering, record copy-out, positions and highlight areas.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/notarix_engine.h"
#include "midi/mng_code.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

constexpr int kNoFret = -1;

// The grace-note step of the layout.
int GraceStep(const StaffLayout& layout) { return layout.staffSizeCopy1; }

}  // namespace

int CNotarix::PartCount() const {
    if (!IsSongLoaded() || staff_->tracks.empty() || !staff_->tracks[0]) return 0;
    return static_cast<int>(staff_->tracks[0]->parts.size());
}

int CNotarix::MeasureAtTime(int timeMs) const {
    if (!IsSongLoaded()) return -1;
    return std::clamp(staff_->MeasureOfTime(timeMs), 0, std::max(PartCount() - 1, 0));
}

int CNotarix::TotalTime() const {
    if (!IsSongLoaded() || !staff_->scoreData) return 0;
    return staff_->scoreData->songEndTime;
}

int CNotarix::RenderPage(int timeMs) {
    ScopedLock manager(&managerLock_);
    if (!IsSongLoaded()) return 0;
    {
        // Every list the drawing writes is locked, always in this order.
        ScopedLock page(&pageList_.Lock());
        ScopedLock wipe(&wipeList_.Lock());
        ScopedLock third(&thirdList_.Lock());
        staff_->DrawPage(timeMs, &pageList_, &wipeList_, &thirdList_, nullptr);
    }
    pageDirty_ = 0;
    return 1;
}

int CNotarix::UpdateTime(int timeMs, int* x, int* y) {
    if (!IsSongLoaded() || staff_->layout.IsPrint() || timeMs < 0) return 0;
    ScopedLock lock(&managerLock_);
    currentTime_ = timeMs;
    const StaffLayout& layout = staff_->layout;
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
        if (system != currentSystem_) {
            currentSystem_ = system;
            changed = true;
        }
    }
    int rendered = 0;
    if (staff_->recordTrackCount <= 0) {
        if (changed || pageDirty_ != 0) rendered = RenderPage(timeMs);
    } else {
        rendered = UpdateRecordTrackPage(timeMs, changed || pageDirty_ != 0);
    }
    TimeToPos(timeMs, x, y);
    lock.ScopedLockRelease();
    return rendered == 1 ? PageRecordCount(0) : 0;
}

int CNotarix::PageRecordCount(int list) {
    if (!IsSongLoaded() || staff_->layout.IsPrint()) return 0;
    if (pageDirty_ != 0) RenderPage(currentTime_);
    NoteItemList& items = list == 0 ? pageList_ : wipeList_;
    ScopedLock lock(&items.Lock());
    return static_cast<int>(items.Count());
}

void CNotarix::CopyNoteItems(int index, NoteItem* out, int list) {
    if (out == nullptr || index == INT_MIN) return;
    (list == 0 ? pageList_ : wipeList_).CopyItems(index, out);
}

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
    if (staff_->VisibleTrackCount(false) > 0) {
        const CKScoreTrack* track = staff_->VisibleTrack(0);
        out->systemCount = static_cast<int>(track->systemStarts.size());
        out->currentSystem = track->GetSystemOfPart(measure);
    }
    out->currentPart = measure;
}

void CNotarix::GetFontInfo(FontInfo* out) {
    if (out == nullptr || !staff_) return;
    ScopedLock lock(&managerLock_);
    *out = notarix::LayoutFontInfo(staff_->layout);
}

void CNotarix::PositionOf(int value, void (CKMidiStaff::*toPos)(int, ItemPoint*), int* x, int* y) {
    if (!IsSongLoaded()) return;
    ItemPoint p{negativePos_[0], negativePos_[1]};
    if (value >= 0) {
        ScopedLock lock(&managerLock_);
        (staff_.get()->*toPos)(value, &p);
        p.x = std::min(p.x, drawExtent_[0]);
    }
    if (x) *x = p.x;
    if (y) *y = p.y;
}

void CNotarix::TimeToPos(int timeMs, int* x, int* y) { PositionOf(timeMs, &CKMidiStaff::TimeToPos, x, y); }

void CNotarix::ClockToPos(int clock, int* x, int* y) { PositionOf(clock, &CKMidiStaff::ClockToPos, x, y); }

int CNotarix::TimeToPartNo(int timeMs) const { return IsSongLoaded() ? MeasureAtTime(timeMs) : -1; }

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

int* CNotarix::GradeDrawingObjects(int x, int width, int* count) {
    if (!IsSongLoaded()) return nullptr;
    return const_cast<int*>(pageList_.ItemsInXRange(x, width, count));
}

namespace notarix {

// Appends highlight areas up to the table's capacity; the excess is dropped.
struct AreaWriter {
    WipeAreaTable* table;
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
    if (noteCount == nullptr || notes == nullptr) return;
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note == nullptr || note->tabFret == kNoFret) continue;
        const int at = *noteCount;
        if (at < 0 || at >= NX_PLAY_NOTES) return;
        notes->fret[at] = note->tabFret;
        notes->string[at] = note->tabString;
        std::memset(notes->noteName[at], 0, sizeof notes->noteName[at]);
        const std::u16string name = Utf8ToUtf16String(note->name.c_str());
        std::memcpy(notes->noteName[at], name.data(), std::min<size_t>(name.size(), 9) * sizeof(char16_t));
        *noteCount = at + 1;
    }
}

}  // namespace

WipeAreaTable* CNotarix::FillWipeAreas(int timeMs, int* count, int* noteCount, PlayNoteInfo* notes) {
    for (int i = 0; i < NX_WIPE_AREAS; ++i)
        wipeAreas_.left[i] = wipeAreas_.top[i] = wipeAreas_.right[i] = wipeAreas_.bottom[i] = 0;
    if (count) *count = 0;
    const StaffLayout& layout = staff_->layout;
    const ScoreData* song = staff_->scoreData.get();
    if (song == nullptr || !song->tempoMap || song->tempoMap->entries.empty()) return &wipeAreas_;
    const int tick = song->tempoMap->TimeToTick(timeMs);
    const int h = layout.staffFontSize;
    const int w = GraceStep(layout);
    AreaWriter areas{&wipeAreas_};
    const int shown = staff_->VisibleTrackCount(false);
    if (!AddRapChordArea(tick, areas)) return nullptr;
    for (int v = 0; v < shown; ++v) {
        const CKScoreTrack* track = staff_->VisibleTrack(v);
        if (track == nullptr) continue;
        const int ls = track->GetLineSpace();
        for (int s = 0; s < 2; ++s) {
            const int index = track->FindNoteLineAtTime(tick, s, true);
            const CKScoreNoteLine* line = track->GetNoteLine(index, s);
            if (line == nullptr || line->IsRest()) continue;
            const int partIndex = track->FindPartOfNoteLine(s, index, true);
            const CKScorePart* part = track->GetPart(partIndex);
            if (part == nullptr || part->visibleIndex < 0) continue;
            if (track->IsTabTrack()) AppendTabNotes(*track, *line, noteCount, notes);

            int highest = INT_MIN, lowest = INT_MAX;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                const CKScoreNote* note = track->GetNote(line->GetNoteIndex(e));
                if (note == nullptr) continue;
                highest = std::max<int>(highest, note->position);
                lowest = std::min<int>(lowest, note->position);
            }
            if (highest == INT_MIN) continue;
            if (line->graceCount > 0) {
                highest = std::max(highest, 0);
                lowest = std::min(lowest, 0);
                for (int g = 0; g < line->graceCount; ++g) {
                    const int gi = line->firstGrace + g;
                    if (gi < 0 || gi >= static_cast<int>(track->graceNotes.size())) break;
                    highest = std::max<int>(highest, track->graceNotes[gi]->position);
                    lowest = std::min<int>(lowest, track->graceNotes[gi]->position);
                }
            }
            const int staffTop = track->GetStaffTopY(&layout);
            int top = staffTop - 1 + 5 * ls - (h * highest) / 2 - h / 2;
            int bottom = staffTop + 5 * ls - (h * lowest) / 2 + h / 2;
            if (track->flags & CKBaseTrack::kUkuleleTab) {
                int highString = INT_MAX, lowString = INT_MIN;
                for (int e = 0; e < line->GetNoteCount(); ++e) {
                    const CKScoreNote* note = track->GetNote(line->GetNoteIndex(e));
                    if (note == nullptr) continue;
                    highString = std::min(highString, note->tabString);
                    lowString = std::max(lowString, note->tabString);
                }
                const int margin = std::max(h, ls + 4) / 2;
                top = staffTop + (highString - 1) * ls - margin - 1;
                bottom = staffTop + (lowString - 1) * ls + margin;
            }
            const int trackTop = part->yShift;
            const int trackBottom = part->yShift + track->GetHeight();
            if (viewSettings.viewStyle == 2) bottom = trackBottom - part->yShift;
            top = std::clamp(top + part->yShift, trackTop, trackBottom);
            bottom = std::clamp(bottom + part->yShift, trackTop, trackBottom);

            const int endTick = line->tick + line->duration;
            int left = track->GetTickX(part, line->tick) - 1;
            int right = endTick >= part->startTick + part->length ? part->x + part->width - 1
                                                                   : track->GetTickX(part, endTick) - 1;
            if (line->graceCount > 0) left -= ls / 2 + line->graceCount * static_cast<int>(1.5 * w);
            const CKScoreNoteLine* next = track->GetNoteLine(index + 1, s);
            if (next != nullptr && next->graceCount > 0) right -= ls / 2 + next->graceCount * static_cast<int>(1.5 * w);
            const int ox = layout.viewOrigin[0];
            const int oy = layout.viewOrigin[1];
            areas.Add(left - ox, top - oy, right - ox, bottom - oy, 1);
        }
    }
    if (count) *count = areas.count;
    return &wipeAreas_;
}

bool CNotarix::AddRapChordArea(int tick, AreaWriter& areas) {
    const CKScoreTrack* rap = staff_->FirstRapTrack();
    const ScoreData* song = staff_->scoreData.get();
    if (rap == nullptr || song == nullptr) return true;
    const int index = rap->FindChordAtTime(tick);
    if (index <= 0) return true;
    const CodeEntry* chord = song->chords ? song->chords->GetAt(index) : nullptr;
    if (chord == nullptr) return false;
    const CKScoreTrack* first = staff_->VisibleTrack(0);
    if (first == nullptr) return false;
    const int at = std::min(chord->endTick + 1, std::max(song->songEndTick - 1, 0));
    const CKScorePart* part = first->GetPartAtTick(at, nullptr, false);
    if (part == nullptr) return false;
    const StaffLayout& layout = staff_->layout;
    const int left = first->GetTickX(part, chord->endTick) - 1;
    const int right = left + MeasureInFontSlot(layout, kFontSlotChord, chord->text.c_str()) + 5;
    const int top = part->yShift + first->GetScaledLineSpace();
    areas.Add(left - layout.viewOrigin[0], top - layout.viewOrigin[1], right - layout.viewOrigin[0],
              top + first->GetMinItemY(&layout) - layout.viewOrigin[1], 0);
    return true;
}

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
    int areaCount = 0;
    const WipeAreaTable* table = FillWipeAreas(timeMs, &areaCount, noteCount, notes);
    ItemAreas areas{};
    std::memcpy(areas.left, table->left, sizeof areas.left);
    std::memcpy(areas.top, table->top, sizeof areas.top);
    std::memcpy(areas.right, table->right, sizeof areas.right);
    std::memcpy(areas.bottom, table->bottom, sizeof areas.bottom);
    std::memcpy(areas.lineTag, table->kind, sizeof areas.lineTag);
    int found = 0;
    const int32_t* indices = pageList_.ItemsInAreas(areas, areaCount, &found);
    if (count) *count = found;
    return indices;
}
