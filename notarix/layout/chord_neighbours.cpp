// Layout: the note-line entries by staff position, for the accidental shifts of chord heads.
#include "layout/chord_neighbours.h"

#include <algorithm>
#include <climits>

#include "layout/track_draw_state.h"
#include "score/score_track.h"

// Sorts a chord's entries by (position, entry) so that binary searches can stand in for a walk
// over the chord. The constructor fills inline or heap storage, leaving out entries without a
// note, and FirstNeighbour searches the filled part. DrawnChordScope publishes the index through
// the track's draw state and puts the earlier pointer back on destruction, so nested scopes must
// end in reverse order of their start.
ChordNeighbours::ChordNeighbours(const CKBaseTrack& track, const CKScoreNoteLine& line) : line_(&line) {
    const size_t entries = static_cast<size_t>(std::max(line.GetNoteCount(), 0));
    inPlace_ = entries <= kInPlace;
    if (!inPlace_) many_.resize(entries);
    EntryAt* out = inPlace_ ? few_.data() : many_.data();
    for (int e = 0; e < line.GetNoteCount(); ++e)
        if (const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e))) out[count_++] = {note->position, e};
    std::sort(out, out + count_);
}

int ChordNeighbours::FirstNeighbour(int entry, int position) const {
    int first = -1;
    const auto take = [&](int e) {
        if (e >= 0 && (first < 0 || e < first)) first = e;
    };
    for (const int step : {position - 1, position + 1}) {
        // INT_MIN sorts before every entry number, so this lands on the lowest entry at that
        // position.
        const EntryAt* at = std::lower_bound(begin(), end(), std::make_pair(step, INT_MIN));
        if (at != end() && at->first == step) take(at->second);
    }
    if (entry >= 0) {
        // With entries 0 and 2 both at position 5, entry 0 finds 2 and entry 2 finds none.
        const EntryAt* after = std::upper_bound(begin(), end(), std::make_pair(position, entry));
        if (after != end() && after->first == position) take(after->second);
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
