#include "library/song_library.h"

#include <QFileInfo>
#include <QUrl>

#include "base/save_notices.h"
#include "library/album_image.h"

SongLibrary::SongLibrary(const QString& appFolder, DownloadFile* client, WebRequests* web,
                         WebRequests::MainInvoker invokeMain, SaveFailed saveFailed)
    : saveFailed_(std::move(saveFailed)) {
    playlistModel_.open(PlayListModel::filePath(appFolder));
    catalogue_ = std::make_unique<CatalogueRequests>(client, web, std::move(invokeMain));
    albumViewModel_ = std::make_unique<AlbumModel>(appFolder);
}

void SongLibrary::loadCategoryList() { netConnected_ = catalogue_->loadCategoryList(categoryListModel_); }

void SongLibrary::setCategoryViewModel(const QString& fgid, const QString& fthe) {
    catalogue_->setCategoryViewModel(categoryViewModel_, fgid, fthe);
}

void SongLibrary::setSmallSongListModel(const QString& fnum1, int level) {
    catalogue_->setSmallSongListModel(smallSonglistModel_, fnum1, level);
}

void SongLibrary::searchSong(const QString& text, bool first) {
    catalogue_->searchSong(searchSonglistModel_, text, first);
}

void SongLibrary::searchSongForOneType(const QString& text, int type) {
    catalogue_->searchSongForOneType(searchSonglistModel_, text, type);
}

void SongLibrary::refreshSongLists() {
    searchSonglistModel_.refresh();
    smallSonglistModel_.refresh();
}

QString SongLibrary::albumAddButtonCaption(bool inCategory) {
    return inCategory ? QStringLiteral("[ + ]") : QStringLiteral("[ - ]");
}

void SongLibrary::addRecentSong(const SongItem& song) {
    playlistModel_.addRecentSong(song);
    QString problem;
    if (!playlistModel_.save(&problem)) saveFailed_(SavedFile::RecentSongs, playlistModel_.path(), problem);
}

void SongLibrary::keepAlbums() {
    QString problem;
    if (!albumViewModel_->save(&problem)) saveFailed_(SavedFile::Albums, albumViewModel_->filePath(), problem);
}

void SongLibrary::addAlbum(const QString& name) {
    if (name.isEmpty()) return;
    albumViewModel_->addAlbum(AlbumItem(name));
    keepAlbums();
}

void SongLibrary::changeAlbumName(const QString& name) {
    if (name.isEmpty()) return;
    albumViewModel_->renameSelected(name);
    keepAlbums();
}

void SongLibrary::changeAlbumPicture(const QString& picture) {
    if (picture.isEmpty()) return;
    const QFileInfo file(localPicturePath(picture));
    if (!file.isFile()) return;
    const QString suffix = file.suffix().toLower();
    // No icons: an icon's header does not tell what its entries decode to.
    if (suffix != "png" && suffix != "jpg" && suffix != "jpeg") return;
    QString failed, problem;
    if (!albumViewModel_->changePicture(picture, &failed, &problem))
        saveFailed_(SavedFile::AlbumPicture, failed, problem);
    keepAlbums();
}

QString SongLibrary::getAlbumImagePath(const QString& name) {
    AlbumItem probe(name);
    probe.setExt(albumViewModel_->getAlbumExt(name));
    const QString path = probe.picturePath(albumViewModel_->pictureFolder());
    if (!path.isEmpty() && QFileInfo(path).isFile()) return QUrl::fromLocalFile(path).toString();
    return QStringLiteral("../image/defaultAlbum.png");
}

void SongLibrary::removeSelectedAlbum() {
    albumViewModel_->removeSelected();
    keepAlbums();
}

void SongLibrary::selectAlbum(const QString& name, bool selected) {
    if (name.isEmpty()) return;
    if (AlbumItem* album = albumViewModel_->findAlbum(name)) album->setSelected(selected);
}

void SongLibrary::setAlbumSongListModel(const QString& name) {
    const AlbumItem* album = albumViewModel_->findAlbum(name);
    if (album == nullptr) return;
    smallSonglistModel_.setSongs(album->songs());
    curAlbumName_ = name;
}

void SongLibrary::addSongToAlbum(int songIndex, int albumIndex, bool search) {
    const SongItem* song = (search ? searchSonglistModel_ : smallSonglistModel_).getSongAt(songIndex);
    if (song == nullptr) return;
    albumViewModel_->addSong(albumIndex, SongItem(*song));
    keepAlbums();
}

void SongLibrary::removeSongFromAlbum(int songIndex, const QString& albumName) {
    const SongItem* song = smallSonglistModel_.getSongAt(songIndex);
    if (song == nullptr) return;
    albumViewModel_->removeSong(albumName, SongItem(*song));
    keepAlbums();
    setAlbumSongListModel(albumName);
}

QStringList SongLibrary::closeLists(int language) {
    QStringList problems;
    QString problem;
    const QString recentSongs = playlistModel_.path();
    if (!playlistModel_.close(&problem))
        problems << saveFailedText(SavedFile::RecentSongs, recentSongs, problem, language);
    if (!albumViewModel_->close(&problem))
        problems << saveFailedText(SavedFile::Albums, albumViewModel_->filePath(), problem, language);
    return problems;
}
