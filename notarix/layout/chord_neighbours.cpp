// Layout: the note-line entries by staff position, for the accidental shifts of chord heads.
#include "layout/chord_neighbours.h"

#include <algorithm>

#include "layout/track_draw_state.h"
#include "score/score_track.h"

ChordNeighbours::ChordNeighbours(const CKBaseTrack& track, const CKScoreNoteLine& line) : line_(&line) {
    for (int e = 0; e < line.GetNoteCount(); ++e)
        if (const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e))) entriesAt_[note->position].push_back(e);
}

int ChordNeighbours::FirstNeighbour(int entry, int position) const {
    int first = -1;
    const auto take = [&](int e) {
        if (e >= 0 && (first < 0 || e < first)) first = e;
    };
    for (const int step : {position - 1, position + 1}) {
        const auto at = entriesAt_.find(step);
        if (at != entriesAt_.end()) take(at->second.front());
    }
    const auto same = entriesAt_.find(position);
    if (same != entriesAt_.end() && entry >= 0) {
        const auto after = std::upper_bound(same->second.begin(), same->second.end(), entry);
        if (after != same->second.end()) take(*after);
    }
    return first;
}

DrawnChordScope::DrawnChordScope(const CKScoreTrack& track, const CKScoreNoteLine& line)
    : state_(DrawStateOf(track)), saved_(state_ != nullptr ? state_->drawnChord : nullptr), neighbours_(track, line) {
    if (state_ != nullptr) state_->drawnChord = &neighbours_;
}

DrawnChordScope::~DrawnChordScope() {
    if (state_ != nullptr) state_->drawnChord = saved_;
}
