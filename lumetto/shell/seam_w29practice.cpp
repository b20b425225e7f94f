// Stand-in until the practice history lands.
#include "shell/pstmgr.h"

void PstMgr::addCurRtHistory() {}

void PstMgr::deleteCurRtFile() {}
