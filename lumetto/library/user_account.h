// The account operations on the web service's member page: log in and out, password check,
// registration, password change, id check and password recovery. The session record lives in
// UserSession; nothing here keeps a password.
#ifndef LUMETTO_LIBRARY_USER_ACCOUNT_H
#define LUMETTO_LIBRARY_USER_ACCOUNT_H

#include <QString>

#include <functional>

class DownloadFile;
class ServiceReply;

class UserAccount {
public:
    struct Hooks {
        // Calls a function of the main QML object, queued.
        std::function<void(const char* function)> invokeMain;
        // Makes the song lists re-read their rows (the caption of their add buttons).
        std::function<void()> resetSongLists;
        std::function<void(const QString& text)> showNotice;
    };

    static constexpr const char* kMemberPage = "user/piano/_xml/member.jsp";
    // A request that has not ended by then fails as unanswered.
    static constexpr int kTimeoutMs = 30000;
    // Why the last request gave no answer to read; None when the service answered (with rows
    // or without).
    enum class Problem { None, NoAnswer, Cancelled, Unreachable, Unreadable };
    static constexpr const char* kRecoverySentText = "임시비밀번호를 메일로 전송하였습니다.";

    UserAccount(DownloadFile* client, QString serviceRoot, Hooks hooks);

    bool isLogedIn() const;
    // True when the service returned a row; an empty user name sends nothing.
    bool login(const QString& userName, const QString& password);
    // Always false; logged in, the session is cleared first.
    bool logout();
    QString loginID() const;
    bool isCorrectPassword(const QString& password);
    bool registerUser(const QString& userId, const QString& password, const QString& confirmPassword,
                      const QString& name, const QString& phoneNum);
    // Sends the held record back with the new password; success logs out. False without a
    // request when the held record has no state (it would be wiped on the service).
    bool changeProfile(const QString& password);
    bool checkUserId(const QString& userId);
    // The text to show under the form, in the language (a QLocale::Language number).
    QString findPassword(const QString& emailStr, int language);

    // Ends the request that waits, which then fails as cancelled.
    void cancelRequest();
    Problem lastProblem() const { return lastProblem_; }
    // What failed in the last request, in the language; empty when the service answered.
    QString problemText(int language) const;
    void setTimeout(int ms) { timeoutMs_ = ms; }

private:
    ServiceReply request(const QString& query);
    void resetSongLists();

    DownloadFile* client_;
    QString serviceRoot_;
    Hooks hooks_;
    int timeoutMs_ = kTimeoutMs;
    Problem lastProblem_ = Problem::None;
};

#endif
