// How well a practice run went, from the match results of the record tracks' notes.
#include <algorithm>
#include <set>
#include <utility>

#include "engine/notarix_engine.h"
#include "midi/mng_tempo.h"
#include "score/score_track.h"

namespace {

constexpr int kFreeRecording = 9;
constexpr int kHit = 1;
constexpr int kPartial = 4;

// Song notes the record's notes of a result answer, each counted once however many record notes
// are linked to it: a note linked to a song note answers every note of that key and start (a
// doubled note is one press). Song notes in `exclude` are left out; notes of the result linked
// to none count one each.
int SongNotesAnswered(const CKScoreTrack& record, int result, std::set<std::pair<int, int>>* answered,
                      const std::set<std::pair<int, int>>& exclude) {
    int count = 0;
    for (const auto& note : record.notes) {
        if (note->matchResult != result) continue;
        if (note->referenceNote != nullptr) answered->insert({note->referenceNote->tick, note->referenceNote->key});
        else ++count;
    }
    for (const auto& note : record.sourceTrack->notes) {
        const std::pair<int, int> place{note->tick, note->key};
        if (answered->count(place) != 0 && exclude.count(place) == 0) ++count;
    }
    return count;
}

float Percent(int64_t correct, int64_t total) {
    if (total == 0 || correct > total) return 100.0f;
    return static_cast<float>(correct) / static_cast<float>(total) * 100.0f;
}

}  // namespace

float CNotarix::EvaluateRtScore(int* total, int* correct) {
    if (realTimeEditMode.load() == kFreeRecording || !staff_) return 0.0f;
    ScopedLock lock(&managerLock_);
    if (realTimeEditMode.load() != 1) return 0.0f;
    const int t = FindRecordTrackIndex(0, false);
    if (t < 0) return 0.0f;
    const CKScoreTrack* record = staff_->tracks[t].get();
    const int r = staff_->HandTrackIndex(0);
    const CKScoreTrack* reference = staff_->TrackAt(r);
    if (reference == nullptr || r == t) return 0.0f;
    int from = 0, to = 0;
    if (record->GetNoteTickRange(&from, &to) == 0) return 0.0f;
    if (!staff_->editMethod) {
        const int all = reference->CountNotesInRange(from, to);
        const int hits = record->CountHitNotes();
        if (total != nullptr) *total = all;
        if (correct != nullptr) *correct = hits;
        return Percent(hits, all);
    }
    const int all = static_cast<int>(record->notes.size());
    int full = 0;
    float sum = 0.0f;
    for (const auto& note : record->notes) {
        if (note->practiceScore == 100) ++full;
        sum += static_cast<float>(note->practiceScore);
    }
    if (total != nullptr) *total = all;
    if (correct != nullptr) *correct = full;
    return sum / static_cast<float>(all);
}

float CNotarix::EvaluateRtScore1(int* total, int* correct, int* wrongPitch, int* wrongRhythm) {
    if (realTimeEditMode.load() == kFreeRecording || !staff_) return 0.0f;
    ScopedLock lock(&managerLock_);
    const int mode = realTimeEditMode.load();
    // Only record tracks: derived copies of song tracks have a source track too.
    const auto isRecordTrack = [this](const CKScoreTrack* track) {
        if (track == rtTracks_[0] || track == rtTracks_[1]) return true;
        for (const auto& pair : etudePairs_)
            if (track == pair[0] || track == pair[1]) return true;
        return false;
    };
    std::vector<const CKScoreTrack*> chosen;
    for (const auto& track : staff_->tracks) {
        if (!track || track->sourceTrack == nullptr || !isRecordTrack(track.get())) continue;
        if (mode == 1) {
            chosen.push_back(track.get());
            break;
        }
        if (mode == 3 && track->curSystem != -1) {
            chosen.push_back(track.get());
            if (chosen.size() == 2) break;
        }
    }
    int64_t sums[4] = {total ? *total : 0, correct ? *correct : 0, wrongPitch ? *wrongPitch : 0,
                       wrongRhythm ? *wrongRhythm : 0};
    for (const CKScoreTrack* track : chosen) {
        const int64_t n = static_cast<int64_t>(track->sourceTrack->notes.size());
        sums[0] += n;
        if (track->GetNoteTickRange(nullptr, nullptr) == 0) {
            sums[2] += n;
            continue;
        }
        // Each song note counts once: correct when a hit answers it, else wrong rhythm when a
        // press of its key off in time does.
        std::set<std::pair<int, int>> hitNotes, partialNotes;
        const int64_t hits = std::min<int64_t>(SongNotesAnswered(*track, kHit, &hitNotes, {}), n);
        const int64_t partial =
            std::min<int64_t>(SongNotesAnswered(*track, kPartial, &partialNotes, hitNotes), n - hits);
        sums[1] += hits;
        sums[2] += n - hits - partial;
        sums[3] += partial;
    }
    int* outs[4] = {total, correct, wrongPitch, wrongRhythm};
    for (int i = 0; i < 4; ++i)
        if (outs[i] != nullptr) *outs[i] = ClampToInt32(sums[i]);
    return Percent(sums[1], sums[0]);
}
