// Which tracks a transposition moves, and how: every staff the song can show, in the part it
// belongs to, its notes and key; a practice run's record track its key alone.
#ifndef NOTARIX_LAYOUT_TRANSPOSED_TRACKS_H
#define NOTARIX_LAYOUT_TRANSPOSED_TRACKS_H

class CKMidiStaff;
class CKScoreTrack;

namespace notarix {

// A practice run's played track (named "ETUDE..."): what the player struck, in its own key.
bool IsPlayedTrack(const CKScoreTrack& track);

// Part 1: the derived copies and the low-bass staves; tablature in either part.
bool IsSecondPartTrack(const CKScoreTrack& track);

// A practice run's record track: the keys the player struck, beside the staff they answer. No
// copy of a track.
bool IsRecordTrack(const CKScoreTrack& track);

// A record track's measures and notation after its notes changed, in the key of a transposition
// of transpose semitones; its notes stay the keys struck.
void BuildRecordTrack(const CKMidiStaff& staff, CKScoreTrack& track, int transpose);

// A staff of part 0 beyond the file's two roles: a pitched song track of no role, as the staves
// split from a track of both hands, hands joined from several tracks and the band's other tracks.
// Drums, copies, record tracks and played tracks are none.
bool IsRolelessSongTrack(const CKScoreTrack& track);

}  // namespace notarix

#endif
