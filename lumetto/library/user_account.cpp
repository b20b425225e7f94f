/*
 * Sends the member requests to the service and turns the rows of each reply into a result, while
 * the login itself is kept in the shared UserSession. Requests go through request(), which notes
 * in lastProblem_ how the exchange went; problemText() puts that into words. A false result can
 * therefore mean a refusal or a failed exchange, and lastProblem_ tells which. Methods that can
 * return before asking the service clear lastProblem_ themselves, so that an older problem is not
 * shown for them. login() and logout() change the session first and then call the hooks.
 */
#include "library/user_account.h"

#include <QByteArray>
#include <QLocale>

#include <utility>

#include "base/text_column.h"
#include "library/download_file.h"
#include "library/query_value.h"
#include "library/service_fetch.h"
#include "library/user_session.h"

namespace {

// The session keeps its fields as UTF-8 bytes, while queryValue() is given a QString.
QString bytesValue(const QByteArray& utf8) { return queryValue(QString::fromUtf8(utf8)); }

}  // namespace

UserAccount::UserAccount(DownloadFile* client, QString serviceRoot, Hooks hooks)
    : client_(client), serviceRoot_(std::move(serviceRoot)), hooks_(std::move(hooks)) {}

ServiceReply UserAccount::request(const QString& query) {
    lastProblem_ = Problem::None;
    // Without a client the reply is built from no bytes and lastProblem_ stays None, so
    // problemText() has nothing to say about it.
    if (client_ == nullptr) return ServiceReply(QByteArray());
    const ServiceReply reply = fetchServiceReply(client_, serviceRoot_ + kMemberPage + query, timeoutMs_, nullptr, this);
    switch (client_->lastProblem()) {
        case DownloadFile::Problem::TimedOut: lastProblem_ = Problem::NoAnswer; break;
        case DownloadFile::Problem::Cancelled: lastProblem_ = Problem::Cancelled; break;
        case DownloadFile::Problem::Error: lastProblem_ = Problem::Unreachable; break;
        case DownloadFile::Problem::TooLarge:
        case DownloadFile::Problem::Unreadable: lastProblem_ = Problem::Unreadable; break;
        default:
            // The exchange itself went through, but a reply nested too deeply cannot be used and
            // counts as unreadable.
            if (reply.problem() == ServiceReply::Problem::TooDeep) lastProblem_ = Problem::Unreadable;
    }
    return reply;
}

void UserAccount::cancelRequest() {
    // The same pointer goes to fetchServiceReply() in request(), so the cancel names this object
    // as the one that asked.
    if (client_ != nullptr) client_->cancelSync(this);
}

QString UserAccount::problemText(int language) const {
    // English, French, Korean, Chinese.
    static const char* const kTexts[][4] = {
        {"The service did not answer within 30 seconds. Check the network connection and try again.",
         "Le service n'a pas répondu dans les 30 secondes. Vérifiez la connexion réseau et réessayez.",
         "서비스가 30초 안에 응답하지 않았습니다. 네트워크 연결을 확인하고 다시 시도하십시오.",
         "服务在30秒内没有响应。请检查网络连接后重试。"},
        {"The request was cancelled.", "La demande a été annulée.", "요청을 취소했습니다.", "请求已取消。"},
        {"The service could not be reached. Check the network connection and try again.",
         "Le service est injoignable. Vérifiez la connexion réseau et réessayez.",
         "서비스에 연결할 수 없습니다. 네트워크 연결을 확인하고 다시 시도하십시오.",
         "无法连接到服务。请检查网络连接后重试。"},
        {"The service's answer could not be read. Try again later.",
         "La réponse du service est illisible. Réessayez plus tard.",
         "서비스의 응답을 읽을 수 없습니다. 나중에 다시 시도하십시오.", "无法读取服务的回复。请稍后重试。"},
    };
    if (lastProblem_ == Problem::None) return QString();
    // None has no row, so the row is the enum value less one: the value 1 reads the first row. The
    // rows have to keep the order of the enum, and a new problem needs its own row.
    return QString::fromUtf8(kTexts[static_cast<int>(lastProblem_) - 1][textColumn(language)]);
}

void UserAccount::resetSongLists() {
    if (hooks_.resetSongLists) hooks_.resetSongLists();
}

bool UserAccount::isLogedIn() const { return UserSession::instance()->isLoggedIn(); }

bool UserAccount::login(const QString& userName, const QString& password) {
    lastProblem_ = Problem::None;
    if (userName.isEmpty()) return false;
    const ServiceReply reply =
        request("?pt=11115&kfield1=a1.f_usr1&kkey1=" + queryValue(userName) + "&f_pwd1=" + queryValue(password));
    if (reply.rowCount() == 0) return false;
    UserInfo info;
    // A missing or unreadable number gives 0 here, and the login still goes through: only a reply
    // without rows is a refusal.
    info.count = reply.field(0, "count").toInt(nullptr, 10);
    info.f_uid = reply.field(0, "f_uid").toUtf8();
    info.f_gid = reply.field(0, "f_gid").toUtf8();
    info.f_the = reply.field(0, "f_the").toUtf8();
    info.f_usr1 = reply.field(0, "f_usr1").toUtf8();
    info.f_typ1 = reply.field(0, "f_typ1").toUtf8();
    info.f_typ2 = reply.field(0, "f_typ2").toUtf8();
    info.f_tit2 = reply.field(0, "f_tit2").toUtf8();
    info.f_sbj1 = reply.field(0, "f_sbj1").toUtf8();
    info.f_del = reply.field(0, "f_del").toUtf8();
    info.f_wd = reply.field(0, "f_wd").toUtf8();
    info.f_result = reply.field(0, "f_result").toUtf8();
    // The account is stored before the hooks run, so whatever they call already finds the new
    // login in the session.
    UserSession::instance()->setAccount(info);
    if (hooks_.invokeMain) hooks_.invokeMain("setBtnLoginCaptionIn");
    resetSongLists();
    return true;
}

