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

// The hand a track name marks ("Right Hand", "Piano LH", ...); the last hand word wins.
Hand HandOfName(const std::string& name);

// A track read from the song file that holds notes: no copy of another track.
bool IsReadNoteTrack(const CKScoreTrack& track);

// Mean key of the track's notes; -1 without notes.
int MeanKey(const CKScoreTrack& track);

struct HandPair {
    int upper = -1;  // track indexes; upper sounds higher
    int lower = -1;
};

// The first right-hand-named and the first left-hand-named note track, ordered by how high
// they sound.
std::optional<HandPair> FindHandPair(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks);

}  // namespace notarix

#endif
