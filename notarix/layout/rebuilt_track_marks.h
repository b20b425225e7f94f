// What a transposition rebuild carries over to a track's new notes and note lines.
#ifndef NOTARIX_LAYOUT_REBUILT_TRACK_MARKS_H
#define NOTARIX_LAYOUT_REBUILT_TRACK_MARKS_H

#include <array>
#include <cstdint>
#include <vector>

class CKBaseTrack;

// Per voice and note line, the two reference words the user's edits leave on a line.
using NoteLineOffsets = std::array<std::vector<std::array<int32_t, 2>>, 2>;

NoteLineOffsets RememberNoteLineOffsets(const CKBaseTrack& track);
// Gives the remembered words back by index, as far as both line lists reach.
void RestoreNoteLineOffsets(CKBaseTrack& track, const NoteLineOffsets& offsets);

// Puts every mark that is not fixed onto the nearest rebuilt note: from 15 notes before the
// last match, among the notes that end after the mark's tick (a key-bound mark: only notes of
// its key), the first one that is as near as each of the 9 notes after it. A mark on a note
// that already holds one adds its flags to it; all but grace marks take the note's tick and
// duration.
void ReattachMarksToNotes(CKBaseTrack& track);

#endif
