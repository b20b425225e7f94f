// The account, About and intro records of the web service and their requests, with the notice
// of the client's failed, unreadable or oversized replies.
#ifndef LUMETTO_LIBRARY_ACCOUNT_FRONT_H
#define LUMETTO_LIBRARY_ACCOUNT_FRONT_H

#include <QString>

#include <functional>
#include <memory>

#include "library/app_info.h"
#include "library/intro_list.h"
#include "library/user_account.h"

class DownloadFile;
struct ServiceRoots;

class AccountFront {
public:
    struct Hooks {
        // Calls a function of the main QML object, queued.
        std::function<void(const char* function)> invokeMain;
        // Makes the song lists re-read their rows.
        std::function<void()> resetSongLists;
        std::function<void(const QString& text)> showNotice;
        // The interface language (a QLocale::Language number) when a notice is made.
        std::function<int()> language;
    };

    // Reports the client's problems from now on.
    AccountFront(DownloadFile* client, const ServiceRoots& roots, Hooks hooks);

    UserAccount& userAccount() { return *userAccount_; }
    const UserAccount& userAccount() const { return *userAccount_; }
    AppInfo& appInfo() { return *appInfo_; }
    const AppInfo& appInfo() const { return *appInfo_; }
    IntroList& introList() { return *introList_; }
    const IntroList& introList() const { return *introList_; }

    // Opens a web address in the system's browser; an empty one is ignored.
    static void openWebSite(const QString& address);

private:
    std::unique_ptr<UserAccount> userAccount_;
    std::unique_ptr<AppInfo> appInfo_;
    std::unique_ptr<IntroList> introList_;
};

#endif
