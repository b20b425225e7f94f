// Printer: the piano-mode switch that makes a print job draw only the logo.
#include "quillon/print_mode.h"

namespace quillon {
namespace {

bool pianoMode = false;

}  // namespace

bool PianoMode() { return pianoMode; }

void SetPianoMode(bool on) { pianoMode = on; }

}  // namespace quillon
