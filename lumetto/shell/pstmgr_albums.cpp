// The manager's album operations, for the album page and the song lists' album buttons.
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include "library/picture_dialog.h"
#include "shell/pstmgr.h"

void PstMgr::addAlbum(QString p_albumName) { songLibrary_->addAlbum(p_albumName); }

void PstMgr::changeAlbumName(QString p_albumName) { songLibrary_->changeAlbumName(p_albumName); }

void PstMgr::changeAlbumPicture(QString p_albumPicture) { songLibrary_->changeAlbumPicture(p_albumPicture); }

QString PstMgr::chooseAlbumPicture() {
    // The dialog blocks no window, so that a close of the main window still ends the program; the
    // window's pages and popups take no input while it is up.
    QPointer<QQuickItem> content;
    if (const auto* page = qobject_cast<QQuickItem*>(mainObject()); page != nullptr && page->window() != nullptr)
        content = page->window()->contentItem();
    const bool wasEnabled = content != nullptr && content->isEnabled();
    if (wasEnabled) content->setEnabled(false);
    const QString path = choosePictureFile(language_);
    if (wasEnabled && content != nullptr) content->setEnabled(true);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

QString PstMgr::getAlbumImagePath(QString p_name) { return songLibrary_->getAlbumImagePath(p_name); }

void PstMgr::removeSelectedAlbum() { songLibrary_->removeSelectedAlbum(); }

void PstMgr::selectAlbum(QString p_albumName, bool p_flag) { songLibrary_->selectAlbum(p_albumName, p_flag); }

void PstMgr::setAlbumSongListModel(QString p_albumName) { songLibrary_->setAlbumSongListModel(p_albumName); }

void PstMgr::addSongToAlbum(int p_songIdx, int p_albumIdx, bool p_bSearch) {
    songLibrary_->addSongToAlbum(p_songIdx, p_albumIdx, p_bSearch);
}

void PstMgr::removeSongFromAlbum(int p_songIdx, QString p_albumName) {
    songLibrary_->removeSongFromAlbum(p_songIdx, p_albumName);
}
