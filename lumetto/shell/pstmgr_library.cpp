// The manager's operations on the song library and the web service.
#include "shell/pstmgr.h"

int PstMgr::getTotalSongCnt() { return webRequests().getTotalSongCnt(); }

QString PstMgr::getLastUpdateDate() { return webRequests().getLastUpdateDate(); }

void PstMgr::refreshPlayListModel() { playlistModel().refresh(); }
