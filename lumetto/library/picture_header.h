// What a picture's own header says before anything is decoded: its format, told by its first
// bytes alone, and its size as the format's decoder reads it from its header (see
// png_decoder.h, jpeg_decoder.h), and whether the pictures of the pages may take it.
#ifndef LUMETTO_LIBRARY_PICTURE_HEADER_H
#define LUMETTO_LIBRARY_PICTURE_HEADER_H

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>

struct PictureLimits {
    qint64 maxBytes = 8 << 20;       // on the wire or on disk
    QSize maxSize{4096, 4096};       // no more pixels than this: 64 MB decoded
    int maxSide = 16384;             // no side longer than this, whatever the other
    // When above 0, a photo of up to this many pixels is taken, and decoded reduced by 2, 4 or 8
    // each way to no more pixels than maxSize; an interlaced PNG only when it fits maxSize whole.
    qint64 maxPhotoPixels = 0;
};

// A photo from a phone or camera, chosen on the user's own disk: 50 megapixels and 30 MB.
PictureLimits photoLimits();

// Why a picture of `bytes` bytes, more than the limits take, is refused.
QString tooManyBytes(qint64 bytes, const PictureLimits& limits);

struct PictureHeader {
    enum class Verdict {
        Incomplete,  // the bytes so far do not yet tell the size
        Accepted,
        Refused,
    };
    Verdict verdict = Verdict::Incomplete;
    QByteArray format;       // "png" or "jpeg"; a refused one's as far as known ("svg", "gzip", "binary"), or none
    QSize size;              // as the format's decoder reads it, turned upright
    int orientation = 1;     // how it is stored (Exif, 1 to 8): a JPEG's first Exif block tells
    qint64 decodedBytes = 0; // at that size reduced, in 32 bits
    qint64 workBytes = 0;    // what its decoder holds besides the pictures (rows, a JPEG's coefficients)
    int passes = 1;          // times its decoder goes over the pixels: 2 for a progressive JPEG or an interlaced PNG
    int reduction = 1;       // its decoder reduces it at least this many times each way (1, 2, 4 or 8)
    QString problem;         // why it is refused

    // `upright` (a size as the picture is viewed) as the picture is stored.
    QSize stored(QSize upright) const;
    QSize storedSize() const { return stored(size); }
};

// The format of `bytes` by its first bytes: "png", "jpeg", or none.
QByteArray signatureFormat(const QByteArray& bytes);

// Reads the header of `bytes` with the decoder of its format, known by its signature: nothing
// is decoded or inflated, and no pixel is allocated. `whole` says that no more bytes come: a
// size still unknown then refuses the picture. Every format but PNG and JPEG is refused (named
// "binary" when its first bytes are no text), as are drawings (XML whose root is <svg>, plain,
// compressed or in UTF-16) and pictures past the limits.
PictureHeader readPictureHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits);

// The same read as the bytes arrive: what the calls before have read is not read again (a JPEG's
// segments, a text's prolog), and once accepted or refused the header stays as it is.
class PictureHeaderReader {
public:
    explicit PictureHeaderReader(PictureLimits limits);
    ~PictureHeaderReader();
    PictureHeaderReader(const PictureHeaderReader&) = delete;
    PictureHeaderReader& operator=(const PictureHeaderReader&) = delete;

    // `bytes`: all that has come, those of the calls before at its start.
    PictureHeader read(const QByteArray& bytes, bool whole);

private:
    struct State;
    const PictureLimits limits_;
    std::unique_ptr<State> state_;
};

// Whether a picture of `size` has more pixels than the limit or a side past its longest.
bool decodesTooLarge(QSize size, const PictureLimits& limits);

// `size` reduced `reduction` times each way, its sides rounded up, as libjpeg scales it.
QSize reducedSize(QSize size, int reduction);

// The reduction (1, 2, 4 or 8) a picture of `size` is decoded at for `shown`: the most whose
// picture still covers it, and no less than `least`.
int decodeReduction(QSize size, QSize shown, int least);

// The size a picture of `size` is decoded to for an item that asks for `requested` (its
// sourceSize): scaled down to cover it, or to fit inside it where covering would take more
// than four times its pixels; never scaled up. An invalid or empty request keeps the size.
QSize shownPictureSize(QSize size, QSize requested);

#endif
