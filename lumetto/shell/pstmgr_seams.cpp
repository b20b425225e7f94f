// Empty stand-ins for the user file and the MIDI log until their code lands.
#include "shell/pstmgr.h"

void PstMgr::loadUserFile() {}
void PstMgr::saveUserFile() const {}
void openMidiLog(const QString&) {}
void closeMidiLog() {}
