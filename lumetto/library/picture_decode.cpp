#include "library/picture_decode.h"

#include <algorithm>

#include "library/jpeg_decoder.h"
#include "library/png_decoder.h"

bool DecodeStop::fromOutside() const {
    return std::any_of(flags.begin(), flags.end(),
                       [](const std::atomic<bool>* flag) { return flag != nullptr && flag->load(); });
}

DecodeWatch::DecodeWatch(DecodeStop stop) : stop_(stop) { timer_.start(); }

bool DecodeWatch::stopped() {
    if (stop_.fromOutside()) fromOutside_ = true;
    if (timer_.elapsed() > stop_.ms) byTime_ = true;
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
    DecodeWatch watch(stop);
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
