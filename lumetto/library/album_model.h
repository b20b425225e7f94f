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
    // file is not there takes a picture file of its name (see findPictures); the stray pictures
    // go (see removeStrayPictures). Then a second album of a name takes the name with the first
    // free " (2)", " (3)", ... after it, and a built-in album that still has its name (in any
    // language) is named in the interface language (a QLocale::Language number), each where its
    // picture can follow (its old file goes once the album file names the new one).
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
    // pictures are gone (the albums are saved first when they are not yet), unless an album has
    // that name already or the picture cannot follow (a file the album file names has its new
    // name): the album then keeps its name.
    void renameSelected(const QString& name);
    // Removes every selected album; its picture goes at the next save.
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
    // member of the wrong kind or unknown, an album dropped for want of a string name, a song
    // dropped for want of its number. A song as the program writes it, its seven texts, is
    // taken also when its number is empty.
    bool read(const QJsonObject& json);
    // A missing file gives the built-in albums. A file that cannot be opened, does not parse or
    // is not taken whole gives what was read and is damaged: it is kept as it is, copied to a
    // backup beside it (see keepDamagedCopy), until the albums change.
    void load();
    // Writes the albums when they changed since the load or the last save (the built-in albums
    // of a start without a file count as changed), then removes the stray pictures. False, with
    // the system's reason in `problem`, when the file could not be written.
    bool save(QString* problem = nullptr);
    // Saves a last time; the destructor then writes nothing.
    bool close(QString* problem = nullptr);
    // The file was not taken whole when it was loaded; its backup, empty when none could be made.
    // The pictures it may name that the albums do not go to "<backup>-pictures/" at the first
    // save.
    bool damaged() const { return damaged_; }
    QString backupPath() const { return backupPath_; }

private:
    void reset();
    // The file names of the albums' pictures.
    QSet<QString> namedPictures() const;
    // The names of the albums without a picture file of their own (no ext, or its file not
    // there): a file of such a name and a picture ext may be the album's, and is kept.
    QSet<QString> namesWithoutPicture() const;
    // An album whose picture file is not there (an ext the program does not give, the file of its
    // ext gone) takes the first file of its name with a picture ext. An album without an ext has
    // never been given a picture, and shows the default one.
    void findPictures();
    // Removes every file of the picture folder named as the program names pictures ("<name>.<ext>"
    // with a picture ext, or such a name with the six letters of a write cut short) that is no
    // album's picture: one of a removed or renamed album, one replaced under another ext, one of a
    // write cut short. Only while the album file holds the albums as they are: a picture the file
    // names is never taken for a stray. The strays of the first save over an album file not
    // taken whole are moved to the folder beside its backup instead.
    void removeStrayPictures();
    // Whether the album file holds the albums as they are.
    bool saved() const { return fileWhole_ && !unsaved_; }
    // A second album of a name takes a name of its own; whether any did (the start decides
    // whether that is a change to save).
    bool tellDuplicatesApart();
    // The built-in albums take their names in the language; whether any did (as above).
    bool nameBuiltInAlbums(int language);

    QString appFolder_;
    QList<AlbumItem> albums_;
    quint64 lastKey_ = 0;
    bool closed_ = false;
    bool damaged_ = false;
    // The album file may be written over and its strays removed: it was read whole, is missing,
    // or was written since.
    bool fileWhole_ = true;
    bool unsaved_ = false;  // the albums changed since the load or the last save
    QString backupPath_;
    // Where the strays go instead of being deleted, while the album file not taken whole is there.
    QString strayFolder_;
};

#endif
