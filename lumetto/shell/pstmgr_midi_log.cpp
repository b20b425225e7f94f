/*
 * Hands the manager's log switch straight to setMidiLogging, storing nothing here.
 */
#include "audio/midi_log.h"
#include "shell/pstmgr.h"

void PstMgr::setLogFlag(bool p_flag) { setMidiLogging(p_flag); }
