// The login session: the one account record of the signed-in user, kept between runs in
// "users/user.json" of the data folder (owner-only: it holds the account key).
#ifndef LUMETTO_LIBRARY_USER_SESSION_H
#define LUMETTO_LIBRARY_USER_SESSION_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "base/json_file.h"

// One user's account record as the login reply carries it; texts are UTF-8.
struct UserInfo {
    int count = -1;
    QByteArray f_uid;  // the key on the web service; empty when nobody is logged in
    QByteArray f_gid;
    QByteArray f_the;
    QByteArray f_usr1;  // the user id (e-mail address)
    QByteArray f_typ1;
    QByteArray f_typ2;
    QByteArray f_tit2;  // the user name
    QByteArray f_sbj1;  // the phone number
    QByteArray f_del;
    QByteArray f_wd;
    QByteArray f_result;
};

class UserSession {
public:
    static UserSession* instance();
    // Deletes the session; the next instance() starts logged out.
    static void destroyInstance();

    bool isLoggedIn() const { return !account_.f_uid.isEmpty(); }
    // Keeps a copy of count and f_uid..f_wd; f_result stays empty. An empty record logs out.
    void setAccount(const UserInfo& info);
    const UserInfo& account() const { return account_; }

    // The object "user": eleven strings (count is not kept). Name and state are kept so that a
    // profile change after a restart sends them back unchanged.
    void writeJson(QJsonObject& parent) const;
    // Missing or non-string keys read as empty; without "user" nobody is logged in.
    void readJson(const QJsonObject& parent);

    static QString filePath(const QString& appFolder);
    // Written with mode 0600; a failed write keeps the old file and gives its reason.
    bool saveToFile(const QString& appFolder, QString* problem = nullptr) const;
    // A missing file, or text that is not a JSON object, leaves the record as it is.
    bool loadFromFile(const QString& appFolder, JsonFileRead* outcome = nullptr);

private:
    UserSession() = default;
    UserSession(const UserSession&) = delete;
    UserSession& operator=(const UserSession&) = delete;

    UserInfo account_;
};

#endif
