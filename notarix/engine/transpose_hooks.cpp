// Display changes that re-derive the notes of a transposed song; the transposition work fills
// these in.
#include "engine/notarix_engine.h"

void CNotarix::ReapplyToneTranspose() {}

void CNotarix::RebuildHymnParts() {}
