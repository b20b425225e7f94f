// Album pictures: a portrait cut of 1 : 1.32 from the middle of any picture.
#ifndef LUMETTO_LIBRARY_ALBUM_IMAGE_H
#define LUMETTO_LIBRARY_ALBUM_IMAGE_H

#include <QImage>
#include <QString>

// The local path of a picture the file dialog gives as a file URL; a plain path stays as it is.
QString localPicturePath(const QString& picture);

// The centred part of the picture whose height is 1.32 times its width, as wide or as tall
// as the picture allows.
QImage extractImageWithGoldRatio(const QImage& picture);

// Reads the source within the limits of every page picture (see picture_header.h), decoded no
// larger than the album picture needs and turned upright by its own orientation tag, cuts it
// as above, scales it to `width` and writes it to the destination in `format`; the destination
// is replaced only once the picture is written whole. A picture that is refused or cannot be
// read, or a width below 1, writes no file. True when the file was written, else the reason in
// `problem`.
bool saveAlbumImage(const QString& source, const QString& destination, int width, const QString& format,
                    QString* problem = nullptr);

#endif
