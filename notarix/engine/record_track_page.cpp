// The page update of time following while the staff holds record tracks; the recorder work
// replaces the body with its record-track redraw.
#include "engine/notarix_engine.h"

int CNotarix::UpdateRecordTrackPage(int timeMs, bool full) { return full ? RenderPage(timeMs) : 0; }
