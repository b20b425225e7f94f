/*
 * Keeps a list of songs as a Qt list model with the newest at row 0, and mirrors it in a JSON
 * file. Opening stores the path and loads the list through read; saving turns the rows back into
 * JSON through write. Additions and removals go through prependItem and removeRow, whose begin and
 * end calls tell attached views which row changes. Adding a song writes nothing to disk: the file
 * is written by save, which close and the destructor also call.
 */
#include "library/play_list_model.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/json_file.h"

PlayListModel::~PlayListModel() {
    // An empty path means that no file was opened or that close has already run.
    if (!path_.isEmpty()) save();
}

int PlayListModel::rowCount(const QModelIndex&) const { return songs_.size(); }

QVariant PlayListModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which getSongAt gives null.
    const SongItem* song = getSongAt(index.row());
    if (song == nullptr || !index.isValid()) return QVariant();
    if (role == Ftit1) return song->getFtit1();
    if (role == Fnum1) return song->getFnum1();
    return QVariant();
}

QHash<int, QByteArray> PlayListModel::roleNames() const { return {{Ftit1, "ftit1"}, {Fnum1, "fnum1"}}; }

// The pointer leads into the list itself, so use it before the list next changes.
const SongItem* PlayListModel::getSongAt(int row) const {
    return row >= 0 && row < songs_.size() ? &songs_.at(row) : nullptr;
}

void PlayListModel::addRecentSong(const SongItem& song) {
    int equal = -1;
    for (int i = 0; i < songs_.size(); ++i)
        if (songs_.at(i) == song) equal = i;
    // The old entry goes before the new one comes in, since prepending would shift its row by one.
    // With 30 songs and an equal one at row 4, the count goes 29, then 30; with none equal it
    // reaches 31 and row 30 is dropped.
    if (equal >= 0) removeRow(equal);
    prependItem(song);
    // One entry at most: a longer list read from the file stays as long.
    if (songs_.size() > kMaxCount) removeRow(songs_.size() - 1);
}

void PlayListModel::removeRow(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    songs_.removeAt(row);
    endRemoveRows();
}

void PlayListModel::refresh() {
    beginResetModel();
    endResetModel();
}

void PlayListModel::prependItem(const SongItem& song) {
    beginInsertRows(QModelIndex(), 0, 0);
    songs_.prepend(song);
    endInsertRows();
}

void PlayListModel::write(QJsonObject& json) const {
    QJsonArray array;
    for (const SongItem& song : songs_) array.append(song.toJson());
    json.insert("PlayLists", array);
}

void PlayListModel::read(const QJsonObject& json) {
    const QJsonArray array = json.value("PlayLists").toArray();
    // Read from the end because each song is put in front: A, B, C in the file are prepended as C,
    // B, A and stand as A, B, C again. Entries that fromJson does not accept are skipped.
    for (int i = array.size() - 1; i >= 0; --i) {
        if (const auto song = SongItem::fromJson(array.at(i).toObject())) prependItem(*song);
    }
}

QString PlayListModel::filePath(const QString& appFolder) { return appFolder + "/settings/playlist.json"; }

void PlayListModel::open(const QString& path) {
    path_ = path;
    load();
}

void PlayListModel::load() {
    QFile file(path_);
    if (!file.exists()) return;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    else qWarning() << kSaveFileWarning << path_ << file.errorString();
    file.close();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject json = doc.object();
    // Text that does not parse gives an empty object, so it ends here just like an object without
    // the list; an empty array is still a list.
    if (!json.value("PlayLists").isArray()) {
        // The next save replaces it: keep what the user had.
        damaged_ = true;
        backupPath_ = keepDamagedFile(path_);
    }
    read(json);
}

bool PlayListModel::save(QString* problem) const {
    QJsonObject json;
    write(json);
    return writeJsonObjectFile(path_, json, {}, problem);
}

bool PlayListModel::close(QString* problem) {
    if (path_.isEmpty()) return true;
    const bool saved = save(problem);
    // The path is cleared even when the save failed, so the destructor does not try again.
    path_.clear();
    return saved;
}
