// The bytes of one picture as they arrive: its header is read on with every chunk until it
// tells the size, so a picture that decodes too large, or comes in a refused format, is known
// as soon as its header has come, however late in the bytes that is. Each byte of the header is
// read once (see PictureHeaderReader): libpng's read of a PNG's first chunk, libjpeg's of a
// JPEG's segments up to its first scan, an XML's prolog. A refused picture keeps no bytes.
#ifndef LUMETTO_LIBRARY_PICTURE_ARRIVAL_H
#define LUMETTO_LIBRARY_PICTURE_ARRIVAL_H

#include <QByteArray>

#include "library/picture_header.h"

class PictureArrival {
public:
    explicit PictureArrival(PictureLimits limits) : limits_(limits), reader_(limits) {}

    // Adds a chunk; the verdict so far (Incomplete until the header tells the size).
    PictureHeader::Verdict add(const QByteArray& chunk);
    // No more bytes come: the verdict on the whole picture.
    PictureHeader::Verdict finish();

    const PictureHeader& header() const { return header_; }
    const QByteArray& bytes() const { return bytes_; }

private:
    const PictureLimits limits_;
    PictureHeaderReader reader_;
    QByteArray bytes_;
    PictureHeader header_;
};

#endif
