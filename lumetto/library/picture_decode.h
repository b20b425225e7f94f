// Decodes a picture whose header was taken (see picture_header.h) at the size it is shown, by
// the decoder of its format alone: libpng for PNG, libjpeg for JPEG, each within its own
// limits (see png_decoder.h, jpeg_decoder.h). A decode ends as soon as it is stopped from
// elsewhere or has run past its time, through its decoder's own checks (libpng's reading and
// row callback, libjpeg's progress monitor), so no picture holds its thread for longer.
#ifndef LUMETTO_LIBRARY_PICTURE_DECODE_H
#define LUMETTO_LIBRARY_PICTURE_DECODE_H

#include <QByteArray>
#include <QElapsedTimer>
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

    // Whether a flag is set.
    bool fromOutside() const;
};

// One decode's stop, asked by its decoder as it goes.
class DecodeWatch {
public:
    explicit DecodeWatch(DecodeStop stop);
    // Whether the decode is to end now; once true, it stays so.
    bool stopped();
    // Why it was stopped.
    QString reason() const;

private:
    const DecodeStop stop_;
    QElapsedTimer timer_;
    bool byTime_ = false;
    bool fromOutside_ = false;
};

// The most that decoding the picture of `header` at `shown` holds at once: the pictures its
// decoder makes (the whole one where it cannot scale, its copy at `shown`) and its own work.
qint64 decodingBytes(const PictureHeader& header, QSize shown);

// The picture of `bytes` at `shown` (a size as it is viewed), in 32 bits (premultiplied where it
// has alpha), turned upright by the orientation its header read; a null image with the reason
// in `problem` when it cannot be read, was stopped, its format is not taken, its decoder's own
// header read does not give the size and orientation of `header`, or it would take more work
// than `header` tells. Holds no more than decodingBytes().
QImage decodePicture(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeStop stop,
                     QString* problem);

#endif
