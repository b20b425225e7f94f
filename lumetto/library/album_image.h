// Album pictures: a portrait cut of 1 : 1.32 from the middle of any picture, made from the
// user's file off the window's thread.
#ifndef LUMETTO_LIBRARY_ALBUM_IMAGE_H
#define LUMETTO_LIBRARY_ALBUM_IMAGE_H

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

#include "library/picture_decode.h"

// The local path of a picture the file dialog gives as a file URL; a plain path stays as it is.
QString localPicturePath(const QString& picture);

// The centred part of the picture whose height is 1.32 times its width, as wide or as tall
// as the picture allows.
QImage extractImageWithGoldRatio(const QImage& picture);

// An album picture made from a file: its encoded bytes, or why none was made.
struct AlbumPicture {
    QByteArray encoded;
    QString problem;       // the reason alone, without the file
    bool stopped = false;  // the making was stopped from outside: nothing to tell the user
};

// Reads the source within the limits of a photo (see photoLimits), taking only PNG and JPEG by
// their content, decoded no larger than the album picture needs under `stop` (a decode that
// would hold more than the pages' whole picture budget is refused) and
// turned upright by its own orientation tag, cuts it as above, scales it to `width` and encodes
// it in `format`. A picture that is refused or cannot be read, or a width below 1, makes none.
AlbumPicture makeAlbumPicture(const QString& source, int width, const QString& format, DecodeStop stop);

// How long an album picture's decode may run by the clock: its processor time is bounded (see
// decodeTimeMs, 8 s at most) and its memory by the pictures' budget; this only keeps a machine
// that starves the one album thread from holding it for ever. 75 times the most processor time
// any decode may take: a legal picture on a machine with 75 busy threads a core still comes in.
constexpr qint64 kAlbumClockCeilingMs = 10 * 60 * 1000;

// The stop of an album picture's decode: the processor time of any picture and the clock ceiling.
DecodeStop albumDecodeStop();

// A line of the album pictures' debug trace, through the debug sink.
void albumPictureTrace(const QString& text);

// Makes album pictures one at a time, in the order asked, on a thread of its own, so that the
// window answers while a picture is read. The result comes back through the event loop of the
// thread that made the maker. `finish` (at quit) stops the picture being made, which comes back
// stopped, drops those not begun, and hands over what was made before it returns; `stop` and the
// destructor stop them too and wait for the thread, and nothing comes back after them. A stopped
// decode ends at its decoder's next check, so neither waits on a slow picture. Neither takes a
// picture after it.
class AlbumPictureMaker {
public:
    using Done = std::function<void(const AlbumPicture& picture)>;
    // Stops its picture (see cancel).
    using Ticket = std::shared_ptr<std::atomic<bool>>;

    // Its decodes are held to albumDecodeStop, their running time told by `clockMs` (the steady
    // clock when empty).
    explicit AlbumPictureMaker(std::function<qint64()> clockMs = {});
    ~AlbumPictureMaker();
    AlbumPictureMaker(const AlbumPictureMaker&) = delete;
    AlbumPictureMaker& operator=(const AlbumPictureMaker&) = delete;

    // The picture's ticket; null, and nothing comes back, once finished or stopped.
    Ticket make(const QString& source, int width, const QString& format, Done done);
    // The picture is made of nothing, or its making ends, and it comes back stopped.
    static void cancel(const Ticket& ticket);
    void finish();
    void stop();

private:
    // Results are handed over through it; gone with the maker, it takes the undelivered ones along.
    QObject receiver_;
    std::atomic<bool> stopping_{false};  // the picture under way ends
    std::atomic<bool> closing_{false};   // nothing more is handed over
    bool finished_ = false;
    const std::function<qint64()> clockMs_;
    QThreadPool thread_;
};

#endif
