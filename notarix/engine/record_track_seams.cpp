// Recorder steps that a transposition calls; the recorder fills them in.
#include "engine/notarix_engine.h"

void CNotarix::CloseHeldNotes() {}

void CNotarix::RetransposeTracks() {}
