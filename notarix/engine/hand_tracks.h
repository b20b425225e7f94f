// The two hand parts of a piano piece among a song's tracks, and which of them sounds higher.
#ifndef NOTARIX_ENGINE_HAND_TRACKS_H
#define NOTARIX_ENGINE_HAND_TRACKS_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKScoreTrack;

namespace notarix {

enum class Hand { None, Right, Left };

// The hand a track name marks: a word right, left, RH, LH, R.H., L.H., treble, bass, upper or
// lower in any case, alone or in a longer name ("Solo-Right", "Piano LH", "PianoLH"); the last
// such word wins.
Hand HandOfName(const std::string& name);

// A track read from the song file that holds notes: no copy of another track.
bool IsReadNoteTrack(const CKScoreTrack& track);

// The track's channel, 0 to 15: channels 16 and up count as channel - 16.
int ChannelOf(const CKScoreTrack& track);

// Drums, basses and pads: a band's accompaniment, never a hand part.
bool IsAccompaniment(const CKScoreTrack& track);

// Mean key of the track's notes; -1 without notes.
int MeanKey(const CKScoreTrack& track);

// The hand a track's name marks, for a note track that can be a hand part; None otherwise.
Hand HandOfTrack(const CKScoreTrack& track);

struct HandPair {
    int upper = -1;  // track indexes: the right hand above, the left below
    int lower = -1;
};

// A right-hand-named and a left-hand-named note track. Of several named for one hand, those named
// with a hand word (right, RH, ...) come before those named after a staff (treble, upper, ...),
// then the highest-sounding right hand and the lowest-sounding left hand.
std::optional<HandPair> FindHandPair(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks);

}  // namespace notarix

#endif
