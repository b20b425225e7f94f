// What a picture's own header says before anything is decoded: its format, its size and the
// bytes it decodes to, and whether the pictures of the pages may take it.
#ifndef LUMETTO_LIBRARY_PICTURE_HEADER_H
#define LUMETTO_LIBRARY_PICTURE_HEADER_H

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include "library/picture_svg.h"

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
    QByteArray format;       // "png", "jpeg", "gif", "bmp" or "svg"
    QSize size;              // as the format's reader tells it
    qint64 decodedBytes = 0; // at that size
    qint64 decodingBytes = 0;// the most its decoder holds at once at that size (see picture_work.h)
    QString problem;         // why it is refused
};

// Reads the header of `bytes` with the format's own reader (nothing is decoded; an SVG's text is
// read by scanSvg, not by its reader). `whole` says that no more bytes come: a size still
// unknown then refuses the picture, and the data is checked for the work its decoding takes
// (see picture_work.h, picture_svg.h). Formats whose size the header may not tell (icon
// containers such as ICO, which report their entry's size while the entry holds a picture of
// any size) are refused, as are pictures past the limits.
// `svg` carries how far an SVG was read from one call to the next as its bytes come.
PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits,
                                SvgProgress* svg = nullptr);

// Whether a picture of `size` has more pixels than the limit or a side past its longest.
bool decodesTooLarge(QSize size, const PictureLimits& limits);

// The most decoding the picture of `header` at `shown` takes at once: an SVG is drawn at that
// size, any other picture decoded whole first where its decoder cannot scale.
qint64 decodingBytes(const PictureHeader& header, QSize shown);

// The size a picture of `size` is decoded to for an item that asks for `requested` (its
// sourceSize): scaled down to cover it, or to fit inside it where covering would take more
// than four times its pixels; never scaled up. An invalid or empty request keeps the size.
QSize shownPictureSize(QSize size, QSize requested);

#endif
