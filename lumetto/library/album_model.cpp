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

// Moves the file into the folder under its name, or the first free "<n>-<name>"; a file that
// cannot move stays.
void moveAside(const QString& path, const QString& folder) {
    QDir().mkpath(folder);
    const QString file = QFileInfo(path).fileName();
    for (int number = 1; number < 100; ++number) {
        const QString target = QDir(folder).filePath(number == 1 ? file : QString::number(number) + '-' + file);
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) continue;
        QFile::rename(path, target);
        return;
    }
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
    findPictures();
    // Files first, while the albums are as the album file holds them: a new name must not meet
    // a stray of its name.
    removeStrayPictures();
    const bool duplicates = tellDuplicatesApart();
    const bool named = nameBuiltInAlbums(language);
    // The old names' files go once the album file is saved; a file not taken whole stays as it
    // is until the user changes the albums.
    if ((duplicates || named) && fileWhole_) unsaved_ = true;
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
    unsaved_ = true;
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
    unsaved_ = true;
}

void AlbumModel::removeSong(const QString& albumName, const SongItem& song) {
    AlbumItem* album = findAlbum(albumName);
    if (album == nullptr || !album->songs().removeOne(song)) return;
    unsaved_ = true;
    reset();
}

void AlbumModel::renameSelected(const QString& name) {
    if (findAlbum(name) != nullptr) return;
    for (AlbumItem& album : albums_) {
        if (!album.isSelected()) continue;
        // No album has the name: a file of it that the album file does not name is stray, and
        // must not stand for this album. The file first holds the albums as they are, the
        // rename being a change that writes it anyway.
        if (!saved()) {
            unsaved_ = true;
            save();
        }
        removeStrayPictures();
        if (album.setName(name, pictureFolder())) unsaved_ = true;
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

QSet<QString> AlbumModel::namesWithoutPicture() const {
    QSet<QString> names;
    for (const AlbumItem& album : albums_) {
        const QString path = album.picturePath(pictureFolder());
        if (path.isEmpty() || !QFileInfo(path).isFile()) names.insert(album.getName());
    }
    return names;
}

void AlbumModel::findPictures() {
    const QStringList files =
        QDir(pictureFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (AlbumItem& album : albums_) {
        const QString path = album.picturePath(pictureFolder());
        if (album.getExt().isEmpty() || (!path.isEmpty() && QFileInfo(path).isFile()) ||
            !AlbumItem::isFileSafeName(album.getName()))
            continue;
        const QString stem = album.getName() + '.';
        for (const QString& file : files) {
            if (!file.startsWith(stem) || !AlbumItem::isPictureExt(file.mid(stem.size()))) continue;
            album.setExt(file.mid(stem.size()));
            break;
        }
    }
}

void AlbumModel::removeStrayPictures() {
    if (!saved()) return;
    const QSet<QString> named = namedPictures();
    const QSet<QString> withoutPicture = namesWithoutPicture();
    const QDir folder(pictureFolder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString file = entry.fileName();
        const int dot = file.lastIndexOf('.');
        // The picture of an album that shows none of its own may be this one.
        const bool mayBeAlbums = dot > 0 && withoutPicture.contains(file.left(dot)) &&
                                 AlbumItem::isPictureExt(file.mid(dot + 1));
        if (named.contains(file) || !isOwnPictureName(file) || mayBeAlbums) continue;
        const QString path = entry.filePath();
        if (!liesInFolder(path, pictureFolder())) continue;
        if (strayFolder_.isEmpty()) QFile::remove(path);
        else moveAside(path, strayFolder_);
    }
    strayFolder_.clear();
}

void AlbumModel::removeSelected() {
    for (int i = albums_.size() - 1; i >= 0; --i) {
        if (!albums_.at(i).isSelected()) continue;
        beginRemoveRows(QModelIndex(), i, i);
        albums_.removeAt(i);
        endRemoveRows();
        unsaved_ = true;
    }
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
        const QString destination = changed.picturePath(pictureFolder());
        QString why;
        const bool written = !destination.isEmpty() && writeWholeFile(destination, picture, {}, &why);
        albumPictureTrace(QStringLiteral("AlbumImageSave %1").arg(written ? "true" : "false"));
        if (written) {
            album->setExt(ext);
            ++save.written;
            unsaved_ = true;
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
        if (name.toString().isEmpty()) {
            whole = false;
            continue;
        }
        AlbumItem album(name.toString());
        album.setExt(ext.toString());
        for (const QJsonValue& songValue : songs.toArray()) {
            const QJsonObject object = songValue.toObject();
            // As written: the seven texts, a song the service gave no number among them.
            const bool written = songValue.isObject() && object.value("fnum1").isString() && onlyStrings(object, kSongKeys);
            const auto song = written ? SongItem::fromJsonFields(object) : SongItem::fromJson(object);
            whole = whole && written && song;
            if (song) album.songs().append(*song);
        }
        addItem(album);
    }
    return whole;
}

void AlbumModel::load() {
    QFile file(filePath());
    if (!file.exists()) {
        // Written at the first save.
        unsaved_ = true;
        QFile defaults(kDefaultAlbums);
        if (defaults.open(QIODevice::ReadOnly)) read(QJsonDocument::fromJson(defaults.readAll()).object());
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << kSaveFileWarning << filePath() << file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        if (read(QJsonDocument::fromJson(bytes).object())) return;
        qWarning() << kSaveFileWarning << filePath() << "holds albums that cannot be read whole";
        backupPath_ = keepDamagedCopy(filePath(), bytes);
    }
    // Kept as it is until the albums change; the pictures it may name then go beside its backup.
    damaged_ = true;
    fileWhole_ = false;
    strayFolder_ = (backupPath_.isEmpty() ? filePath() + ".bak" : backupPath_) + "-pictures";
}

bool AlbumModel::tellDuplicatesApart() {
    bool renamed = false;
    for (AlbumItem& album : albums_) {
        if (findAlbum(album.getName()) == &album) continue;
        const QString name = album.getName();
        // Numbers whose picture cannot follow (a file the damaged album file may name) are passed.
        for (int number = 2; number < albums_.size() + 100 && album.getName() == name; ++number) {
            const QString numbered = QStringLiteral("%1 (%2)").arg(name).arg(number);
            if (findAlbum(numbered) == nullptr && album.setName(numbered, pictureFolder())) renamed = true;
        }
    }
    return renamed;
}

bool AlbumModel::nameBuiltInAlbums(int language) {
    bool renamed = false;
    for (AlbumItem& album : albums_) {
        const QString name = defaultAlbumName(album.getName(), language);
        // Where the picture cannot follow, the album keeps the name it has.
        if (name != album.getName() && findAlbum(name) == nullptr && album.setName(name, pictureFolder()))
            renamed = true;
    }
    return renamed;
}

bool AlbumModel::save(QString* problem) {
    // Nothing changed: the file stays as it is, also one not taken whole.
    if (!unsaved_) return true;
    QJsonObject json;
    write(json);
    if (!writeJsonObjectFile(filePath(), json, {}, problem)) return false;
    unsaved_ = false;
    fileWhole_ = true;
    removeStrayPictures();
    return true;
}

bool AlbumModel::close(QString* problem) {
    if (closed_) return true;
    closed_ = true;
    return save(problem);
}
