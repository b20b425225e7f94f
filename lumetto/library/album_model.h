// The user's albums ("albumViewModel"), kept in "settings/album.json" of the data folder with
// their pictures in "settings/AlbumImage/". Without a file the built-in albums are used.
#ifndef LUMETTO_LIBRARY_ALBUM_MODEL_H
#define LUMETTO_LIBRARY_ALBUM_MODEL_H

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>

#include "library/album_item.h"

class AlbumModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Name = Qt::UserRole + 1 };
    static constexpr int kPictureWidth = 225;
    static constexpr const char* kDefaultAlbums = ":/svresources/setting/defaultAlbum.json";

    // Loads "<appFolder>/settings/album.json", else the built-in albums, and deletes the files of
    // the picture folder that are no album's picture, as every change of the albums does; a
    // built-in album that still has its name (in any language) is named in the interface
    // language (a QLocale::Language number).
    explicit AlbumModel(QString appFolder, int language = QLocale::English, QObject* parent = nullptr);
    // Saves unless closed.
    ~AlbumModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString filePath() const { return appFolder_ + "/settings/album.json"; }
    QString pictureFolder() const { return appFolder_ + "/settings/AlbumImage/"; }

    // Appends a copy under a key of its own, announcing the new row.
    void addItem(const AlbumItem& album);
    // Adds an album unless one of the same name exists.
    void addAlbum(const AlbumItem& album);
    AlbumItem* findAlbum(const QString& name);
    AlbumItem* findAlbum(quint64 key);
    QString getAlbumExt(const QString& name);
    int getSelectedCount() const;
    const QList<AlbumItem>& albums() const { return albums_; }

    // Appends the song to the album at the index unless it holds an equal song.
    void addSong(int albumIndex, const SongItem& song);
    // Removes the first equal song of the named album.
    void removeSong(const QString& albumName, const SongItem& song);
    // The first selected album takes the name (and its picture file follows, in place of any
    // stray file of that name) unless an album has that name already.
    void renameSelected(const QString& name);
    // Removes every selected album and its picture file.
    void removeSelected();
    // The keys of the selected albums, in list order.
    QList<quint64> selectedKeys() const;

    // What became of a picture meant for some albums.
    struct PictureSave {
        int written = 0;  // albums that took it
        int gone = 0;     // albums no longer there
        QString failed;   // the first file not written, or the album whose name names no file
        QString problem;  // and why
    };
    // The encoded picture becomes the picture "<name>.<ext>" of every album of the keys, under
    // the name it has now; an album's ext changes only once its file is written whole, its
    // file of the old ext then going, and a file that is not written keeps the picture it had.
    PictureSave changePicture(const QList<quint64>& albums, const QString& ext, const QByteArray& picture);

    void write(QJsonObject& json) const;
    void read(const QJsonObject& json);
    // A missing file gives the built-in albums; a file that does not parse gives none and is
    // moved aside to "album.json.bak".
    void load(int language);
    void nameBuiltInAlbums(int language);
    // False, with the system's reason in `problem`, when the file could not be written.
    bool save(QString* problem = nullptr) const;
    // Saves a last time; the destructor then writes nothing.
    bool close(QString* problem = nullptr);
    // The file did not parse when it was loaded; its backup, empty when it could not be made.
    bool damaged() const { return damaged_; }
    QString backupPath() const { return backupPath_; }

private:
    void reset();
    // Removes every file of the picture folder that is no album's picture: one of a removed
    // album, one replaced under another ext, one of a write cut short. Nothing is removed
    // while the album file is damaged: its pictures wait for it to be mended.
    void removeStrayPictures() const;
    // Removes the picture file when it lies in the picture folder.
    void removePicture(const QString& path) const;

    QString appFolder_;
    QList<AlbumItem> albums_;
    quint64 lastKey_ = 0;
    bool closed_ = false;
    bool damaged_ = false;
    QString backupPath_;
};

#endif
