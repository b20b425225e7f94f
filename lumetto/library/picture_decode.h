// Decodes a picture whose header was taken (see picture_header.h) at the size it is shown, by
// the decoder of its format alone: libpng for PNG, libjpeg for JPEG, each within its own
// limits (see png_decoder.h, jpeg_decoder.h). A decode ends as soon as it is stopped from
// elsewhere or has used up its time, through its decoder's own checks (libpng's reading and
// row callback, libjpeg's progress monitor), so no picture holds its thread for longer. Its time
// is the processor time of its own thread, scaled to the work its size asks for (see
// decodeTimeMs): a busy machine slows a decode without using up its time, and a legal picture
// that asks far more of its decoder than its size tells ends soon. Its bytes buy it nothing.
#ifndef LUMETTO_LIBRARY_PICTURE_DECODE_H
#define LUMETTO_LIBRARY_PICTURE_DECODE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <atomic>
#include <functional>

#include "library/picture_header.h"

struct DecodeStop {
    static constexpr int kDefaultMs = 8000;
    // A decode that has run this long (by the clock) is slow.
    static constexpr int kSlowMs = 250;
    // Flags set from elsewhere (the picture is no longer wanted, the program quits): when any
    // is set the decode ends at once.
    std::array<const std::atomic<bool>*, 2> flags{};
    int ms = kDefaultMs;  // the most processor time any decode may take
    // Called once, on the decoding thread, when the decode has been running for kSlowMs.
    std::function<void()> slow;
    // When above 0, the decode also ends once it has run this long by the clock, however little
    // processor time it used, so that a machine that starves its thread cannot hold it for ever.
    // A guard, not a bound: it lies far past any legal decode on a loaded machine.
    qint64 clockCeilingMs = 0;
    // The clock in ms the decode's running time is told by; the steady clock when empty.
    std::function<qint64()> clockMs;

    // Whether a flag is set.
    bool fromOutside() const;
};

// The processor time the decode of a picture of `size` pixels that its decoder goes over
// `passes` times may take, at most `most`: a quarter second and 100 ms a million pixels a pass,
// several times what such a picture takes on a busy machine. A picture whose decoder works far
// longer than its size tells (a PNG whose data inflates far past its rows) ends soon.
int decodeTimeMs(QSize size, int passes, int most = DecodeStop::kDefaultMs);

// The processor time the calling thread has used, in milliseconds.
qint64 threadCpuMs();

// One decode's stop, asked by its decoder as it goes, on the decoding thread.
class DecodeWatch {
public:
    // Starts the decode's times.
    explicit DecodeWatch(DecodeStop stop);
    // Whether the decode is to end now; once true, it stays so. Tells the stop once that the
    // decode is slow.
    bool stopped();
    // Why it was stopped.
    QString reason() const;

private:
    // How long the decode has run by the clock.
    qint64 runningMs() const;

    const DecodeStop stop_;
    QElapsedTimer timer_;      // the steady clock, when the stop names none
    const qint64 startedMs_;   // the thread's processor time at the start
    const qint64 clockStartMs_;
    bool byTime_ = false;
    bool byClock_ = false;
    bool fromOutside_ = false;
    bool slowTold_ = false;
};

// The most that decoding the picture of `header` at `shown` holds at once: the pictures its
// decoder makes (the whole one where it cannot scale, its copy at `shown`) and its own work.
qint64 decodingBytes(const PictureHeader& header, QSize shown);

// The picture of `bytes` at `shown` (a size as it is viewed), in 32 bits (premultiplied where it
// has alpha), turned upright by the orientation its header read; a null image with the reason
// in `problem` when it cannot be read, was stopped or used up its time (the stop's time or
// decodeTimeMs, whichever is less), its format is not taken, its decoder's own header read does
// not give the size and orientation of `header`, or it would take more work than `header` tells.
// Holds no more than decodingBytes().
QImage decodePicture(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeStop stop,
                     QString* problem);

#endif
