#include "score/score_track.h"

#include <algorithm>

CKScoreTrack::CKScoreTrack(CKMidiStaff* owner) {
    staff = owner;
    printLyrics = 0;
}

void CKScoreTrack::UpdateEventRange(int endTick) {
    if (events.empty()) {
        eventRange[0] = eventRange[1] = eventRange[2] = eventRange[3] = 0;
        return;
    }
    eventRange[0] = 0;
    eventRange[1] = endTick == -1 ? events.back()->tick : endTick;
    eventRange[2] = events.front()->tick;
    eventRange[3] = events.back()->tick;
}

void CKScoreTrack::SetName(const char* text) {
    if (text == nullptr) name.reset();
    else name = std::string(text);
}

int CKScoreTrack::SetSystemScales() {
    for (int32_t index : visibleParts) {
        if (index < 0 || index >= static_cast<int>(parts.size())) continue;
        CKScorePart* part = parts[index].get();
        if (part->naturalWidth > 0) part->GetScale();
    }
    return 1;
}

CKScoreNoteLine* CKScoreTrack::FindPrevNoteLine(int lineIndex, int voiceIndex, uint32_t maskA,
                                                uint32_t maskB, CKScorePart** outPart,
                                                int* outInsertIndex) const {
    if (voiceIndex < 0 || voiceIndex > 1) return nullptr;
    const auto& lines = noteLines[voiceIndex];
    for (int i = std::min<int>(lineIndex, static_cast<int>(lines.size())) - 1; i >= 0; --i) {
        CKScoreNoteLine* line = lines[i].get();
        if (line->IsRest()) continue;
        if ((line->flags & CKScoreNoteLine::kTied) && !(line->flags & CKScoreNoteLine::kTieStart)) continue;
        for (int e = 0; e < line->GetNoteCount(); ++e) {
            const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
            if (note == nullptr || note->mark == nullptr) continue;
            if ((note->mark->flagsA & maskA) == 0 && (note->mark->flagsB & maskB) == 0) continue;
            if (outPart != nullptr) {
                int partIndex = FindPartOfNoteLine(voiceIndex, i, true);
                *outPart = partIndex >= 0 ? GetPart(partIndex) : nullptr;
            }
            if (outInsertIndex != nullptr) *outInsertIndex = note->insertIndex;
            return line;
        }
    }
    return nullptr;
}

CKScoreNoteLine* CKScoreTrack::FindNextNoteLine(int lineIndex, int voiceIndex, uint32_t maskA,
                                                uint32_t maskB, CKScorePart** outPart,
                                                int* outInsertIndex) const {
    if (voiceIndex < 0 || voiceIndex > 1) return nullptr;
    const auto& lines = noteLines[voiceIndex];
    for (int i = std::max(lineIndex + 1, 0); i < static_cast<int>(lines.size()); ++i) {
        CKScoreNoteLine* line = lines[i].get();
        if (line == nullptr || line->IsRest()) continue;
        if ((line->flags & CKScoreNoteLine::kTied) && !(line->flags & CKScoreNoteLine::kTieEnd)) continue;
        for (int e = 0; e < line->GetNoteCount(); ++e) {
            const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
            if (note == nullptr || note->mark == nullptr) continue;
            if ((note->mark->flagsA & maskA) == 0 && (note->mark->flagsB & maskB) == 0) continue;
            if (outPart != nullptr) {
                int partIndex = FindPartOfNoteLine(voiceIndex, i, true);
                *outPart = partIndex >= 0 ? GetPart(partIndex) : nullptr;
            }
            if (outInsertIndex != nullptr) *outInsertIndex = note->insertIndex;
            return line;
        }
    }
    return nullptr;
}
