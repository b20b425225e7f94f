#include "tests/fuzz/picture_decode_entry.h"

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "library/picture_arrival.h"
#include "library/picture_decode.h"
#include "library/picture_header.h"

namespace {

// Smaller than the program's, so that an input decodes in a fraction of a second.
PictureLimits FuzzLimits() {
    PictureLimits limits;
    limits.maxSize = QSize(1024, 1024);
    limits.maxSide = 4096;
    return limits;
}

// A photo's limits at the same scale: four times the pixels, decoded reduced.
PictureLimits FuzzPhotoLimits() {
    PictureLimits limits = FuzzLimits();
    limits.maxPhotoPixels = 4 * 1024 * 1024;
    return limits;
}

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "picture_decode: %s\n", what);
    std::abort();
}

void Decode(const QByteArray& bytes, const PictureHeader& header, QSize requested) {
    const QSize shown = shownPictureSize(header.size, requested);
    DecodeStop stop;
    stop.ms = 2000;
    QString problem;
    const QImage image = decodePicture(bytes, header, shown, stop, &problem);
    if (image.isNull() == problem.isEmpty()) Broken("a picture and a problem, or neither");
    if (!image.isNull() && image.size() != shown) Broken("the picture is not of the size asked");
    if (!image.isNull() && image.sizeInBytes() > decodingBytes(header, shown)) Broken("the picture is past its count");
}

}  // namespace

int FuzzPictureDecode(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const PictureLimits limits = FuzzLimits();
    const PictureHeader whole = readPictureHeader(bytes, true, limits);
    if ((whole.verdict == PictureHeader::Verdict::Refused) == whole.problem.isEmpty()) Broken("a refusal without a reason");
    if (whole.verdict == PictureHeader::Verdict::Incomplete) Broken("a whole picture's header left incomplete");
    const PictureHeader photo = readPictureHeader(bytes, true, FuzzPhotoLimits());
    if (photo.verdict == PictureHeader::Verdict::Accepted) Decode(bytes, photo, QSize(150, 198));

    // Chunks of 1 to 97 bytes, their sizes taken from the bytes themselves.
    PictureArrival arrival(limits);
    for (int at = 0; at < bytes.size();) {
        const int chunk = 1 + uchar(bytes[at]) % 97;
        if (arrival.add(bytes.mid(at, chunk)) == PictureHeader::Verdict::Refused) break;
        at += chunk;
    }
    const PictureHeader::Verdict verdict = arrival.finish();
    // A size past the limits may refuse it before a fault further on would: both refuse.
    if (verdict != whole.verdict) Broken("the header read in chunks differs from the whole");
    if (verdict == PictureHeader::Verdict::Accepted &&
        (arrival.header().size != whole.size || arrival.header().orientation != whole.orientation ||
         arrival.header().workBytes != whole.workBytes))
        Broken("the header read in chunks tells another size");
    if (whole.verdict != PictureHeader::Verdict::Accepted) return 0;

    Decode(bytes, whole, QSize(150, 198));
    Decode(bytes, whole, QSize());
    return 0;
}
