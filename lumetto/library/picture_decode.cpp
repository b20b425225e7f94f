/*
 * Decodes an accepted picture with the decoder its header names, under a watch that the decoder
 * asks as it goes. decodePicture() first cuts the stop's time to the picture's size and passes,
 * then builds the DecodeWatch, which starts its times. stopped() tests the outside flags, the
 * thread's processor time and the clock ceiling, and latches each cause so that reason() can name
 * it afterwards.
 */
#include "library/picture_decode.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "library/jpeg_decoder.h"
#include "library/png_decoder.h"

bool DecodeStop::fromOutside() const {
    return std::any_of(flags.begin(), flags.end(),
                       [](const std::atomic<bool>* flag) { return flag != nullptr && flag->load(); });
}

int decodeTimeMs(QSize size, int passes, int most) {
    constexpr qint64 kBaseMs = 250;
    constexpr qint64 kMsPerMillionPixels = 100;
    const qint64 pixels = qint64(std::max(size.width(), 0)) * std::max(size.height(), 0);
    // A 4000 x 3000 picture of one pass gets 250 + 1200 = 1450 ms; ten passes would give 12250,
    // cut to 8000 by the default `most`.
    const qint64 ms = kBaseMs + pixels * std::max(passes, 1) * kMsPerMillionPixels / 1000000;
    return int(std::min<qint64>(ms, most));
}

qint64 threadCpuMs() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

DecodeWatch::DecodeWatch(DecodeStop stop)
    : stop_(std::move(stop)), startedMs_(threadCpuMs()), clockStartMs_(stop_.clockMs ? stop_.clockMs() : 0) {
    timer_.start();
}

qint64 DecodeWatch::runningMs() const {
    return stop_.clockMs ? stop_.clockMs() - clockStartMs_ : timer_.elapsed();
}

bool DecodeWatch::stopped() {
    if (stop_.fromOutside()) fromOutside_ = true;
    // The counter is the calling thread's own, so the watch must be built and asked on one thread.
    if (threadCpuMs() - startedMs_ > stop_.ms) byTime_ = true;
    const qint64 running = runningMs();
    if (stop_.clockCeilingMs > 0 && running > stop_.clockCeilingMs) byClock_ = true;
    if (!slowTold_ && running >= DecodeStop::kSlowMs) {
        slowTold_ = true;
        if (stop_.slow) stop_.slow();
    }
    return fromOutside_ || byTime_ || byClock_;
}

QString DecodeWatch::reason() const {
    // An outside stop is named before the time limits when several causes are set.
    if (fromOutside_) return QStringLiteral("its decoding was stopped");
    if (byTime_) return QStringLiteral("its decoding took longer than %1 ms").arg(stop_.ms);
    return QStringLiteral("its decoding ran for more than %1 s by the clock, far longer than a picture takes "
                          "on a busy machine; try again when the machine is less busy")
        .arg(stop_.clockCeilingMs / 1000);
}

qint64 decodingBytes(const PictureHeader& header, QSize shown) {
    if (header.format == "png") return pngDecodingBytes(header, shown);
    if (header.format == "jpeg") return jpegDecodingBytes(header, shown);
    return 0;
}

QImage decodePicture(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeStop stop,
                     QString* problem) {
    QString why;
    QImage image;
    // Set before `stop` is moved into the watch, which holds it const; the caller's ms is the
    // upper bound, so this only lowers it.
    stop.ms = decodeTimeMs(header.size, header.passes, stop.ms);
    DecodeWatch watch(std::move(stop));
    if (header.verdict != PictureHeader::Verdict::Accepted)
        why = QStringLiteral("its header was not taken");
    else if (header.format == "png" && signatureFormat(bytes) == "png")
        image = decodePng(bytes, header, shown, &watch, &why);
    else if (header.format == "jpeg" && signatureFormat(bytes) == "jpeg")
        image = decodeJpeg(bytes, header, shown, &watch, &why);
    else
        why = QStringLiteral("it is not a PNG or JPEG picture");
    if (problem != nullptr) *problem = why;
    return image;
}
