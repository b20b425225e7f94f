// The songs of a category or album ("smallSonglistModel") or of a search
// ("searchSonglistModel"), as QML roles 257 to 263.
#ifndef LUMETTO_LIBRARY_SONG_LIST_MODEL_H
#define LUMETTO_LIBRARY_SONG_LIST_MODEL_H

#include <QAbstractListModel>
#include <QList>

#include "library/song_item.h"

class SongListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Fnum1 = Qt::UserRole + 1, Fnum2, Ffile1, Ftit1, Fsbj1, Fsbj2, Ftit2 };

    explicit SongListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    ~SongListModel() override = default;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends a copy, announcing the new row.
    void addItem(const SongItem& song);
    // Empties the list; the fillers refresh afterwards.
    void clear();
    // Views drop and re-read every row.
    void refresh();
    void setSongs(const QList<SongItem>& songs);
    // The stored record, valid until the list changes; null outside the rows.
    const SongItem* getSongAt(int row) const;

private:
    QList<SongItem> songs_;
};

#endif
