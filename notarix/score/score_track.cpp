// Score model: the track class the engine creates, its name, event range and note-line searches.
#include "score/score_track.h"

#include <algorithm>

#include "score/note_line_lookup.h"

// Keeps the track's event range and name, refreshes the scales of its visible measures, and
// searches a voice for the nearest note line whose note carries a given mark. Both searches share
// one walker over noteLines. The forward search then checks its result against the marks list
// through FindFlaggedEntry and may step back one line.
CKScoreTrack::CKScoreTrack(CKStaffModel* owner) {
    staff = owner;
    printLyrics = 0;
}

void CKScoreTrack::UpdateEventRange(int endTick) {
    SetEventRangeOf(events);
    // Only the end tick is replaced; the last event tick in slot 3 stays. A track without events
    // keeps its zeros whatever endTick says.
    if (!events.empty() && endTick != -1) eventRange[1] = endTick;
}

void CKScoreTrack::SetEventRangeOf(const ScoreEventList& list) {
    if (list.empty()) {
        eventRange[0] = eventRange[1] = eventRange[2] = eventRange[3] = 0;
        return;
    }
    // The ticks come from the ends of the list, so it must be in tick order: events from 480 to
    // 7680 give 0, 7680, 480, 7680.
    eventRange[0] = 0;
    eventRange[1] = list.back()->tick;
    eventRange[2] = list.front()->tick;
    eventRange[3] = list.back()->tick;
}

void CKScoreTrack::SetName(const char* text) {
    // Null removes the name, while an empty text is kept as a name that is present.
    if (text == nullptr) name.reset();
    else name = std::string(text);
}

int CKScoreTrack::SetSystemScales() {
    for (int32_t index : visibleParts) {
        if (index < 0 || index >= static_cast<int>(parts.size())) continue;
        CKScorePart* part = parts[index].get();
        // Called for the scale it stores in the part, which GetXAtFraction reads.
        if (part->naturalWidth > 0) part->GetScale();
    }
    return 1;
}

namespace {

// Ticks a mark may lie before the note it was moved onto and still belong to it.
constexpr int kMarkLeadTolerance = 10;

// Walks the voice's lines from the one after lineIndex in direction step (-1 or 1), skipping
// rests and tied lines without the flag continuation, to the first line holding a note whose
// mark meets maskA or maskB.
const CKScoreNoteLine* FindMarkedNoteLine(const CKScoreTrack& track, int lineIndex, int voiceIndex, int step,
                                          uint32_t continuation, uint32_t maskA, uint32_t maskB,
                                          const CKScorePart** outPart, int* outInsertIndex) {
    if (voiceIndex < 0 || voiceIndex > 1) return nullptr;
    const auto& lines = track.noteLines[voiceIndex];
    const int count = static_cast<int>(lines.size());
    // The line at lineIndex itself is left out. With 10 lines, index 50 going back starts at 9,
    // and -5 going forward starts at 0.
    const int from = step < 0 ? std::min(lineIndex, count) - 1 : std::max(lineIndex + 1, 0);
    for (int i = from; i >= 0 && i < count; i += step) {
        const CKScoreNoteLine* line = lines[i].get();
        if (line == nullptr || line->IsRest()) continue;
        // The backward search passes kTieStart and the forward one kTieEnd, so a tied line counts
        // only where it has that flag.
        if ((line->flags & CKScoreNoteLine::kTied) && !(line->flags & continuation)) continue;
        for (int e = 0; e < line->GetNoteCount(); ++e) {
            const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
            if (note == nullptr || note->mark == nullptr) continue;
            if ((note->mark->flagsA & maskA) == 0 && (note->mark->flagsB & maskB) == 0) continue;
            // The outputs are written only on a match, so the caller's values survive a null
            // result.
            if (outPart != nullptr) {
                int partIndex = track.FindPartOfNoteLine(voiceIndex, i, true);
                *outPart = partIndex >= 0 ? track.GetPart(partIndex) : nullptr;
            }
            if (outInsertIndex != nullptr) *outInsertIndex = note->insertIndex;
            return line;
        }
    }
    return nullptr;
}

}  // namespace

const CKScoreNoteLine* CKScoreTrack::FindPrevNoteLine(int lineIndex, int voiceIndex, uint32_t maskA,
                                                      uint32_t maskB, const CKScorePart** outPart,
                                                      int* outInsertIndex) const {
    return FindMarkedNoteLine(*this, lineIndex, voiceIndex, -1, CKScoreNoteLine::kTieStart, maskA, maskB, outPart,
                              outInsertIndex);
}

const CKScoreNoteLine* CKScoreTrack::FindNextNoteLine(int lineIndex, int voiceIndex, uint32_t maskA,
                                                      uint32_t maskB, const CKScorePart** outPart,
                                                      int* outInsertIndex) const {
    const CKScoreNoteLine* found = FindMarkedNoteLine(*this, lineIndex, voiceIndex, 1, CKScoreNoteLine::kTieEnd,
                                                      maskA, maskB, outPart, outInsertIndex);
    if (found == nullptr) return nullptr;
    // The mark was moved onto the nearest note; where the file put it (its end tick) tells
    // whether it really closes on the line before.
    const int written = FindFlaggedEntry(found->tick, found->tick + 1, maskA, maskB, true, 1);
    // -1 means no matching mark starts on the found tick. For a line at 1920, a written end of
    // 1912 keeps it and 1900 leads to the line before.
    if (written < 0 || written >= found->tick - kMarkLeadTolerance) return found;
    const int foundIndex = NoteLineIndexOf(*this, voiceIndex, found);
    const CKScoreNoteLine* before = foundIndex > 0 ? GetNoteLine(foundIndex - 1, voiceIndex) : nullptr;
    if (before == nullptr) return found;
    // The earlier line may lie in another measure, so its part is looked up again; outInsertIndex
    // stays with the marked note.
    if (outPart != nullptr) {
        const int partIndex = FindPartOfNoteLine(voiceIndex, foundIndex - 1, true);
        *outPart = partIndex >= 0 ? GetPart(partIndex) : nullptr;
    }
    return before;
}

int CKScoreTrack::FindFlaggedEntry(int fromTick, int toTick, uint32_t mask1, uint32_t mask2, bool backward,
                                   int group) const {
    int found = -1;
    for (const auto& entry : marks) {
        if (entry == nullptr) continue;
        const uint32_t first = group == 2 ? entry->flagsC : entry->flagsA;
        const uint32_t second = group == 2 ? entry->flagsD : entry->flagsB;
        if ((first & mask1) == 0 && (second & mask2) == 0) continue;
        if (backward) {
            // Stopping here relies on marks being in startTick order. Backward, the last match
            // from fromTick up to but excluding toTick wins; forward, the first match after
            // fromTick does, and toTick is not used.
            if (entry->startTick >= toTick) break;
            if (entry->startTick >= fromTick) found = entry->endTick;
        } else if (entry->startTick > fromTick) {
            return entry->endTick;
        }
    }
    return found;
}
