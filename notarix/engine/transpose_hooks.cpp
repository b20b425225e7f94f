// Display changes that re-derive the notes of a transposed song.
#include "engine/notarix_engine.h"

void CNotarix::ReapplyToneTranspose() {
    ScopedLock lock(&managerLock_);
    if (!IsSongLoaded()) return;
    ApplyToneTranspose(StoredTone(), -1);
    RetransposeTracks();
}

void CNotarix::RebuildHymnParts() {
    ScopedLock lock(&managerLock_);
    if (!IsSongLoaded()) return;
    // A negative direction keeps each part's octave; part 1 skips a tablature by itself.
    ApplyOctaveTranspose(-1, 0);
    ApplyOctaveTranspose(-1, 1);
}
