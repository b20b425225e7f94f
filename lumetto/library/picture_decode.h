// Decodes a picture whose header was taken (see picture_header.h) at the size it is shown, by
// the reader of its format alone (never one another reader would choose for its content, such
// as the SVG reader's). The decoder reads its bytes from a device that stops giving them once
// the decode is stopped or has run past its time, so no picture holds its thread for longer
// than that. A PNG's decoder sees only the chunks that make its picture: no text and no colour
// profile, so nothing compressed but its picture data is inflated.
#ifndef LUMETTO_LIBRARY_PICTURE_DECODE_H
#define LUMETTO_LIBRARY_PICTURE_DECODE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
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

// The picture's bytes, given to its decoder only while the decode may go on: once stopped,
// every read fails. Not a QBuffer: decoders read a QBuffer's memory straight, past any check.
class WatchedPictureBytes : public QIODevice {
public:
    WatchedPictureBytes(QByteArray bytes, DecodeStop stop);
    bool stopped() const { return stoppedByTime_ || stoppedFromOutside_; }
    bool stoppedByTime() const { return stoppedByTime_; }

    qint64 size() const override { return bytes_.size(); }
    bool seek(qint64 to) override;

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray bytes_;
    const DecodeStop stop_;
    QElapsedTimer timer_;
    qint64 at_ = 0;
    bool stoppedByTime_ = false;
    bool stoppedFromOutside_ = false;
};

// The chunks of a PNG that its picture needs, in their order: the header (IHDR), palette
// (PLTE), transparency (tRNS), picture data (IDAT), end (IEND), and gamma, chromaticities and
// sRGB (gAMA, cHRM, sRGB), which hold no compressed data. Text (tEXt, zTXt, iTXt), colour
// profiles (iCCP) and every other chunk are left out, as is anything after IEND.
QByteArray pngPictureChunks(const QByteArray& png);

// The picture of `bytes` at `shown`, in 32 bits (premultiplied where it has alpha), turned
// upright by its orientation tag when `upright` (a picture of 16 bits a sample is then left at
// its whole size); a null image with the reason in `problem` when it cannot be read, was
// stopped, or its format is not taken.
QImage decodePicture(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeStop stop,
                     QString* problem, bool upright = false);

#endif
