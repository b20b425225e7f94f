// The manager's operations on the song library and the web service.
#include "library/web_requests.h"
#include "shell/pstmgr.h"

int PstMgr::getTotalSongCnt() { return webRequests_->getTotalSongCnt(); }

QString PstMgr::getLastUpdateDate() { return webRequests_->getLastUpdateDate(); }

void PstMgr::refreshPlayListModel() { playlistModel_.refresh(); }
