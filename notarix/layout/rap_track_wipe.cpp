// Layout: the rap track's chord at a play time, for the wipe over the page.
#include "layout/midi_staff.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_track.h"

int CKMidiStaff::RapTrackWipe(int timeMs) const {
    const CKScoreTrack* rap = FirstRapTrack();
    if (rap == nullptr) return 0;
    const ScoreData* song = scoreData.get();
    const bool timed = song != nullptr && song->tempoMap != nullptr && !song->tempoMap->entries.empty();
    return rap->FindChordAtTime(timed ? song->tempoMap->TimeToTick(timeMs) : -1);
}
