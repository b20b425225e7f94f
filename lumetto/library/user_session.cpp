/*
 * Holds the signed-in user's record in one object made on first use, and moves it between memory
 * and a JSON file. Saving builds the JSON before the file is written, loading reads the file
 * before the record is touched, and both directions walk the same field table. The record changes
 * only through setAccount, which alters memory alone, so a caller that wants a change kept must
 * call saveToFile afterwards.
 */
#include "library/user_session.h"

#include <QJsonValue>

namespace {

UserSession* g_session = nullptr;

// The fields the user file keeps, in file order.
struct StoredField {
    const char* key;
    QByteArray UserInfo::*field;
};
// A field added here is both written and read. One left out, as count is, comes back from a file
// with its default, -1.
constexpr StoredField kStoredFields[] = {
    {"f_uid", &UserInfo::f_uid},   {"f_gid", &UserInfo::f_gid},   {"f_the", &UserInfo::f_the},
    {"f_usr1", &UserInfo::f_usr1}, {"f_typ1", &UserInfo::f_typ1}, {"f_typ2", &UserInfo::f_typ2},
    {"f_tit2", &UserInfo::f_tit2}, {"f_sbj1", &UserInfo::f_sbj1}, {"f_del", &UserInfo::f_del},
    {"f_wd", &UserInfo::f_wd},     {"f_result", &UserInfo::f_result},
};

}  // namespace

UserSession* UserSession::instance() {
    if (g_session == nullptr) g_session = new UserSession;
    return g_session;
}

void UserSession::destroyInstance() {
    delete g_session;
    g_session = nullptr;
}

void UserSession::setAccount(const UserInfo& info) {
    UserInfo copy = info;
    // This holds for a loaded record too: f_result is in the table, yet it is written empty and
    // dropped on reading.
    copy.f_result.clear();
    account_ = copy;
}

void UserSession::writeJson(QJsonObject& parent) const {
    QJsonObject user;
    for (const StoredField& stored : kStoredFields)
        user[stored.key] = QString::fromUtf8(account_.*stored.field);
    parent["user"] = user;
}

void UserSession::readJson(const QJsonObject& parent) {
    const QJsonObject user = parent.value("user").toObject();
    UserInfo info;
    for (const StoredField& stored : kStoredFields) info.*stored.field = user.value(stored.key).toString().toUtf8();
    setAccount(info);
}

QString UserSession::filePath(const QString& appFolder) { return appFolder + "/users/user.json"; }

bool UserSession::saveToFile(const QString& appFolder, QString* problem) const {
    QJsonObject root;
    writeJson(root);
    return writeJsonObjectFile(filePath(appFolder), root, QFileDevice::ReadOwner | QFileDevice::WriteOwner, problem);
}

bool UserSession::loadFromFile(const QString& appFolder, JsonFileRead* outcome) {
    QJsonObject root;
    if (!readJsonObjectFile(filePath(appFolder), &root, outcome)) return false;
    readJson(root);
    return true;
}
