// The header of a picture that comes in small chunks is read once as they arrive: an 8 MB JPEG
// whose frame header (its size) comes after a million tiny comment segments, trickled in
// network-sized and in tiny chunks; against one read of the same bytes whole.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "library/picture_arrival.h"
#include "library/picture_header.h"

namespace {

// A grey 8 x 8 JPEG whose frame header comes after `segments` empty comment segments of 4 bytes.
QByteArray tinySegmentsJpeg(int segments) {
    QImage image(8, 8, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return jpeg.left(2) + QByteArray("\xff\xfe\x00\x02", 4).repeated(segments) + jpeg.mid(2);
}

const QByteArray& latePicture() {
    static const QByteArray bytes = tinySegmentsJpeg((8 << 20) / 4 - 100);
    return bytes;
}

void BM_HeaderTrickledIn(benchmark::State& state) {
    const QByteArray& bytes = latePicture();
    const int chunk = int(state.range(0));
    for (auto _ : state) {
        PictureArrival arrival{PictureLimits()};
        PictureHeader::Verdict verdict = PictureHeader::Verdict::Incomplete;
        for (int at = 0; at < bytes.size() && verdict == PictureHeader::Verdict::Incomplete; at += chunk)
            verdict = arrival.add(bytes.mid(at, chunk));
        if (verdict != PictureHeader::Verdict::Accepted) state.SkipWithError("the picture was not taken");
        benchmark::DoNotOptimize(arrival.header().size);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// A network's chunks (16 KB, 1460 bytes) and a trickle of 64 bytes.
BENCHMARK(BM_HeaderTrickledIn)->Arg(16384)->Arg(1460)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_HeaderWhole(benchmark::State& state) {
    const QByteArray& bytes = latePicture();
    for (auto _ : state) {
        const PictureHeader header = readPictureHeader(bytes, true, PictureLimits());
        if (header.verdict != PictureHeader::Verdict::Accepted) state.SkipWithError("the picture was not taken");
        benchmark::DoNotOptimize(header.size);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_HeaderWhole)->Unit(benchmark::kMillisecond);

}  // namespace
