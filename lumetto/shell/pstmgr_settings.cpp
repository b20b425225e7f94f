// The manager's settings files and interface language.
#include <QLocale>

#include "shell/pstmgr.h"
#include "shell/settings_file.h"
#include "shell/user_session.h"

void PstMgr::loadSettings() {
    SettingsFile::Values values{introIndex_, language_};
    if (SettingsFile(appFolder_).load(&values, &staffSetting_)) {
        introIndex_ = values.introIndex;
        language_ = values.language;
    }
}

void PstMgr::saveSettings() const { SettingsFile(appFolder_).save({introIndex_, language_}, staffSetting_); }

void PstMgr::loadUserFile() { UserSession::instance()->loadFromFile(appFolder_); }

void PstMgr::saveUserFile() const {
    UserSession::instance()->saveToFile(appFolder_);
    UserSession::destroyInstance();
}

int PstMgr::getLanguage() const {
    switch (language_) {
        case QLocale::French: return 3;
        case QLocale::Chinese: return 2;
        case QLocale::Korean: return 1;
        default: return 0;
    }
}

void PstMgr::setLanguage(int p_index) {
    switch (p_index) {
        case 1: language_ = QLocale::Korean; break;
        case 2: language_ = QLocale::Chinese; break;
        case 3: language_ = QLocale::French; break;
        default: language_ = QLocale::English; break;
    }
}
