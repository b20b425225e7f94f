// One of the user's albums: a name, the extension of its picture file and its songs.
#ifndef LUMETTO_LIBRARY_ALBUM_ITEM_H
#define LUMETTO_LIBRARY_ALBUM_ITEM_H

#include <QList>
#include <QString>

#include <utility>

#include "library/song_item.h"

class AlbumItem {
public:
    explicit AlbumItem(QString name = QString()) : name_(std::move(name)) {}

    QString getName() const { return name_; }
    // Tells this album apart for the run whatever its name becomes; given by its model, never stored.
    quint64 key() const { return key_; }
    void setKey(quint64 key) { key_ = key; }
    QString getExt() const { return ext_; }
    void setExt(const QString& ext) { ext_ = ext; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    const QList<SongItem>& songs() const { return songs_; }
    QList<SongItem>& songs() { return songs_; }

    // Moves the picture "<old name>.<ext>" of the folder to "<new name>.<ext>" when it is
    // there and both names are safe file names, then takes the new name.
    void setName(const QString& name, const QString& pictureFolder);

    // "<folder>/<name>.<ext>"; empty when the name cannot be a file name of that folder.
    QString picturePath(const QString& pictureFolder) const;
    // Whether a name can stand as a file name: not empty and without a folder separator.
    static bool isFileSafeName(const QString& name);
    // An ext from outside: png, ico, jpg or jpeg in any case; anything else reads as empty.
    static QString checkedExt(const QString& ext);

    // Equal names are the same album.
    bool operator==(const AlbumItem& other) const { return name_ == other.name_; }

private:
    QList<SongItem> songs_;
    QString name_;
    QString ext_;
    bool selected_ = false;
    quint64 key_ = 0;
};

// Whether `path` names an entry directly inside `folder`, after resolving links and "..".
bool liesInFolder(const QString& path, const QString& folder);

#endif
