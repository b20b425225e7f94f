// Stand-in until the transport and the song library land.
#include "shell/pstmgr.h"

void PstMgr::pausePlay(int) {
    SQ_Pause(0);
    playing_ = false;
}
void PstMgr::stopTransportTimers() {}
void PstMgr::timeUpdate(int, int) {}
// The delta is kept in tempoChange_ and handed on first; only then is the tempo to return read.
int PstMgr::setBpmDelta(int delta) {
    tempoChange_ = delta;
    SQ_SetBpmDelta(delta);
    return SQ_GetCurBpm();
}
QString PstMgr::setKeyShift(int shift, bool onlyStaff, bool, bool temporary, bool) {
    shift = std::clamp(shift, -12, 12);
    // A temporary shift leaves keyShift_ alone, so opening the next song, which passes keyShift_
    // back in, restores the lasting one.
    if (!temporary) keyShift_ = shift;
    if (!onlyStaff) SQ_SetKeyShift(shift);
    return QString();
}
void PstMgr::setMetronomeRange(bool) {}
void PstMgr::clearSectionRepeat() {}
void PstMgr::pinStaffMenu() { staffMenuPinned_ = true; }

