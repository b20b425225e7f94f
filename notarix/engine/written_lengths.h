// The lengths the page writes for a track's notes, which practice accepts beside the file's.
#ifndef NOTARIX_ENGINE_WRITTEN_LENGTHS_H
#define NOTARIX_ENGINE_WRITTEN_LENGTHS_H

#include <cstdint>

class CKScoreNote;
class CKScoreTrack;

namespace notarix {

// The length the page writes for one of the track's notes: from its start to the end of the
// last note line, of either voice, that holds it, its tied pieces and a stretch over a rest
// included. The note's own length when no line holds it.
int64_t WrittenLength(const CKScoreTrack& track, const CKScoreNote& note);

}  // namespace notarix

#endif
