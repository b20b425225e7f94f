// The manager's account, About page and intro screen operations.
#include "audio/sound_download.h"
#include "library/account_front.h"
#include "library/refused_pictures.h"
#include "shell/pstmgr.h"
#include "library/service_root.h"
#include "base/text_utils.h"

// Sets up the account front and answers the account, About and intro pages by forwarding to its
// user account, app info and intro list. The front holds no link to the manager's type: it reaches
// back through four hooks, for page calls, song lists, notices and the language.
// initAccountAndIntro() has to run before the methods that go through accountFront_. The picture,
// site and time getters of the intro all read the list at the shared introIndex_, so they describe
// the same moment.
void PstMgr::initAccountAndIntro(const ServiceRoots& roots) {
    AccountFront::Hooks hooks;
    hooks.invokeMain = [this](const char* function) { invokeMain(function); };
    hooks.resetSongLists = [this] { songLibrary_->refreshSongLists(); };
    hooks.showNotice = [this](const QString& text) { showNotice(text); };
    // The language is asked for at each call, so a later change of language_ is seen without
    // setting the hook again.
    hooks.language = [this] { return language_; };
    accountFront_ = std::make_unique<AccountFront>(downloadFile(), roots, std::move(hooks));
    // The folder is put together once, here, so getSoundRootDir() must already give the right root
    // at this point.
    SoundDownload::getInstance()->setLocations(roots.soundServerRoot, getSoundRootDir() + "/Sound/Halvorn_Volume");
}

bool PstMgr::isLogedIn() const { return accountFront_->userAccount().isLogedIn(); }

bool PstMgr::login(QString userName, QString password) { return userAccount().login(userName, password); }

bool PstMgr::logout() { return userAccount().logout(); }

QString PstMgr::loginID() const { return accountFront_->userAccount().loginID(); }

bool PstMgr::isCorrectPassword(QString password) { return userAccount().isCorrectPassword(password); }

bool PstMgr::registerUser(QString userId, QString password, QString confirmPassword, QString name, QString phoneNum) {
    return userAccount().registerUser(userId, password, confirmPassword, name, phoneNum);
}

bool PstMgr::changeProfile(QString password) { return userAccount().changeProfile(password); }

bool PstMgr::checkUserId(QString userId) { return userAccount().checkUserId(userId); }

QString PstMgr::findPassword(QString emailStr) { return userAccount().findPassword(emailStr, language_); }

void PstMgr::cancelAccountRequest() { userAccount().cancelRequest(); }

// The text is made in the language of the moment, so the same problem reads in the new language
// after a switch.
QString PstMgr::accountProblem() const { return accountFront_->userAccount().problemText(language_); }

// A check of the text alone: it does not touch accountFront_.
bool PstMgr::isValidEmailAddress(QString p_emailAddress) const { return isValidEmail(p_emailAddress); }

// The popup goes up before the two loads and comes down after them. The page is called last, so it
// hears of the connection only once both loads have been started.
void PstMgr::refreshConnection() {
    showLoadingPopup();
    loadCategoryList();
    setIntroImageList();
    hideLoadingPopup(0);
    if (netConnectionState()) invokeMain("networkConnected");
}

void PstMgr::openWebSite(QString address) const { AccountFront::openWebSite(address); }

bool PstMgr::isLoadAppInfo() const { return accountFront_->appInfo().isLoaded(); }

void PstMgr::setAppInfo() { appInfo().load(); }

QString PstMgr::getAppName() const { return accountFront_->appInfo().appName(); }

QString PstMgr::getAdminAddress() const { return accountFront_->appInfo().adminAddress(); }

QString PstMgr::getAdminPhoneNum() const { return accountFront_->appInfo().adminPhoneNum(); }

QString PstMgr::getAdminEmail() const { return accountFront_->appInfo().adminEmail(); }

QString PstMgr::getAdminWebsite() const { return accountFront_->appInfo().adminWebsite(); }

QString PstMgr::getAppVersion() const { return accountFront_->appInfo().appVersion(); }

// Each load of the list also clears the record of refused pictures, as setCategoryViewModel() does
// for the book covers.
void PstMgr::setIntroImageList() {
    introList().load();
    forgetRefusedPictures();
}

void PstMgr::forgetRefusedPictures() {
    // The record may not exist, and then there is nothing to forget.
    if (refusedPictures_ != nullptr) refusedPictures_->forget();
}

QString PstMgr::getIntroLeftImageNum() const { return accountFront_->introList().leftImage(introIndex_); }

QString PstMgr::getIntroCenterImageNum() const { return accountFront_->introList().centerImage(introIndex_); }

QString PstMgr::getIntroRightImageNum() const { return accountFront_->introList().rightImage(introIndex_); }

QString PstMgr::getIntroCenterImageWebSite() const { return accountFront_->introList().centerWebSite(introIndex_); }

int PstMgr::getCurIntroVisibleTime() const { return accountFront_->introList().centerVisibleTime(introIndex_); }

QString PstMgr::makeIntroImagePath(QString num) const { return accountFront_->introList().imagePath(num); }

QString PstMgr::getIntroString() const { return accountFront_->introList().text(); }

QColor PstMgr::getIntroStringColor() const { return accountFront_->introList().textColor(); }

int PstMgr::getIntroStringTime() const { return accountFront_->introList().textTime(); }

// Only p_bIsInCategory decides the caption; the other three arguments have no effect on it.
QString PstMgr::getAlbumAddBtnCaption(QString p_sbj2, QString p_fnum1, QString p_fnum2, bool p_bIsInCategory) const {
    Q_UNUSED(p_sbj2)
    Q_UNUSED(p_fnum1)
    Q_UNUSED(p_fnum2)
    return SongLibrary::albumAddButtonCaption(p_bIsInCategory);
}
