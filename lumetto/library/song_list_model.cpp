/*
 * Holds a list of SongItem records for Qt views and answers each role with one getter; views learn
 * of a change only through the begin and end calls, so songs_ has to change between them.
 */
#include "library/song_list_model.h"

int SongListModel::rowCount(const QModelIndex&) const { return songs_.size(); }

QVariant SongListModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, which getSongAt() turns into null, so it ends in an empty
    // QVariant.
    const SongItem* song = getSongAt(index.row());
    if (song == nullptr || !index.isValid()) return QVariant();
    switch (role) {
        case Fnum1: return song->getFnum1();
        case Fnum2: return song->getFnum2();
        case Ffile1: return song->getFfile1();
        case Ftit1: return song->getFtit1();
        case Fsbj1: return song->getFsbj1();
        case Fsbj2: return song->getFsbj2();
        case Ftit2: return song->getFtit2();
        default: return QVariant();
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const {
    return {{Fnum1, "fnum1"}, {Fnum2, "fnum2"}, {Ffile1, "ffile1"}, {Ftit1, "ftit1"},
            {Fsbj1, "fsbj1"}, {Fsbj2, "fsbj2"}, {Ftit2, "ftit2"}};
}

void SongListModel::addItem(const SongItem& song) {
    // Both row numbers are taken before the append: with 3 songs held, first and last are 3, the
    // place the new one takes.
    beginInsertRows(QModelIndex(), songs_.size(), songs_.size());
    songs_.append(song);
    endInsertRows();
}

void SongListModel::clear() {
    // Views hear of it here, though the refresh that follows would tell them anyway.
    beginResetModel();
    songs_.clear();
    endResetModel();
}

void SongListModel::refresh() {
    beginResetModel();
    endResetModel();
}

void SongListModel::setSongs(const QList<SongItem>& songs) {
    clear();
    for (const SongItem& song : songs) addItem(song);
    refresh();
}

const SongItem* SongListModel::getSongAt(int row) const {
    return row >= 0 && row < songs_.size() ? &songs_.at(row) : nullptr;
}
