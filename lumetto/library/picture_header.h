// What a picture's own header says before anything is decoded: its format, its size and the
// bytes it decodes to, and whether the pictures of the pages may take it.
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
    QByteArray format;       // "png", "jpeg", "gif" or "bmp"; a refused one's as far as known ("svg", "ico")
    QSize size;              // as the format's header tells it
    qint64 decodedBytes = 0; // at that size
    qint64 decodingBytes = 0;// the most its decoder holds at once at that size (see picture_work.h)
    QString problem;         // why it is refused
};

// Whether pictures in `format` are taken: raster formats whose header tells the size they
// decode to. A drawing (SVG) is not: what drawing it costs is known only once it is drawn.
bool isTakenPictureFormat(const QByteArray& format);

// Reads the header of `bytes`, known by its content whatever its name or type: a PNG's size
// from its IHDR alone (no other chunk is read), a JPEG's from its frame header, reached from
// segment to segment; nothing is decoded or inflated. `whole` says that no more bytes come: a
// size still unknown then refuses the picture, and the data is checked for the work its
// decoding takes (see picture_work.h). Drawings (XML whose root is <svg>, or what the SVG
// reader would take), formats whose size the header may not tell (icon containers such as ICO,
// which report their entry's size while the entry holds a picture of any size) and pictures
// past the limits are refused.
PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits);

// Whether a picture of `size` has more pixels than the limit or a side past its longest.
bool decodesTooLarge(QSize size, const PictureLimits& limits);

// The most decoding the picture of `header` at `shown` takes at once: the picture decoded
// whole first where its decoder cannot scale, and its copy at `shown`.
qint64 decodingBytes(const PictureHeader& header, QSize shown);

// The size a picture of `size` is decoded to for an item that asks for `requested` (its
// sourceSize): scaled down to cover it, or to fit inside it where covering would take more
// than four times its pixels; never scaled up. An invalid or empty request keeps the size.
QSize shownPictureSize(QSize size, QSize requested);

#endif
