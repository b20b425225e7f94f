// Layout: the note-line entries by staff position, for the accidental shifts of chord heads.
#include "layout/chord_neighbours.h"

#include <algorithm>
#include <climits>

#include "layout/track_draw_state.h"
#include "score/score_track.h"

ChordNeighbours::ChordNeighbours(const CKBaseTrack& track, const CKScoreNoteLine& line) : line_(&line) {
    entriesAt_.reserve(static_cast<size_t>(std::max(line.GetNoteCount(), 0)));
    for (int e = 0; e < line.GetNoteCount(); ++e)
        if (const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e))) entriesAt_.emplace_back(note->position, e);
    std::sort(entriesAt_.begin(), entriesAt_.end());
}

int ChordNeighbours::FirstNeighbour(int entry, int position) const {
    int first = -1;
    const auto take = [&](int e) {
        if (e >= 0 && (first < 0 || e < first)) first = e;
    };
    for (const int step : {position - 1, position + 1}) {
        const auto at = std::lower_bound(entriesAt_.begin(), entriesAt_.end(), std::make_pair(step, INT_MIN));
        if (at != entriesAt_.end() && at->first == step) take(at->second);
    }
    if (entry >= 0) {
        const auto after = std::upper_bound(entriesAt_.begin(), entriesAt_.end(), std::make_pair(position, entry));
        if (after != entriesAt_.end() && after->first == position) take(after->second);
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
