// The printer's own piano-mode switch: with it on, a print job writes and draws only the logo.
#ifndef QUILLON_PRINT_MODE_H
#define QUILLON_PRINT_MODE_H

namespace quillon {

bool PianoMode();
void SetPianoMode(bool on);

}  // namespace quillon

#endif
