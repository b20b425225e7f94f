// A chord symbol's text as a measure prints it.
#ifndef NOTARIX_SCORE_CHORD_TEXT_H
#define NOTARIX_SCORE_CHORD_TEXT_H

#include <string>

class CKBaseTrack;
class CKScorePart;

// Roots moved by the chord list's shift and spelled for the measure's key, then the qualities;
// empty when the entry is not in the song's chord list or shows nothing.
std::string PrintedChordText(const CKBaseTrack& track, const CKScorePart* measure, int entry);

#endif
