// Layout: the rap track's chord at a play time, for the wipe over the page.
#include "layout/midi_staff.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_track.h"

// The chord-list index of the first RAP1 track's chord at the time; -1 when none holds it or
// there is no RAP1 track.
int CKMidiStaff::RapTrackWipe(int timeMs) const {
    const CKScoreTrack* rap = FirstRapTrack();
    if (rap == nullptr) return -1;
    const ScoreData* song = scoreData.get();
    const bool timed = song != nullptr && song->tempoMap != nullptr && !song->tempoMap->entries.empty();
    return rap->FindChordAtTime(timed ? song->tempoMap->TimeToTick(timeMs) : -1);
}
