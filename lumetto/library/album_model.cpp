#include "library/album_model.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <utility>

#include "base/json_file.h"
#include "base/text_column.h"
#include "base/whole_file.h"
#include "library/album_image.h"

namespace {

// The built-in albums' names: English, French, Korean, Chinese.
const char* const kDefaultAlbumNames[][4] = {
    {"Beginner", "Débutant", "입문", "入门"}, {"Easy", "Facile", "초급", "简单"},
    {"Medium", "Moyen", "중급", "中等"},      {"Advanced", "Avancé", "고급", "进阶"},
    {"Expert", "Expert", "전문가", "专家"},
};

// A built-in album's name in the language, from its name in any of the four; other names as they are.
QString defaultAlbumName(const QString& name, int language) {
    for (const auto& names : kDefaultAlbumNames)
        for (const char* known : names)
            if (name == QString::fromUtf8(known)) return QString::fromUtf8(names[textColumn(language)]);
    return name;
}

}  // namespace

AlbumModel::AlbumModel(QString appFolder, int language, QObject* parent)
    : QAbstractListModel(parent), appFolder_(std::move(appFolder)) {
    load(language);
    removeStrayPictures();
}

AlbumModel::~AlbumModel() {
    if (!closed_) save();
}

int AlbumModel::rowCount(const QModelIndex&) const { return albums_.size(); }

QVariant AlbumModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= albums_.size() || role != Name) return QVariant();
    return albums_.at(index.row()).getName();
}

QHash<int, QByteArray> AlbumModel::roleNames() const { return {{Name, "name"}}; }

void AlbumModel::reset() {
    beginResetModel();
    endResetModel();
}

void AlbumModel::addItem(const AlbumItem& album) {
    beginInsertRows(QModelIndex(), albums_.size(), albums_.size());
    albums_.append(album);
    albums_.last().setKey(++lastKey_);
    endInsertRows();
}

void AlbumModel::addAlbum(const AlbumItem& album) {
    if (findAlbum(album.getName()) != nullptr) return;
    addItem(album);
    reset();
}

AlbumItem* AlbumModel::findAlbum(const QString& name) {
    for (AlbumItem& album : albums_)
        if (album.getName() == name) return &album;
    return nullptr;
}

AlbumItem* AlbumModel::findAlbum(quint64 key) {
    for (AlbumItem& album : albums_)
        if (album.key() == key) return &album;
    return nullptr;
}

QString AlbumModel::getAlbumExt(const QString& name) {
    const AlbumItem* album = findAlbum(name);
    return album != nullptr ? album->getExt() : QString();
}

int AlbumModel::getSelectedCount() const {
    int count = 0;
    for (const AlbumItem& album : albums_) count += album.isSelected() ? 1 : 0;
    return count;
}

void AlbumModel::addSong(int albumIndex, const SongItem& song) {
    if (albumIndex < 0 || albumIndex >= albums_.size()) return;
    QList<SongItem>& songs = albums_[albumIndex].songs();
    if (!songs.contains(song)) songs.append(song);
}

void AlbumModel::removeSong(const QString& albumName, const SongItem& song) {
    AlbumItem* album = findAlbum(albumName);
    if (album == nullptr || !album->songs().removeOne(song)) return;
    reset();
}

void AlbumModel::renameSelected(const QString& name) {
    if (findAlbum(name) != nullptr) return;
    for (AlbumItem& album : albums_) {
        if (!album.isSelected()) continue;
        // No album has the name: a file of it is stray, and must not stand for this album.
        removeStrayPictures();
        album.setName(name, pictureFolder());
        reset();
        return;
    }
}

void AlbumModel::removeStrayPictures() const {
    if (damaged_) return;
    QSet<QString> kept;
    for (const AlbumItem& album : albums_) {
        const QString path = album.picturePath(pictureFolder());
        if (!path.isEmpty()) kept.insert(QFileInfo(path).fileName());
    }
    const QDir folder(pictureFolder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (kept.contains(entry.fileName())) continue;
        const QString path = entry.filePath();
        if (liesInFolder(path, pictureFolder())) QFile::remove(path);
    }
}

