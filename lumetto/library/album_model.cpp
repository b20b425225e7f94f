#include "library/album_model.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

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

// How the program names a picture, and the file of a write of it cut short.
bool isOwnPictureName(const QString& file) {
    static const QRegularExpression pattern(QStringLiteral("^.+\\.(png|ico|jpg|jpeg)(\\.[A-Za-z0-9]{6})?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(file).hasMatch();
}

// Whether every member of the object is one of the keys and a JSON string.
bool onlyStrings(const QJsonObject& object, const QStringList& keys) {
    for (auto member = object.begin(); member != object.end(); ++member)
        if (!keys.contains(member.key()) || !member.value().isString()) return false;
    return true;
}

const QStringList kSongKeys = {"fnum1", "fnum2", "ffile1", "ftit1", "ftit2", "fsbj1", "fsbj2"};
const QStringList kAlbumKeys = {"name", "ext", "Song"};

}  // namespace

AlbumModel::AlbumModel(QString appFolder, int language, QObject* parent)
    : QAbstractListModel(parent), appFolder_(std::move(appFolder)) {
    load();
    // Files first: a name in the language must not meet a stray of its name.
    findPictures();
    removeStrayPictures();
    nameBuiltInAlbums(language);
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
    changed_ = true;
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
    if (songs.contains(song)) return;
    songs.append(song);
    changed_ = true;
}

void AlbumModel::removeSong(const QString& albumName, const SongItem& song) {
    AlbumItem* album = findAlbum(albumName);
    if (album == nullptr || !album->songs().removeOne(song)) return;
    changed_ = true;
    reset();
}

void AlbumModel::renameSelected(const QString& name) {
    if (findAlbum(name) != nullptr) return;
    for (AlbumItem& album : albums_) {
        if (!album.isSelected()) continue;
        // No album has the name: a file of it is stray, and must not stand for this album.
        removeStrayPictures();
        if (album.setName(name, pictureFolder())) changed_ = true;
        reset();
        return;
    }
}

QSet<QString> AlbumModel::namedPictures() const {
    QSet<QString> named;
    for (const AlbumItem& album : albums_) {
        const QString path = album.picturePath(pictureFolder());
        if (!path.isEmpty()) named.insert(QFileInfo(path).fileName());
    }
    return named;
}

void AlbumModel::findPictures() {
    const QStringList files =
        QDir(pictureFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (AlbumItem& album : albums_) {
        const QString path = album.picturePath(pictureFolder());
        if ((!path.isEmpty() && QFileInfo(path).isFile()) || !AlbumItem::isFileSafeName(album.getName())) continue;
        const QString stem = album.getName() + '.';
        for (const QString& file : files) {
            if (!file.startsWith(stem) || !AlbumItem::isPictureExt(file.mid(stem.size()))) continue;
            album.setExt(file.mid(stem.size()));
            break;
        }
    }
}

void AlbumModel::removeStrayPictures() const {
    if (damaged_) return;
    const QDir settings(appFolder_ + "/settings");
    if (!settings.entryList({QFileInfo(filePath()).fileName() + ".bak*"}, QDir::Files | QDir::Hidden).isEmpty())
        return;
    const QSet<QString> named = namedPictures();
    const QDir folder(pictureFolder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (named.contains(entry.fileName()) || !isOwnPictureName(entry.fileName())) continue;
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
            changed_ = true;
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
            changed_ = true;
            if (earlier != destination && !earlier.isEmpty()) replaced_ << earlier;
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

bool AlbumModel::read(const QJsonObject& json) {
    const QJsonValue list = json.value("Album");
    bool whole = list.isArray() && json.size() == 1;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value("name");
        const QJsonValue ext = object.value("ext");
        const QJsonValue songs = object.value("Song");
        whole = whole && value.isObject() && name.isString() && (ext.isString() || ext.isUndefined()) &&
                (songs.isArray() || songs.isUndefined());
        for (const QString& key : object.keys()) whole = whole && kAlbumKeys.contains(key);
        // A number names the album, and its picture file, by its digits.
        const QString text = name.isDouble() ? name.toVariant().toString() : name.toString();
        if (text.isEmpty()) {
            whole = false;
            continue;
        }
        AlbumItem album(text);
        album.setExt(ext.toString());
        for (const QJsonValue& songValue : songs.toArray()) {
            const auto song = SongItem::fromJson(songValue.toObject());
            whole = whole && song && songValue.isObject() && onlyStrings(songValue.toObject(), kSongKeys);
            if (song) album.songs().append(*song);
        }
        addItem(album);
    }
    return whole;
}

void AlbumModel::load() {
    QFile file(filePath());
    if (!file.exists()) {
        QFile defaults(kDefaultAlbums);
        if (defaults.open(QIODevice::ReadOnly)) read(QJsonDocument::fromJson(defaults.readAll()).object());
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << kSaveFileWarning << filePath() << file.errorString();
        damaged_ = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (read(QJsonDocument::fromJson(bytes).object())) return;
    qWarning() << kSaveFileWarning << filePath() << "holds albums that cannot be read whole";
    damaged_ = true;
    backupPath_ = keepDamagedCopy(filePath(), bytes);
}

void AlbumModel::nameBuiltInAlbums(int language) {
    for (AlbumItem& album : albums_) {
        const QString name = defaultAlbumName(album.getName(), language);
        // Where the picture cannot follow, the album keeps the name it has.
        if (name != album.getName() && findAlbum(name) == nullptr) album.setName(name, pictureFolder());
    }
}

bool AlbumModel::save(QString* problem) {
    // What the user had stays as it is until the albums shown change.
    if (damaged_ && !changed_) return true;
    QJsonObject json;
    write(json);
    if (!writeJsonObjectFile(filePath(), json, {}, problem)) return false;
    const QSet<QString> named = namedPictures();
    for (const QString& path : qAsConst(replaced_))
        if (!named.contains(QFileInfo(path).fileName())) removePicture(path);
    replaced_.clear();
    return true;
}

bool AlbumModel::close(QString* problem) {
    if (closed_) return true;
    closed_ = true;
    return save(problem);
}
