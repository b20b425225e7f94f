// Layout: the tracks a transposition of each part moves, and a record track's key.
#include "layout/transposed_tracks.h"

#include "layout/midi_staff.h"
#include "layout/stage_orders.h"
#include "midi/midi_track.h"
#include "score/score_track.h"

namespace notarix {

bool IsPlayedTrack(const CKScoreTrack& track) { return track.name && IsPlayedTrackName(*track.name); }

bool IsSecondPartTrack(const CKScoreTrack& track) {
    return (track.voice & (CKMidiStaff::kRap1Copy | CKMidiStaff::kRap2Copy)) != 0 ||
           (track.flags & CKBaseTrack::kLowBass) != 0;
}

bool IsRecordTrack(const CKScoreTrack& track) {
    return track.sourceTrack != nullptr && !track.IsTabTrack() &&
           (track.voice & (CKMidiStaff::kRap1Copy | CKMidiStaff::kRap2Copy)) == 0;
}

void BuildRecordTrack(const CKMidiStaff& staff, CKScoreTrack& track, int transpose) {
    // The keys struck are spelled in the key they were played in, as the song's notes are.
    track.transpose = transpose;
    for (auto& note : track.notes) track.SpellPlayedNote(note.get());
    TrackBuildRequest request;
    request.build = TrackBuild::Record;
    RunTrackBuild(staff, track, request);
    // The measures are built in the song's key.
    if (transpose != 0) track.BuildParts(false, transpose);
}

bool IsRolelessSongTrack(const CKScoreTrack& track) {
    if ((track.voice & (CKMidiStaff::kRap1 | CKMidiStaff::kRap2)) != 0) return false;
    return track.sourceTrack == nullptr && !track.IsDrumKit() && !track.IsTabTrack() && !IsSecondPartTrack(track) &&
           !IsPlayedTrack(track);
}

}  // namespace notarix
