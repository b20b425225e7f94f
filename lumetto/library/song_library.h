// The song library as the pages show it: the category and book lists, the songs of a book, the
// search results, the recently played songs and the user's albums, with the catalogue requests
// that fill them and the album operations.
#ifndef LUMETTO_LIBRARY_SONG_LIBRARY_H
#define LUMETTO_LIBRARY_SONG_LIBRARY_H

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "base/save_notices.h"
#include "library/album_image.h"
#include "library/album_model.h"
#include "library/catalogue_requests.h"
#include "library/category_model.h"
#include "library/category_view_model.h"
#include "library/play_list_model.h"
#include "library/song_list_model.h"

class DownloadFile;
class WebRequests;

class SongLibrary {
public:
    // Tells the user that a file could not be written: what, where and why.
    using SaveFailed = std::function<void(SavedFile file, const QString& path, const QString& problem)>;
    // Tells the user that the picture file chosen for the albums was not taken, and why.
    using PictureRefused = std::function<void(const QString& source, const QString& problem)>;

    // Opens the recently played list and the albums of the data folder, the built-in albums
    // named in the interface language (a QLocale::Language number) when it has none.
    SongLibrary(const QString& appFolder, DownloadFile* client, WebRequests* web,
                WebRequests::MainInvoker invokeMain, SaveFailed saveFailed, PictureRefused pictureRefused,
                int language);
    SongLibrary(const SongLibrary&) = delete;
    SongLibrary& operator=(const SongLibrary&) = delete;

    SongListModel& smallSonglistModel() { return smallSonglistModel_; }
    const SongListModel& smallSonglistModel() const { return smallSonglistModel_; }
    SongListModel& searchSonglistModel() { return searchSonglistModel_; }
    const SongListModel& searchSonglistModel() const { return searchSonglistModel_; }
    PlayListModel& playlistModel() { return playlistModel_; }
    const PlayListModel& playlistModel() const { return playlistModel_; }
    CategoryModel& categoryListModel() { return categoryListModel_; }
    CategoryViewModel& categoryViewModel() { return categoryViewModel_; }
    AlbumModel& albumViewModel() { return *albumViewModel_; }
    const AlbumModel& albumViewModel() const { return *albumViewModel_; }
    CatalogueRequests& catalogue() { return *catalogue_; }

    // False once the category list request has gone unanswered.
    bool netConnected() const { return netConnected_; }
    // Appends the categories of the start-up theme; the answer sets the connected flag.
    void loadCategoryList();
    void setCategoryViewModel(const QString& fgid, const QString& fthe);
    // The songs of a book at the level (-1: all).
    void setSmallSongListModel(const QString& fnum1, int level);
    void searchSong(const QString& text, bool first);
    void searchSongForOneType(const QString& text, int type);
    int searchType() const { return searchType_; }
    // Both song lists re-read their rows.
    void refreshSongLists();
    // The caption of a song row's album button.
    static QString albumAddButtonCaption(bool inCategory);

    // The song opened from a list goes first in the recently played list.
    void addRecentSong(const SongItem& song);

    // Album operations; an empty name is ignored. Each change of the albums or of the recently
    // played list is written to its file at once; a failed write is told.
    void addAlbum(const QString& name);
    void changeAlbumName(const QString& name);
    // A picture file (path or file URL) of png, jpg or jpeg for the albums selected now, made off
    // the window's thread (see album_image.h); the albums change once it is made and written,
    // under the names they have then. One that is refused is told, and the albums keep the
    // pictures they had. Pictures are made in the order chosen; one chosen after another for
    // the same albums or more stops that one.
    void changeAlbumPicture(const QString& picture);
    // The notice of a picture that was not taken: the file, the reason, and what to choose.
    static QString albumPictureRefusedText(const QString& source, const QString& problem, int language);
    // The album's picture as a file URL, or the default picture relative to the QML folder.
    QString getAlbumImagePath(const QString& name);
    void removeSelectedAlbum();
    void selectAlbum(const QString& name, bool selected);
    // The book song list shows the album's songs; it becomes the current album.
    void setAlbumSongListModel(const QString& name);
    QString curAlbumName() const { return curAlbumName_; }
    // A row of the search results (search) or of the book song list into the album at the index.
    void addSongToAlbum(int songIndex, int albumIndex, bool search);
    void removeSongFromAlbum(int songIndex, const QString& albumName);

    // Writes the album pictures made, dropping those still being made (their albums keep the
    // pictures they had), then saves and closes the recently played list and the albums: the
    // texts of the pictures refused and of the failed saves in the language, in that order.
    QStringList closeLists(int language);

private:
    struct PendingPicture {
        quint64 number;
        AlbumPictureMaker::Ticket ticket;
        QList<quint64> albums;
    };

    void keepAlbums();
    void takeAlbumPicture(const QString& source, const QList<quint64>& albums, const QString& ext,
                          const AlbumPicture& made);
    // Told at once, or while the lists close added to their problems.
    void tellPictureRefused(const QString& source, const QString& problem);
    void tellSaveFailed(SavedFile file, const QString& path, const QString& problem);

    SaveFailed saveFailed_;
    PictureRefused pictureRefused_;
    SongListModel smallSonglistModel_;
    SongListModel searchSonglistModel_;
    PlayListModel playlistModel_;
    bool netConnected_ = true;
    CategoryModel categoryListModel_;
    CategoryViewModel categoryViewModel_;
    std::unique_ptr<AlbumModel> albumViewModel_;
    std::unique_ptr<CatalogueRequests> catalogue_;
    QString curAlbumName_;
    int searchType_ = 0;
    std::vector<PendingPicture> pendingPictures_;
    quint64 lastPicture_ = 0;
    QStringList* closing_ = nullptr;  // the problems of closeLists while it runs
    int closingLanguage_ = 0;
    // Last: it stops first, before anything its pictures reach goes.
    AlbumPictureMaker albumPictures_;
};

#endif
