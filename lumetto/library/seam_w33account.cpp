// Stand-in until the category lists land.
#include "library/download_file.h"
#include "library/service_reply.h"
#include "library/web_requests.h"
#include "shell/pstmgr.h"

// The rows are only counted, not kept: one row or more marks the network as connected. The result
// of getSync is not looked at, only the body.
void PstMgr::loadCategoryList() {
    QByteArray body;
    downloadFile_->getSync(webRequests_->pageUrl("category.jsp") +
                               "?pt=11113&page=1&pageSize=9999&kfield1=a1.f_the&kkey1=00001&kfield3=a1.f_del"
                               "&kkey3=1&korder=a1.f_num1&kdesc=desc",
                           body, 3000);
    netConnected_ = ServiceReply(body).rowCount() > 0;
}
