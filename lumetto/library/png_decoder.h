// PNG pictures through libpng, within its own limits: no side past the longest a picture may
// have (its user limits, checked as it reads the header), no chunk but the picture data longer
// than 1 MB, and every chunk but those that make the pixels (IHDR, PLTE, tRNS, IDAT, IEND) left
// unread: no text, profile or other data of its own is ever inflated or kept. A fault that
// libpng would pass over in a chunk it reads refuses the picture, and nothing after the picture
// data is read.
#ifndef LUMETTO_LIBRARY_PNG_DECODER_H
#define LUMETTO_LIBRARY_PNG_DECODER_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "library/picture_header.h"

class DecodeWatch;

// The size in the PNG's header (IHDR) as libpng reads it, and the work of its decoder; no more
// than the signature and IHDR are read. Incomplete while they have not all come.
PictureHeader readPngHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits);

// The picture decoded whole (reduced, when its header asks for a reduction), then scaled to `shown`.
qint64 pngDecodingBytes(const PictureHeader& header, QSize shown);

// Decodes the picture in 32 bits and scales it to `shown`, checking `watch` at every read and
// row; a null image and the reason when it cannot. A picture whose header asks for a reduction
// (never an interlaced one) is reduced by it, or more as far as it still covers `shown`, by
// averaging its pixels as its rows come in, so the whole picture is never held.
QImage decodePng(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeWatch* watch,
                 QString* problem);

#endif
