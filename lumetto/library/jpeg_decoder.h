// JPEG pictures through libjpeg, within its own limits: its header read gives the size, the
// orientation of its Exif block and the layout of the scans, from which the memory its decoder
// takes is known before any is allocated (a picture of several scans keeps every coefficient),
// and its memory manager is held to that. Its progress monitor stops a picture of more scans than any encoder writes, and a
// decode that is stopped or past its time. Its warnings are not shown, and its errors end the
// decode with their message.
#ifndef LUMETTO_LIBRARY_JPEG_DECODER_H
#define LUMETTO_LIBRARY_JPEG_DECODER_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

#include "library/picture_header.h"

class DecodeWatch;

// libjpeg's own progression writes 10 scans (6 for grey), mozjpeg's searched ones about 20,
// a hand-made script one per band and bit of each colour: fewer than 100 in every case met.
constexpr int kMaxJpegScans = 100;

// The header as libjpeg reads it, up to the first scan, with the orientation of its first Exif
// block (APP1), as the bytes arrive: each call goes on where the last one stopped (libjpeg
// suspends where the bytes end), so every byte of the header is read once however it is cut.
// Incomplete while it has not all come (the size is told as soon as the frame header has come).
class JpegHeaderReader {
public:
    JpegHeaderReader();
    ~JpegHeaderReader();
    JpegHeaderReader(const JpegHeaderReader&) = delete;
    JpegHeaderReader& operator=(const JpegHeaderReader&) = delete;

    // `bytes`: all that has come, those of the calls before at its start. Once accepted or
    // refused, the header stays as it is.
    PictureHeader read(const QByteArray& bytes, bool whole);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// libjpeg scales by 1/2, 1/4 or 1/8 as it decodes: the picture at the smallest of those that
// still covers `shown`, and no larger than the header's reduction, and its copy at `shown`
// (scaled, or turned a quarter).
qint64 jpegDecodingBytes(const PictureHeader& header, QSize shown);

// Decodes the picture in 32 bits at the smallest scale that covers `shown` turned back as it is
// stored (no larger than the header's reduction), scales it to that and turns it upright by its
// Exif orientation (`shown` is the upright size). A null image and the reason when it cannot.
QImage decodeJpeg(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeWatch* watch,
                  QString* problem);

#endif
