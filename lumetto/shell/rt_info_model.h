// The practice history as a list model: one row per kept result, each backed by a track file
// (".rtm") and an info file (".rti") of the same base name in the history folder.
#ifndef LUMETTO_SHELL_RT_INFO_MODEL_H
#define LUMETTO_SHELL_RT_INFO_MODEL_H

#include <QAbstractListModel>
#include <QLocale>
#include <QString>

#include <vector>

#include "shell/rt_info.h"

class RTInfoModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ScoreRole = Qt::UserRole + 1,  // 257
        MatchRole,
        PitchRole,
        RhythmRole,
        TempoRole,
        TempoDeltaRole,
        KeyDeltaRole,
        LevelRole,
        TitleRole,
        ComposerRole,
        TimeRole,
        ModeRole,
        PathRole,
        SelectedRole  // 270
    };

    explicit RTInfoModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // A kept result's time as the locale writes a short date and time; a stored text that is no
    // time (ISO 8601, or the older "Tue Dec 15 10:02:00 2026" and "2026-12-15 10:02") stays as it is.
    static QString shownTime(const QString& stored, const QLocale& locale);
    // The locale of the "time" role, the interface language's.
    void setLocale(const QLocale& locale) { locale_ = locale; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // "path" is the track file found on disk, not the text of the info file.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends the entries of folder (ending in "/"), in file-name order regardless of case. A
    // track file without its info file is deleted; an info file without its track is ignored.
    void loadFolder(const QString& folder);
    // Appends a row; trackFile is the entry's track in the history folder (the only files
    // removal touches).
    void addInfo(const RtInfo& info, const QString& trackFile);
    // Deletes the files of every entry and empties the list.
    void removeAll();
    // Deletes the files of the selected entries and their rows.
    void removeSelected();
    // Toggles a row's mark without telling the view, whose check box already shows it.
    void switchSelection(int row);
    void setAllUnselected();

    const RtInfo& infoAt(int row) const { return entries_.at(static_cast<size_t>(row)).info; }
    // The entry whose track file is trackFile; null when none is.
    const RtInfo* infoOfTrack(const QString& trackFile) const;
    QString trackFileAt(int row) const { return entries_.at(static_cast<size_t>(row)).trackFile; }

private:
    QLocale locale_;
    struct Entry {
        RtInfo info;
        QString trackFile;
    };
    static void removeFiles(const Entry& entry);

    std::vector<Entry> entries_;
};

#endif
