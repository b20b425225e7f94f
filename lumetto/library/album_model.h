// The user's albums ("albumViewModel"), kept in "settings/album.json" of the data folder with
// their pictures in "settings/AlbumImage/". Without a file the built-in albums are used.
#ifndef LUMETTO_LIBRARY_ALBUM_MODEL_H
#define LUMETTO_LIBRARY_ALBUM_MODEL_H

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include "library/album_item.h"

class AlbumModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Name = Qt::UserRole + 1 };
    static constexpr int kPictureWidth = 225;
    static constexpr const char* kDefaultAlbums = ":/svresources/setting/defaultAlbum.json";

    // Loads "<appFolder>/settings/album.json", else the built-in albums; an album whose picture
    // file is not there takes a picture file of its name; the stray pictures go (see
    // removeStrayPictures), as at every change of the albums; then a built-in album that still
    // has its name (in any language) is named in the interface language (a QLocale::Language
    // number) where its picture can follow.
    explicit AlbumModel(QString appFolder, int language = QLocale::English, QObject* parent = nullptr);
    // Saves unless closed (see save).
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
    // The first selected album takes the name, its picture file following once the stray
    // pictures are gone, unless an album has that name already or the picture cannot follow
    // (another file has its new name): the album then keeps its name.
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
    // the name it has now; an album's ext changes only once its file is written whole, and a
    // file that is not written keeps the picture it had. The file of the old ext goes at the
    // next save, once the album file names the new one: a stop at any moment leaves the album
    // file naming a picture that is there.
    PictureSave changePicture(const QList<quint64>& albums, const QString& ext, const QByteArray& picture);

    void write(QJsonObject& json) const;
    // Appends the albums the object holds; false when it was not taken whole: another shape, a
    // member of the wrong kind or unknown, an album or song dropped for want of a name or number.
    // A name that is a number is taken as its digits.
    bool read(const QJsonObject& json);
    // A missing file gives the built-in albums. A file that cannot be opened, does not parse or
    // is not taken whole gives what was read and is damaged: it is kept as it is, copied to a
    // backup beside it (see keepDamagedCopy), until the albums change.
    void load();
    void nameBuiltInAlbums(int language);
    // Writes the albums, then deletes the pictures they no longer name since the last save.
    // While the file is damaged and the albums are as loaded, writes nothing. False, with the
    // system's reason in `problem`, when the file could not be written.
    bool save(QString* problem = nullptr);
    // Saves a last time; the destructor then writes nothing.
    bool close(QString* problem = nullptr);
    // The file was not taken whole when it was loaded; its backup, empty when none could be made.
    bool damaged() const { return damaged_; }
    QString backupPath() const { return backupPath_; }

private:
    void reset();
    // The file names of the albums' pictures.
    QSet<QString> namedPictures() const;
    // An album whose picture file is not there (no ext, an unknown one, a stop between a
    // picture and the album file) takes the first file of its name with a picture ext.
    void findPictures();
    // Removes every file of the picture folder named as the program names pictures ("<name>.<ext>"
    // with a picture ext, or such a name with the six letters of a write cut short) that is no
    // album's picture: one of a removed album, one replaced under another ext, one of a write
    // cut short. Nothing is removed while an album file not taken whole is loaded or its backup
    // lies beside it: the pictures it names wait for it to be mended.
    void removeStrayPictures() const;
    // Removes the picture file when it lies in the picture folder.
    void removePicture(const QString& path) const;

    QString appFolder_;
    QList<AlbumItem> albums_;
    quint64 lastKey_ = 0;
    bool closed_ = false;
    bool damaged_ = false;
    bool changed_ = false;  // since the load
    QString backupPath_;
    QStringList replaced_;  // pictures replaced since the last save
};

#endif
