// The About page's texts as the web service gives them: fetched until one request succeeds.
#ifndef LUMETTO_LIBRARY_APP_INFO_H
#define LUMETTO_LIBRARY_APP_INFO_H

#include <QString>

class DownloadFile;

class AppInfo {
public:
    static constexpr int kTimeoutMs = 2000;

    AppInfo(DownloadFile* client, QString serviceRoot);

    bool isLoaded() const { return loaded_; }
    // Asks the service; a reply without a row changes nothing.
    void load();

    QString appName() const { return appName_; }
    QString adminAddress() const { return adminAddress_; }
    QString adminPhoneNum() const { return adminPhoneNum_; }
    QString adminEmail() const { return adminEmail_; }
    // Without scheme.
    QString adminWebsite() const { return adminWebsite_; }
    QString appVersion() const { return appVersion_; }

private:
    DownloadFile* client_;
    QString serviceRoot_;
    bool loaded_ = false;
    QString appName_;
    QString adminAddress_;
    QString adminPhoneNum_;
    QString adminEmail_;
    QString adminWebsite_;
    QString appVersion_;
};

#endif
