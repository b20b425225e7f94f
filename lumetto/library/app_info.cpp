/*
 * Asks the service for one record about the application, its administrator's contact details and
 * version, and copies the first row of the reply into members.
 */
#include "library/app_info.h"

#include <QByteArray>

#include <utility>

#include "library/download_file.h"
#include "library/service_fetch.h"

AppInfo::AppInfo(DownloadFile* client, QString serviceRoot) : client_(client), serviceRoot_(std::move(serviceRoot)) {}

void AppInfo::load() {
    const ServiceReply reply = fetchServiceReply(client_,
                                                 serviceRoot_ + "user/piano/_xml/about.jsp"
                                                                "?pt=11113&kfield1=a1.f_typ1&kkey1=piano-android"
                                                                "&kfield2=a1.f_sbj1&kkey2=Application Information",
                                                 kTimeoutMs);
    // A reply without rows leaves the members and loaded_ as they were, so values from an earlier
    // load survive.
    if (reply.rowCount() == 0) return;
    // The column names are generic; this pairing alone gives each its meaning here.
    appName_ = reply.field(0, "f_tit1");
    adminAddress_ = reply.field(0, "f_tit2");
    adminPhoneNum_ = reply.field(0, "f_tit3");
    adminEmail_ = reply.field(0, "f_cod1");
    adminWebsite_ = reply.field(0, "f_cod2");
    appVersion_ = reply.field(0, "f_cod3");
    loaded_ = true;
}