void AlbumModel::removePicture(const QString& path) const {
    if (!path.isEmpty() && QFileInfo(path).isFile() && liesInFolder(path, pictureFolder())) QFile::remove(path);
}

void AlbumModel::removeSelected() {
    const QList<AlbumItem> snapshot = albums_;
    for (const AlbumItem& album : snapshot) {
        if (!album.isSelected()) continue;
        removePicture(album.picturePath(pictureFolder()));
        for (int i = 0; i < albums_.size(); ++i) {
            if (albums_.at(i).getName() != album.getName()) continue;
            beginRemoveRows(QModelIndex(), i, i);
            albums_.removeAt(i);
            endRemoveRows();
            break;
        }
    }
    removeStrayPictures();
    reset();
}

QList<quint64> AlbumModel::selectedKeys() const {
    QList<quint64> keys;
    for (const AlbumItem& album : albums_)
        if (album.isSelected()) keys << album.key();
    return keys;
}

AlbumModel::PictureSave AlbumModel::changePicture(const QList<quint64>& albums, const QString& ext,
                                                  const QByteArray& picture) {
    QDir().mkpath(pictureFolder());
    PictureSave save;
    for (const quint64 key : albums) {
        AlbumItem* album = findAlbum(key);
        if (album == nullptr) {
            ++save.gone;
            continue;
        }
        AlbumItem changed = *album;
        changed.setExt(ext);
        const QString earlier = album->picturePath(pictureFolder());
        const QString destination = changed.picturePath(pictureFolder());
        QString why;
        const bool saved = !destination.isEmpty() && writeWholeFile(destination, picture, {}, &why);
        albumPictureTrace(QStringLiteral("AlbumImageSave %1").arg(saved ? "true" : "false"));
        if (saved) {
            album->setExt(ext);
            ++save.written;
            if (earlier != destination) removePicture(earlier);
            continue;
        }
        if (!save.failed.isEmpty()) continue;
        save.failed = destination.isEmpty() ? album->getName() : destination;
        save.problem = destination.isEmpty() ? QStringLiteral("the album's name cannot name a file") : why;
    }
    reset();
    return save;
}

void AlbumModel::write(QJsonObject& json) const {
    QJsonArray array;
    for (const AlbumItem& album : albums_) {
        QJsonArray songs;
        for (const SongItem& song : album.songs()) songs.append(song.toJson());
        array.append(QJsonObject{{"name", album.getName()}, {"ext", album.getExt()}, {"Song", songs}});
    }
    json.insert("Album", array);
}

void AlbumModel::read(const QJsonObject& json) {
    const QJsonArray array = json.value("Album").toArray();
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        const QString name = object.value("name").toString();
        if (name.isEmpty()) continue;
        AlbumItem album(name);
        album.setExt(AlbumItem::checkedExt(object.value("ext").toString()));
        for (const QJsonValue& songValue : object.value("Song").toArray())
            if (const auto song = SongItem::fromJson(songValue.toObject())) album.songs().append(*song);
        addItem(album);
    }
}

void AlbumModel::load(int language) {
    QFile file(filePath());
    QByteArray bytes;
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        else qWarning() << kSaveFileWarning << filePath() << file.errorString();
        file.close();
        if (!QJsonDocument::fromJson(bytes).isObject()) {
            // The next save replaces it: keep what the user had.
            damaged_ = true;
            backupPath_ = keepDamagedFile(filePath());
        }
    } else {
        QFile defaults(kDefaultAlbums);
        if (!defaults.open(QIODevice::ReadOnly)) return;
        bytes = defaults.readAll();
    }
    read(QJsonDocument::fromJson(bytes).object());
    nameBuiltInAlbums(language);
}

void AlbumModel::nameBuiltInAlbums(int language) {
    for (AlbumItem& album : albums_) {
        const QString name = defaultAlbumName(album.getName(), language);
        if (name != album.getName() && findAlbum(name) == nullptr) album.setName(name, pictureFolder());
    }
}

bool AlbumModel::save(QString* problem) const {
    QJsonObject json;
    write(json);
    return writeJsonObjectFile(filePath(), json, {}, problem);
}

bool AlbumModel::close(QString* problem) {
    if (closed_) return true;
    closed_ = true;
    return save(problem);
}
