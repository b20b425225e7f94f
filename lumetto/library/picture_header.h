// What a picture's own header says before anything is decoded: its format, told by its first
// bytes alone, and its size as the format's decoder reads it from its header (see
// png_decoder.h, jpeg_decoder.h), and whether the pictures of the pages may take it.
#ifndef LUMETTO_LIBRARY_PICTURE_HEADER_H
#define LUMETTO_LIBRARY_PICTURE_HEADER_H

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

struct PictureLimits {
    qint64 maxBytes = 8 << 20;       // on the wire or on disk
    QSize maxSize{4096, 4096};       // no more pixels than this: 64 MB decoded
    int maxSide = 16384;             // no side longer than this, whatever the other
};

struct PictureHeader {
    enum class Verdict {
        Incomplete,  // the bytes so far do not yet tell the size
        Accepted,
        Refused,
    };
    Verdict verdict = Verdict::Incomplete;
    QByteArray format;       // "png" or "jpeg"; a refused one's as far as known ("svg", "gzip", "binary"), or none
    QSize size;              // as the format's decoder reads it
    qint64 decodedBytes = 0; // at that size, in 32 bits
    qint64 workBytes = 0;    // what its decoder holds besides the pictures (rows, a JPEG's coefficients)
    bool progressive = false;// a JPEG whose scans are all read before its first row comes
    QString problem;         // why it is refused
};

// The format of `bytes` by its first bytes: "png", "jpeg", or none.
QByteArray signatureFormat(const QByteArray& bytes);

// Reads the header of `bytes` with the decoder of its format, known by its signature: nothing
// is decoded or inflated, and no pixel is allocated. `whole` says that no more bytes come: a
// size still unknown then refuses the picture. Every format but PNG and JPEG is refused (named
// "binary" when its first bytes are no text), as are drawings (XML whose root is <svg>, plain,
// compressed or in UTF-16) and pictures past the limits.
PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits);

// Whether a picture of `size` has more pixels than the limit or a side past its longest.
bool decodesTooLarge(QSize size, const PictureLimits& limits);

// The size a picture of `size` is decoded to for an item that asks for `requested` (its
// sourceSize): scaled down to cover it, or to fit inside it where covering would take more
// than four times its pixels; never scaled up. An invalid or empty request keeps the size.
QSize shownPictureSize(QSize size, QSize requested);

#endif
