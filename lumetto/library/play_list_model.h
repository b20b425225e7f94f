// The recently played songs ("playlistModel"), newest first, kept in "settings/playlist.json".
#ifndef LUMETTO_LIBRARY_PLAY_LIST_MODEL_H
#define LUMETTO_LIBRARY_PLAY_LIST_MODEL_H

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "library/song_item.h"

class PlayListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Ftit1 = Qt::UserRole + 1, Fnum1 };
    static constexpr int kMaxCount = 30;

    explicit PlayListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // Saves when a file was opened.
    ~PlayListModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const SongItem* getSongAt(int row) const;
    // The song first; an equal entry further down goes, and the last one when the list grows
    // beyond the maximum.
    void addRecentSong(const SongItem& song);
    void refresh();
    void prependItem(const SongItem& song);
    void write(QJsonObject& json) const;
    void read(const QJsonObject& json);

    // The list file of the data folder: "<appFolder>/settings/playlist.json".
    static QString filePath(const QString& appFolder);
    // Loads the file and remembers it for save. A file that is there but holds no list is
    // moved aside to "playlist.json.bak" before anything replaces it. No file is no error.
    void open(const QString& path);
    void load();
    // False, with the system's reason in `problem`, when the file could not be written.
    bool save(QString* problem = nullptr) const;
    // Saves a last time and forgets the file, so that the destructor writes nothing.
    bool close(QString* problem = nullptr);
    QString path() const { return path_; }
    // The file held no list when it was loaded; its backup, empty when it could not be made.
    bool damaged() const { return damaged_; }
    QString backupPath() const { return backupPath_; }

private:
    void removeRow(int row);

    QList<SongItem> songs_;
    QString path_;
    bool damaged_ = false;
    QString backupPath_;
};

#endif
