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

    // Takes the new name, its picture "<old name>.<ext>" of the folder, when there, given the
    // second name "<new name>.<ext>" (a link, else a copy): the old file stays for its model to
    // delete once the album file names the new one. False, the name left as it was, when the
    // picture cannot follow: the new name cannot name a file, or a file of it is there already
    // that is not this picture.
    bool setName(const QString& name, const QString& pictureFolder);

    // "<folder>/<name>.<ext>"; empty when there is no ext or the two cannot name a file of that
    // folder.
    QString picturePath(const QString& pictureFolder) const;
    // Whether a name can stand as a file name: not empty and without a folder separator.
    static bool isFileSafeName(const QString& name);
    // Whether the ext is one the program gives pictures: png, ico, jpg or jpeg in any case.
    static bool isPictureExt(const QString& ext);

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
