// Effect programs and preset lists; filled in with the effects page.
#include "shell/pstmgr.h"

void PstMgr::initFxPrograms() {}

void PstMgr::initFxPresetModels() {}
