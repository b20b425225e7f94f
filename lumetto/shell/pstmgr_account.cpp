// The manager's account, About page and intro screen operations.
#include <QDesktopServices>
#include <QUrl>

#include "audio/sound_download.h"
#include "library/app_info.h"
#include "library/download_file.h"
#include "library/intro_list.h"
#include "library/service_problems.h"
#include "library/user_account.h"
#include "library/web_requests.h"
#include "shell/pstmgr.h"
#include "library/service_root.h"
#include "base/text_utils.h"

void PstMgr::initAccountAndIntro(const ServiceRoots& roots) {
    UserAccount::Hooks hooks;
    hooks.invokeMain = [this](const char* function) { invokeMain(function); };
    hooks.resetSongLists = [this] {
        searchSonglistModel_.refresh();
        smallSonglistModel_.refresh();
    };
    hooks.showNotice = [this](const QString& text) { showNotice(text); };
    userAccount_ = std::make_unique<UserAccount>(downloadFile_, roots.serviceRoot, std::move(hooks));
    downloadFile_->setProblemReport([this](const QString& url, DownloadFile::Problem problem) {
        const QString text = serviceProblemText(problem, url, language_);
        if (!text.isEmpty()) showNotice(text);
    });
    appInfo_ = std::make_unique<AppInfo>(downloadFile_, roots.serviceRoot);
    introList_ = std::make_unique<IntroList>(downloadFile_, roots.serviceRoot, roots.introPicturePrefix);
    SoundDownload::getInstance()->setLocations(roots.soundServerRoot, getSoundRootDir() + "/Sound/Halvorn_Volume");
}

bool PstMgr::isLogedIn() const { return userAccount_->isLogedIn(); }

bool PstMgr::login(QString userName, QString password) { return userAccount_->login(userName, password); }

bool PstMgr::logout() { return userAccount_->logout(); }

QString PstMgr::loginID() const { return userAccount_->loginID(); }

bool PstMgr::isCorrectPassword(QString password) { return userAccount_->isCorrectPassword(password); }

bool PstMgr::registerUser(QString userId, QString password, QString confirmPassword, QString name, QString phoneNum) {
    return userAccount_->registerUser(userId, password, confirmPassword, name, phoneNum);
}

bool PstMgr::changeProfile(QString password) { return userAccount_->changeProfile(password); }

bool PstMgr::checkUserId(QString userId) { return userAccount_->checkUserId(userId); }

QString PstMgr::findPassword(QString emailStr) { return userAccount_->findPassword(emailStr, language_); }

void PstMgr::cancelAccountRequest() { userAccount_->cancelRequest(); }

QString PstMgr::accountProblem() const { return userAccount_->problemText(language_); }

bool PstMgr::isValidEmailAddress(QString p_emailAddress) const { return isValidEmail(p_emailAddress); }

void PstMgr::refreshConnection() {
    showLoadingPopup();
    loadCategoryList();
    setIntroImageList();
    hideLoadingPopup(0);
    if (netConnectionState()) invokeMain("networkConnected");
}

void PstMgr::openWebSite(QString address) const {
    if (address.isEmpty()) return;
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

bool PstMgr::isLoadAppInfo() const { return appInfo_->isLoaded(); }

void PstMgr::setAppInfo() { appInfo_->load(); }

QString PstMgr::getAppName() const { return appInfo_->appName(); }

QString PstMgr::getAdminAddress() const { return appInfo_->adminAddress(); }

QString PstMgr::getAdminPhoneNum() const { return appInfo_->adminPhoneNum(); }

QString PstMgr::getAdminEmail() const { return appInfo_->adminEmail(); }

QString PstMgr::getAdminWebsite() const { return appInfo_->adminWebsite(); }

QString PstMgr::getAppVersion() const { return appInfo_->appVersion(); }

void PstMgr::setIntroImageList() { introList_->load(); }

QString PstMgr::getIntroLeftImageNum() const { return introList_->leftImage(introIndex_); }

QString PstMgr::getIntroCenterImageNum() const { return introList_->centerImage(introIndex_); }

QString PstMgr::getIntroRightImageNum() const { return introList_->rightImage(introIndex_); }

QString PstMgr::getIntroCenterImageWebSite() const { return introList_->centerWebSite(introIndex_); }

int PstMgr::getCurIntroVisibleTime() const { return introList_->centerVisibleTime(introIndex_); }

QString PstMgr::makeIntroImagePath(QString num) const { return introList_->imagePath(num); }

QString PstMgr::getIntroString() const { return introList_->text(); }

QColor PstMgr::getIntroStringColor() const { return introList_->textColor(); }

int PstMgr::getIntroStringTime() const { return introList_->textTime(); }

QString PstMgr::getAlbumAddBtnCaption(QString p_sbj2, QString p_fnum1, QString p_fnum2, bool p_bIsInCategory) const {
    Q_UNUSED(p_sbj2)
    Q_UNUSED(p_fnum1)
    Q_UNUSED(p_fnum2)
    return p_bIsInCategory ? QStringLiteral("[ + ]") : QStringLiteral("[ - ]");
}
