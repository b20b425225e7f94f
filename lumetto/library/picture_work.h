// What decoding a picture takes, read from its bytes before any decoder sees them: data that
// asks far more work than its pixels is refused (a JPEG of more scans than any encoder writes,
// a PNG whose picture data inflates past what its size needs), and the memory its decoder
// takes at most is told from what the header says (the bit depth of a PNG, the coefficients a
// JPEG of several scans keeps).
#ifndef LUMETTO_LIBRARY_PICTURE_WORK_H
#define LUMETTO_LIBRARY_PICTURE_WORK_H

#include <QByteArray>
#include <QSize>
#include <QString>

struct PictureWork {
    QString problem;           // why it is refused
    qint64 decodingBytes = 0;  // the most its decoder holds at once at its whole size
};

// libjpeg's own progression writes 10 scans (6 for grey), mozjpeg's searched ones about 20,
// a hand-made script one per band and bit of each colour: fewer than 100 in every case met.
constexpr int kMaxJpegScans = 100;

// Walks the JPEG's segments: its scans are counted (past the limit it is refused), and one of
// several scans keeps every coefficient of the picture while it is decoded.
PictureWork jpegWork(const QByteArray& bytes, QSize size);

// Inflates the PNG's picture data (IDAT) as far as its header's size needs and a little more:
// data past it is refused. Its other chunks are not read (its decoder never sees them, see
// picture_decode.h).
// A PNG of 16 bits a sample decodes to 8 bytes a pixel, before its copy in 32 bits.
PictureWork pngWork(const QByteArray& bytes, QSize size);

// Any other format: its decoder's 32-bit picture and as much again while it is converted.
// (Every count is of the whole size: a decoder that cannot scale decodes it whole first.)
PictureWork plainWork(QSize size);

#endif
