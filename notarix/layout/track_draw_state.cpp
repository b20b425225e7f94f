// Drawing: the per-track draw state the staff keeps, and the played-measure count.
#include "layout/track_draw_state.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "layout/midi_staff.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

// Keeps what drawing a track reads back later: played passes, syllable spans, shown accidentals
// and tuplet beam ends. PassesBefore goes on from the part it reached last and starts over through
// Forget when an earlier part is asked for or the shown list changes size. The staff holds one
// state per track, and the free functions at the end reach it through the track's staff, answering
// with a neutral value when there is none.
int PlayedPartCounter::PassesBefore(const CKBaseTrack& track, int visibleIndex) {
    const int end = std::clamp(visibleIndex, 0, static_cast<int>(track.visibleParts.size()));
    // Only the size is compared, so a change that keeps the number of shown measures, such as a
    // new repeat count, needs a call to Forget.
    if (listSize_ != track.visibleParts.size() || part_ > end) Forget(track);
    for (; part_ < end; ++part_) {
        const CKScorePart* part = track.GetVisiblePart(part_);
        if (part == nullptr) continue;
        // An explicit count of 3 adds three passes and one of 0 or less adds none; a measure
        // without the flag adds one.
        passes_ += (part->barFlags & CKScorePart::kExplicitRepeatCount) ? std::max(part->repeatCount, 0) : 1;
    }
    return passes_;
}

void PlayedPartCounter::Forget(const CKBaseTrack& track) {
    part_ = 0;
    // Measures left out before the first shown one (a print's empty lead-in) keep their numbers.
    passes_ = track.visibleParts.empty() ? 0 : std::max(track.visibleParts.front(), 0);
    listSize_ = track.visibleParts.size();
}

// For a missing serial this gives the next larger entry or the end, so callers must compare the
// serial before using the result. That same position is where a new entry keeps the list sorted.
std::vector<SyllableSpans::Entry>::const_iterator SyllableSpans::At(uint64_t serial) const {
    if (!spans_.empty() && spans_.back().first < serial) return spans_.end();
    return std::lower_bound(spans_.begin(), spans_.end(), serial,
                            [](const Entry& entry, uint64_t key) { return entry.first < key; });
}

// The reference holds only until the next insert or erase, because the entries live in a vector
// that may move them.
SyllableSpan& SyllableSpans::operator[](uint64_t serial) {
    const auto at = At(serial);
    // At returns a const iterator, so the entry is reached again by its index to get a writable
    // one.
    if (at != spans_.end() && at->first == serial) return spans_[static_cast<size_t>(at - spans_.begin())].second;
    return spans_.insert(at, Entry{serial, SyllableSpan{}})->second;
}

SyllableSpan SyllableSpans::Find(uint64_t serial) const {
    const auto at = At(serial);
    return at != spans_.end() && at->first == serial ? at->second : SyllableSpan{};
}

size_t SyllableSpans::count(uint64_t serial) const {
    const auto at = At(serial);
    return at != spans_.end() && at->first == serial ? 1 : 0;
}

void SyllableSpans::erase(uint64_t serial) {
    const auto at = At(serial);
    if (at != spans_.end() && at->first == serial) spans_.erase(at);
}

// Clears only what belongs to one measure; the syllable spans, the played count and the last
// chord's end carry on.
void TrackDrawState::StartMeasure() {
    std::fill(std::begin(accidentalMemory), std::end(accidentalMemory), 0);
    accidentalShown.clear();
    tupletBeamY.clear();
}

void TrackDrawState::MarkAccidentalShown(const CKScoreNoteLine* line) {
    // std::less orders unrelated pointers reliably where a plain < need not. ShowedAccidental
    // searches with the same order, so the two must change together.
    const auto at = std::lower_bound(accidentalShown.begin(), accidentalShown.end(), line, std::less<>());
    if (at == accidentalShown.end() || *at != line) accidentalShown.insert(at, line);
}

bool TrackDrawState::ShowedAccidental(const CKScoreNoteLine* line) const {
    return std::binary_search(accidentalShown.begin(), accidentalShown.end(), line, std::less<>());
}

int32_t TrackDrawState::TupletBeamY(const CKScoreNoteLine* line) const {
    const auto at = tupletBeamY.find(line);
    return at != tupletBeamY.end() ? at->second : -1;
}

SyllableSpan TrackDrawState::DrawnSyllable(const CKScoreNoteLine& line) const {
    return syllables.Find(line.serial);
}

TrackDrawState& CKMidiStaff::DrawStateOf(const CKScoreTrack& track) { return drawStates_[&track]; }

// Ends every state at once, so no pointer or reference from DrawStateOf may be kept across this
// call.
void CKMidiStaff::ForgetDrawStates() { drawStates_.clear(); }

TrackDrawState* DrawStateOf(const CKScoreTrack& track) {
    // The layout's staff is the only kind of staff model.
    return track.staff != nullptr ? &static_cast<CKMidiStaff*>(track.staff)->DrawStateOf(track) : nullptr;
}

bool ShowedAccidental(const CKScoreTrack& track, const CKScoreNoteLine* line) {
    const TrackDrawState* state = DrawStateOf(track);
    return state != nullptr && state->ShowedAccidental(line);
}

int32_t TupletBeamY(const CKScoreTrack& track, const CKScoreNoteLine* line) {
    const TrackDrawState* state = DrawStateOf(track);
    return state != nullptr ? state->TupletBeamY(line) : -1;
}

SyllableSpan DrawnSyllable(const CKScoreTrack& track, const CKScoreNoteLine& line) {
    const TrackDrawState* state = DrawStateOf(track);
    return state != nullptr ? state->DrawnSyllable(line) : SyllableSpan{};
}

int DrawnMeasure(const CKScoreTrack& track) {
    const TrackDrawState* state = DrawStateOf(track);
    return state != nullptr ? state->drawnMeasure : 0;
}

void StartDrawingMeasure(const CKScoreTrack& track, int visibleIndex) {
    if (TrackDrawState* state = DrawStateOf(track)) state->drawnMeasure = visibleIndex;
}
