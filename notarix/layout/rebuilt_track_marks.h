// What a transposition rebuild carries over to a track's new notes and note lines.
#ifndef NOTARIX_LAYOUT_REBUILT_TRACK_MARKS_H
#define NOTARIX_LAYOUT_REBUILT_TRACK_MARKS_H

#include <array>
#include <cstdint>
#include <vector>

#include "layout/track_draw_state.h"

class CKBaseTrack;
class CKScoreTrack;
struct SyllableSpan;

// Per voice and note line, where the line's syllable was drawn last.
using NoteLineOffsets = std::array<std::vector<SyllableSpan>, 2>;

NoteLineOffsets RememberNoteLineOffsets(const CKScoreTrack& track);
// Gives the remembered spans back to the new lines by index, as far as both line lists reach;
// the old lines' spans go.
void RestoreNoteLineOffsets(CKScoreTrack& track, const NoteLineOffsets& offsets);

// Puts every mark that is not fixed onto the nearest rebuilt note: from 15 notes before the
// last match, among the notes that end after the mark's tick (a key-bound mark: only notes of
// its key), the first one that is as near as each of the 9 notes after it. A mark on a note
// that already holds one adds its flags to it; all but grace marks take the note's tick and
// duration.
void ReattachMarksToNotes(CKBaseTrack& track);

#endif
