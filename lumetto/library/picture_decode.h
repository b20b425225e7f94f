// Decodes a picture whose header was taken (see picture_header.h) at the size it is shown. The
// decoder reads its bytes from a device that stops giving them once the decode is stopped or
// has run past its time, so no picture holds its thread for longer than that.
#ifndef LUMETTO_LIBRARY_PICTURE_DECODE_H
#define LUMETTO_LIBRARY_PICTURE_DECODE_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <atomic>

#include "library/picture_header.h"

struct DecodeStop {
    static constexpr int kDefaultMs = 8000;
    // Flags set from elsewhere (the picture is no longer wanted, the program quits): when any
    // is set the decode ends at once.
    std::array<const std::atomic<bool>*, 2> flags{};
    int ms = kDefaultMs;  // the longest a decode may take
};

// The picture of `bytes` at `shown`, in 32 bits (premultiplied where it has alpha), turned
// upright by its orientation tag when `upright` (a picture of 16 bits a sample is then left at
// its whole size); a null image with the reason in `problem` when it cannot be read or was
// stopped.
QImage decodePicture(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeStop stop,
                     QString* problem, bool upright = false);

#endif
