// Temporary: the song-data parts of the track land with the song data.
#include "score/base_track.h"

ScoreData* CKBaseTrack::GetScoreData() const { return nullptr; }
int CKBaseTrack::TicksPerQuarter() const { return 120; }
void CKBaseTrack::KeepNotesOffRests() {}
int CKBaseTrack::PartIndexOfPlayTick(int tick) const {
    int index = -1;
    GetPartAtTick(tick, &index, true);
    return index;
}
int CKBaseTrack::FindChordAtTime(int) const { return 0; }
int CKBaseTrack::GetNoteLineLyricText(const CKScoreNoteLine*, char* buffer) const {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
}
int CKBaseTrack::GetNoteLyricText(const CKScoreNote*, char* buffer) const {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
}
