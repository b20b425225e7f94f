/*
 * Holds the song lists, the recent songs and the albums together and carries out the album
 * changes. Catalogue calls pass a model to the request object along with what is asked for;
 * adding, renaming and removing go to the album model and are saved at once. A picture takes a
 * longer way: changeAlbumPicture starts the making, its callback hands the result to
 * takeAlbumPicture, and the album model is changed there. Failures are told through the callbacks
 * given at construction or, for what comes up during closeLists, in the texts it returns.
 */
#include "library/song_library.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "base/save_notices.h"
#include "base/text_column.h"

SongLibrary::SongLibrary(const QString& appFolder, DownloadFile* client, WebRequests* web,
                         WebRequests::MainInvoker invokeMain, SaveFailed saveFailed, PictureRefused pictureRefused,
                         int language)
    : saveFailed_(std::move(saveFailed)), pictureRefused_(std::move(pictureRefused)) {
    playlistModel_.open(PlayListModel::filePath(appFolder));
    catalogue_ = std::make_unique<CatalogueRequests>(client, web, std::move(invokeMain));
    albumViewModel_ = std::make_unique<AlbumModel>(appFolder, language);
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
    if (!albumViewModel_->save(&problem)) tellSaveFailed(SavedFile::Albums, albumViewModel_->filePath(), problem);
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
    const QString source = localPicturePath(picture);
    const QFileInfo file(source);
    if (!file.isFile()) return;
    const QString ext = file.suffix();
    // The lower-case copy serves the comparison; the maker and the album model get the suffix as
    // the file spells it.
    const QString suffix = ext.toLower();
    // No icons: an icon's header does not tell what its entries decode to.
    if (suffix != "png" && suffix != "jpg" && suffix != "jpeg") return;
    // The keys are taken now, so the picture goes to the albums selected at this moment even when
    // the selection or a name changes while it is made.
    const QList<quint64> albums = albumViewModel_->selectedKeys();
    if (albums.isEmpty()) return;
    // A picture under way for no album but these would only be written over.
    for (const PendingPicture& pending : pendingPictures_) {
        // A pending picture for albums 1 and 2 is cancelled by a new one for 1, 2 and 3, but not
        // by one for album 1 alone, because album 2 still waits for it.
        if (std::all_of(pending.albums.begin(), pending.albums.end(),
                        [&albums](quint64 key) { return albums.contains(key); }))
            AlbumPictureMaker::cancel(pending.ticket);
    }
    // The callback must find its own pending entry, and the ticket does not exist until make
    // returns, so it captures this number instead.
    const quint64 number = ++lastPicture_;
    const AlbumPictureMaker::Ticket ticket =
        albumPictures_.make(source, AlbumModel::kPictureWidth, ext, [this, number, source, albums, ext](const AlbumPicture& made) {
            pendingPictures_.erase(std::remove_if(pendingPictures_.begin(), pendingPictures_.end(),
                                                  [number](const PendingPicture& pending) { return pending.number == number; }),
                                   pendingPictures_.end());
            takeAlbumPicture(source, albums, ext, made);
        });
    if (ticket != nullptr) pendingPictures_.push_back({number, ticket, albums});
}

void SongLibrary::takeAlbumPicture(const QString& source, const QList<quint64>& albums, const QString& ext,
                                   const AlbumPicture& made) {
    // Stopped for a picture chosen after it for the same albums: that one tells.
    if (made.stopped) return;
    if (made.encoded.isEmpty()) return tellPictureRefused(source, made.problem);
    const AlbumModel::PictureSave save = albumViewModel_->changePicture(albums, ext, made.encoded);
    // Nothing written and nothing failed means that no album with these keys was left to take the
    // picture.
    if (save.written == 0 && save.failed.isEmpty())
        tellPictureRefused(source, QStringLiteral("its albums were removed before it was made"));
    if (!save.failed.isEmpty()) tellSaveFailed(SavedFile::AlbumPicture, save.failed, save.problem);
    // At quit the albums are kept once, as they close.
    if (closing_ == nullptr) keepAlbums();
}

void SongLibrary::tellPictureRefused(const QString& source, const QString& problem) {
    if (closing_ != nullptr) *closing_ << albumPictureRefusedText(source, problem, closingLanguage_);
    else pictureRefused_(source, problem);
}

void SongLibrary::tellSaveFailed(SavedFile file, const QString& path, const QString& problem) {
    if (closing_ != nullptr) *closing_ << saveFailedText(file, path, problem, closingLanguage_);
    else saveFailed_(file, path, problem);
}

QString SongLibrary::albumPictureRefusedText(const QString& source, const QString& problem, int language) {
    // %1 file, %2 reason: the reason names the limit that was met.
    static const char* const kRefused[4] = {
        "The picture %1 was not taken for the album: %2.",
        "L'image %1 n'a pas été retenue pour l'album : %2.",
        "%1 사진을 앨범 사진으로 쓸 수 없습니다: %2.",
        "无法将图片 %1 用作相册图片：%2。",
    };
    // Both texts go into one arg call, which replaces the markers in a single pass. With two
    // chained calls, a "%2" inside the file name would be taken for the place of the reason.
    return QString::fromUtf8(kRefused[textColumn(language)]).arg(source, problem);
}

// Builds a throwaway album with the same name and suffix to ask it for the picture's path. The
// file must exist on disk too, so an album whose picture file has gone shows the default one.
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
    // Unlike the other album operations this saves nothing; the selection serves the later rename,
    // remove and picture calls.
    if (AlbumItem* album = albumViewModel_->findAlbum(name)) album->setSelected(selected);
}

void SongLibrary::setAlbumSongListModel(const QString& name) {
    const AlbumItem* album = albumViewModel_->findAlbum(name);
    // An unknown name leaves both the shown songs and the current album as they were.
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

// The index counts rows of the book song list, not of the album, so that list should be showing
// this album when the call is made. It is filled again afterwards, since it would otherwise go on
// showing the removed song.
void SongLibrary::removeSongFromAlbum(int songIndex, const QString& albumName) {
    const SongItem* song = smallSonglistModel_.getSongAt(songIndex);
    if (song == nullptr) return;
    albumViewModel_->removeSong(albumName, SongItem(*song));
    keepAlbums();
    setAlbumSongListModel(albumName);
}

QStringList SongLibrary::closeLists(int language) {
    QStringList problems;
    // A picture made is written, or told, before the albums close; one still being made is
    // stopped, so that no picture holds the quit.
    closing_ = &problems;
    // The list and the language must both be in place before finish, because pictures completed
    // there report through the tell methods, which read them.
    closingLanguage_ = language;
    albumPictures_.finish();
    // Cleared before returning, as it points to a local list that ends with this call.
    closing_ = nullptr;
    QString problem;
    const QString recentSongs = playlistModel_.path();
    if (!playlistModel_.close(&problem))
        problems << saveFailedText(SavedFile::RecentSongs, recentSongs, problem, language);
    // The albums close after finish, which may still have given them new pictures;
    // takeAlbumPicture leaves the saving of those changes to this close.
    if (!albumViewModel_->close(&problem))
        problems << saveFailedText(SavedFile::Albums, albumViewModel_->filePath(), problem, language);
    return problems;
}