bool UserAccount::logout() {
    if (!UserSession::instance()->isLoggedIn()) return false;
    // A blank UserInfo takes the place of the account, so none of the old profile fields remain in
    // the session.
    UserSession::instance()->setAccount(UserInfo());
    if (hooks_.invokeMain) hooks_.invokeMain("setBtnLoginCaptionOut");
    resetSongLists();
    return false;
}

QString UserAccount::loginID() const {
    if (!UserSession::instance()->isLoggedIn()) return QString();
    return QString::fromUtf8(UserSession::instance()->account().f_usr1);
}

// Asks the same question as login(), but with the ID of the current session, and looks only at
// whether a row came back. The session stays as it is whatever the answer.
bool UserAccount::isCorrectPassword(const QString& password) {
    lastProblem_ = Problem::None;
    const QString id = loginID();
    if (id.isEmpty()) return false;
    return request("?pt=11115&kfield1=a1.f_usr1&kkey1=" + queryValue(id) + "&f_pwd1=" + queryValue(password))
               .rowCount() > 0;
}

bool UserAccount::registerUser(const QString& userId, const QString& password, const QString& confirmPassword,
                               const QString& name, const QString& phoneNum) {
    // The two passwords are not compared here; both go to the service as entered, and a reply
    // without rows makes the result false.
    return request("?pt=21115&f_usr1=" + queryValue(userId) + "&f_pwd1_1=" + queryValue(password) +
                   "&f_pwd1_2=" + queryValue(confirmPassword) + "&f_tit2=" + queryValue(name) +
                   "&f_sbj1=" + queryValue(phoneNum) + "&f_typ1=piano-android&f_typ2=normal&f_del=1")
               .rowCount() > 0;
}

bool UserAccount::changeProfile(const QString& password) {
    lastProblem_ = Problem::None;
    const UserInfo held = UserSession::instance()->account();
    // An empty f_del stands for a session without profile data, and without it there is nothing to
    // send back.
    if (held.f_del.isEmpty()) return false;
    // The client's request line masks both password values.
    const ServiceReply reply =
        request("?pt=31114&f_usr1=" + bytesValue(held.f_usr1) + "&f_pwd1_1=" + queryValue(password) +
                "&f_pwd1_2=" + queryValue(password) + "&f_tit2=" + bytesValue(held.f_tit2) +
                "&f_sbj1=" + bytesValue(held.f_sbj1) + "&f_typ1=" + bytesValue(held.f_typ1) +
                "&f_typ2=" + bytesValue(held.f_typ2) + "&f_del=" + bytesValue(held.f_del));
    if (reply.rowCount() == 0) return false;
    // Only a confirmed change ends the session; after a refusal or a failed request the user stays
    // logged in.
    logout();
    return true;
}

bool UserAccount::checkUserId(const QString& userId) {
    // True means that the reply had at least one row for this ID. False alone does not tell an
    // empty reply from a failed request; the problem noted by request() does.
    return request("?pt=11113&kfield1=a1.f_usr1&kkey1=" + queryValue(userId)).rowCount() > 0;
}

QString UserAccount::findPassword(const QString& emailStr, int language) {
    lastProblem_ = Problem::None;
    // An address of blanks only counts as empty too and gives an empty text without a request.
    if (emailStr.trimmed().isEmpty()) return QString();
    const ServiceReply reply = request("?pt=31115&f_usr1=" + queryValue(emailStr));
    if (reply.rowCount() > 0) {
        const QString result = reply.field(0, "f_result");
        // Only the known success text is translated. Any other answer is passed on in the
        // service's own words, whatever the language.
        if (result != QString::fromUtf8(kRecoverySentText)) return result;
        switch (language) {
            case QLocale::French: return QString::fromUtf8("Un mot de passe temporaire a été envoyé à votre adresse e-mail.");
            case QLocale::Chinese: return QString::fromUtf8("临时密码已发送到您的电子邮件地址。");
            case QLocale::Korean: return result;
            default: return QStringLiteral("A temporary password has been sent to your email address.");
        }
    }
    // Reached when the reply has no rows, so a failed request ends in the same texts as an address
    // that was not found.
    switch (language) {
        case QLocale::Korean: return QString::fromUtf8("비밀번호찾기에 실패하였습니다.");
        case QLocale::Chinese: return QString::fromUtf8("查找失败的密码。");
        case QLocale::French:
            // French gets its text through the notice hook and an empty result, while the other
            // languages return the text to the caller.
            if (hooks_.showNotice) hooks_.showNotice(QStringLiteral("Impossible de trouver le mot de passe."));
            return QString();
        default: return QStringLiteral("Failed to find password.");
    }
}
