/*
 * Builds the account, About and intro records on one shared download client and turns that
 * client's problems into notices.
 */
#include "library/account_front.h"

#include <QDesktopServices>
#include <QUrl>

#include "library/download_file.h"
#include "library/service_problems.h"
#include "library/service_root.h"

AccountFront::AccountFront(DownloadFile* client, const ServiceRoots& roots, Hooks hooks) {
    UserAccount::Hooks accountHooks;
    accountHooks.invokeMain = std::move(hooks.invokeMain);
    accountHooks.resetSongLists = std::move(hooks.resetSongLists);
    // Copied, not moved like the others, because the problem report below still needs it.
    accountHooks.showNotice = hooks.showNotice;
    userAccount_ = std::make_unique<UserAccount>(client, roots.serviceRoot, std::move(accountHooks));
    // The client keeps this function, so it holds the hooks themselves and no pointer to this
    // object. The language is asked for at each problem, so a later change takes effect.
    client->setProblemReport([showNotice = std::move(hooks.showNotice), language = std::move(hooks.language)](
                                 const QString& url, DownloadFile::Problem problem, int status) {
        const QString text = serviceProblemText(problem, url, language(), status);
        if (!text.isEmpty()) showNotice(text);
    });
    appInfo_ = std::make_unique<AppInfo>(client, roots.serviceRoot);
    introList_ = std::make_unique<IntroList>(client, roots.serviceRoot, roots.introPicturePrefix);
}

void AccountFront::openWebSite(const QString& address) {
    if (address.isEmpty()) return;
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
