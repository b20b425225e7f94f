#include "library/picture_decode.h"

#include <algorithm>
#include <utility>

#include "library/jpeg_decoder.h"
#include "library/png_decoder.h"

bool DecodeStop::fromOutside() const {
    return std::any_of(flags.begin(), flags.end(),
                       [](const std::atomic<bool>* flag) { return flag != nullptr && flag->load(); });
}

int decodeTimeMs(qint64 bytes, QSize size, int most) {
    constexpr qint64 kBaseMs = 250;
    constexpr qint64 kBytesPerMs = 1024;
    constexpr qint64 kMsPerMillionPixels = 25;
    const qint64 pixels = qint64(std::max(size.width(), 0)) * std::max(size.height(), 0);
    const qint64 ms = kBaseMs + std::max<qint64>(bytes, 0) / kBytesPerMs + pixels * kMsPerMillionPixels / 1000000;
    return int(std::min<qint64>(ms, most));
}

DecodeWatch::DecodeWatch(DecodeStop stop) : stop_(std::move(stop)) { timer_.start(); }

bool DecodeWatch::stopped() {
    if (stop_.fromOutside()) fromOutside_ = true;
    const qint64 elapsed = timer_.elapsed();
    if (elapsed > stop_.ms) byTime_ = true;
    if (!slowTold_ && elapsed >= DecodeStop::kSlowMs) {
        slowTold_ = true;
        if (stop_.slow) stop_.slow();
    }
    return fromOutside_ || byTime_;
}

QString DecodeWatch::reason() const {
    if (fromOutside_) return QStringLiteral("its decoding was stopped");
    return QStringLiteral("its decoding took longer than %1 ms").arg(stop_.ms);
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
    stop.ms = decodeTimeMs(bytes.size(), header.size, stop.ms);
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
