#include "engine/midi_editor.h"

#include "score/score_part.h"
#include "score/score_track.h"

int CKMidiEditor::LoadSong(const CMidiStream* stream) {
    const int result = LoadMidiStream(stream);
    if (result == 0) return 0;
    etudeMark = false;
    return result;
}

int CKMidiEditor::MeasureAtTime(int32_t ms) const {
    if (tracks.empty() || !tracks[0]) return -1;
    const CKScoreTrack* shown = VisibleTrack(0);
    if (shown == nullptr) return -1;
    const int count = static_cast<int>(std::min(tracks[0]->parts.size(), shown->parts.size()));
    for (int i = 0; i < count; ++i) {
        const CKScorePart* p = shown->parts[i].get();
        if (p != nullptr && ms >= p->startTime && ms < p->startTime + p->durationTime) return i;
    }
    return -1;
}

int32_t CKMidiEditor::MeasureStartTime(int i) const {
    if (tracks.empty() || !tracks[0] || i < 0 || i >= static_cast<int>(tracks[0]->parts.size())) return -1;
    return tracks[0]->parts[i]->startTime;
}

int32_t CKMidiEditor::MeasureEndTime(int i) const {
    if (tracks.empty() || !tracks[0] || i < 0 || i >= static_cast<int>(tracks[0]->parts.size())) return -1;
    return tracks[0]->parts[i]->startTime + tracks[0]->parts[i]->durationTime;
}
