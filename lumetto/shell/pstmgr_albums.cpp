// The manager's album operations, for the album page and the song lists' album buttons.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "shell/pstmgr.h"
#include "base/save_notices.h"

namespace {

// The file dialog gives a file URL; a plain path stays as it is.
QString localPicturePath(const QString& text) {
    return text.startsWith(QLatin1String("file:")) ? QUrl(text).toLocalFile() : text;
}

}  // namespace

void PstMgr::addAlbum(QString p_albumName) {
    if (p_albumName.isEmpty()) return;
    albumViewModel_->addAlbum(AlbumItem(p_albumName));
}

void PstMgr::changeAlbumName(QString p_albumName) {
    if (p_albumName.isEmpty()) return;
    albumViewModel_->renameSelected(p_albumName);
}

void PstMgr::changeAlbumPicture(QString p_albumPicture) {
    if (p_albumPicture.isEmpty()) return;
    const QFileInfo picture(localPicturePath(p_albumPicture));
    if (!picture.isFile()) return;
    const QString suffix = picture.suffix().toLower();
    if (suffix != "png" && suffix != "ico" && suffix != "jpg" && suffix != "jpeg") return;
    QString failed, problem;
    if (!albumViewModel_->changePicture(p_albumPicture, &failed, &problem))
        showNotice(saveFailedText(SavedFile::AlbumPicture, failed, problem, language_));
}

QString PstMgr::chooseAlbumPicture() {
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Please choose a file"), QDir::homePath(),
                                                      QStringLiteral("Image files (*.jpg *.png *.ico *.jpeg)"));
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

QString PstMgr::getAlbumImagePath(QString p_name) {
    AlbumItem probe(p_name);
    probe.setExt(albumViewModel_->getAlbumExt(p_name));
    const QString path = probe.picturePath(albumViewModel_->pictureFolder());
    if (!path.isEmpty() && QFileInfo(path).isFile()) return QUrl::fromLocalFile(path).toString();
    return QStringLiteral("../image/defaultAlbum.png");
}

void PstMgr::removeSelectedAlbum() { albumViewModel_->removeSelected(); }

void PstMgr::selectAlbum(QString p_albumName, bool p_flag) {
    if (p_albumName.isEmpty()) return;
    if (AlbumItem* album = albumViewModel_->findAlbum(p_albumName)) album->setSelected(p_flag);
}

void PstMgr::setAlbumSongListModel(QString p_albumName) {
    const AlbumItem* album = albumViewModel_->findAlbum(p_albumName);
    if (album == nullptr) return;
    smallSonglistModel_.setSongs(album->songs());
    curAlbumName_ = p_albumName;
}

void PstMgr::addSongToAlbum(int p_songIdx, int p_albumIdx, bool p_bSearch) {
    const SongItem* song = (p_bSearch ? searchSonglistModel_ : smallSonglistModel_).getSongAt(p_songIdx);
    if (song == nullptr) return;
    albumViewModel_->addSong(p_albumIdx, SongItem(*song));
}

void PstMgr::removeSongFromAlbum(int p_songIdx, QString p_albumName) {
    const SongItem* song = smallSonglistModel_.getSongAt(p_songIdx);
    if (song == nullptr) return;
    albumViewModel_->removeSong(p_albumName, SongItem(*song));
    setAlbumSongListModel(p_albumName);
}
