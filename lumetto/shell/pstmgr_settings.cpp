// The manager's settings files, the report of failed saves and the interface language.
#include <QAbstractEventDispatcher>
#include <QLocale>

#include <cstdio>

#include "base/msgbox_responder.h"
#include "shell/pstmgr.h"
#include "base/save_notices.h"
#include "shell/settings_file.h"
#include "shell/settings_keeper.h"
#include "library/user_session.h"

// Loads and saves the manager's settings and the user file, keeps both written while the program
// runs, and maps the interface language to the page's index. After startKeepingSettings,
// keepSettings runs each time the event loop is about to wait and writes what changed; a failure
// there is told at once through tellKeptWrite. saveSettings and saveUserFile instead queue their
// failures in saveProblems_, which reportSaveProblems shows together, so it has to be called after
// them.
void PstMgr::loadSettings() {
    const SettingsFile file(appFolder_);
    // Starts from the current members, which stay as they are when the load fails.
    SettingsFile::Values values = settingsValues();
    JsonFileRead outcome = JsonFileRead::Read;
    if (file.load(&values, &staffSetting_, &outcome)) {
        introIndex_ = values.introIndex;
        language_ = values.language;
        metronomeSound_ = values.metronomeSound;
        countInVolume_ = values.countInVolume;
        metronomeToEnd_ = values.metronomeToEnd;
        loopMetronomeToEnd_ = values.loopMetronomeToEnd;
        practiceMode_ = values.practiceMode;
    } else if (outcome == JsonFileRead::Damaged || outcome == JsonFileRead::Unreadable) {
        noticeDamagedFile(file.path());
    }
}

// The braces fill Values by position, so this order must match the order in which Values takes
// them.
SettingsFile::Values PstMgr::settingsValues() const {
    return {introIndex_,    language_,           metronomeSound_, countInVolume_,
            metronomeToEnd_, loopMetronomeToEnd_, practiceMode_};
}

bool PstMgr::saveSettings() {
    const SettingsFile file(appFolder_);
    QString problem;
    if (file.save(settingsValues(), staffSetting_, &problem)) return true;
    saveProblems_ << saveFailedText(SavedFile::Settings, file.path(), problem, language_);
    return false;
}

void PstMgr::startKeepingSettings() {
    const SettingsFile file(appFolder_);
    settingsKeeper_ = std::make_unique<SettingsKeeper>(
        [this] { return SettingsFile(appFolder_).toJson(settingsValues(), staffSetting_); },
        [this](const QJsonObject& settings) {
            // Built anew from appFolder_, because the local object outside is gone when the keeper
            // calls this.
            const SettingsFile file(appFolder_);
            QString problem;
            const bool written = file.write(settings, &problem);
            tellKeptWrite(written ? QString() : saveFailedText(SavedFile::Settings, file.path(), problem, language_));
            return written;
        },
        file.toJson(settingsValues(), staffSetting_));
    // The baseline for keepSettings: the user file is not written until the session's JSON differs
    // from this.
    UserSession::instance()->writeJson(keptUser_);
    // aboutToBlock comes after the pending events are handled, so several changes made in one turn
    // are seen as one.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        keeping_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &PstMgr::keepSettings);
}

void PstMgr::keepSettings() {
    if (settingsKeeper_) settingsKeeper_->check();
    QJsonObject user;
    UserSession::instance()->writeJson(user);
    // A failed write is tried again only once its file's values change again.
    if (user == keptUser_) return;
    keptUser_ = user;
    QString problem;
    const bool written = UserSession::instance()->saveToFile(appFolder_, &problem);
    tellKeptWrite(written ? QString()
                          : saveFailedText(SavedFile::User, UserSession::filePath(appFolder_), problem, language_));
}

// An empty failure means success. Only the first failure in a row is shown: fail, fail, success,
// fail gives notices for the first and the last. Both kept files share the flag, so a success of
// either one resets it.
void PstMgr::tellKeptWrite(const QString& failure) {
    if (!failure.isEmpty() && !keepFailed_) showNotice(failure);
    keepFailed_ = !failure.isEmpty();
}

bool PstMgr::settingsWritePending() const { return settingsKeeper_ && settingsKeeper_->pending(); }

int PstMgr::settingsWrites() const { return settingsKeeper_ ? settingsKeeper_->writes() : 0; }

void PstMgr::loadUserFile() {
    JsonFileRead outcome = JsonFileRead::Read;
    if (UserSession::instance()->loadFromFile(appFolder_, &outcome)) return;
    if (outcome == JsonFileRead::Damaged || outcome == JsonFileRead::Unreadable)
        noticeDamagedFile(UserSession::filePath(appFolder_));
}

// Ends the session object even when saving fails, so nothing may rely on the old instance
// afterwards.
bool PstMgr::saveUserFile() {
    QString problem;
    const bool saved = UserSession::instance()->saveToFile(appFolder_, &problem);
    UserSession::destroyInstance();
    if (!saved) saveProblems_ << saveFailedText(SavedFile::User, UserSession::filePath(appFolder_), problem, language_);
    return saved;
}

void PstMgr::noticeDamagedFile(const QString& path) {
    showNotice(damagedFileText(path, keepDamagedFile(path), language_));
}

// The lists name their own backup paths, so no copy is made here, unlike in noticeDamagedFile.
void PstMgr::noticeDamagedLists() {
    if (playlistModel().damaged())
        showNotice(damagedFileText(playlistModel().path(), playlistModel().backupPath(), language_));
    if (albumViewModel().damaged())
        showNotice(damagedAlbumsText(albumViewModel().filePath(), albumViewModel().backupPath(), language_));
}

void PstMgr::reportSaveProblems() {
    if (saveProblems_.isEmpty()) return;
    const QString text = saveProblems_.join(QStringLiteral("\n\n"));
    // Cleared before showing, so a second call does not repeat the same problems.
    saveProblems_.clear();
    // With nobody there to close a box, the text goes to stderr instead.
    if (unattendedQuit_) {
        std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(saveFailedTitle(language_)), qUtf8Printable(text));
        return;
    }
    showCriticalBox(saveFailedTitle(language_), text);
}

int PstMgr::getLanguage() const {
    switch (language_) {
        case QLocale::French: return 3;
        case QLocale::Chinese: return 2;
        case QLocale::Korean: return 1;
        default: return 0;
    }
}

// The inverse of getLanguage, so a new language needs a case in both. An unknown index such as 7
// gives English, which reads back as 0.
void PstMgr::setLanguage(int p_index) {
    switch (p_index) {
        case 1: language_ = QLocale::Korean; break;
        case 2: language_ = QLocale::Chinese; break;
        case 3: language_ = QLocale::French; break;
        default: language_ = QLocale::English; break;
    }
}
