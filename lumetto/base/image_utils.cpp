#include "base/image_utils.h"

#include <algorithm>
#include <cstring>

void copyImageBits(QImage* dst, QImage* src, int width, int height) {
    if (dst == nullptr || src == nullptr || dst->isNull() || src->isNull()) return;
    if (width < 0) width = src->width();
    if (height < 0) height = src->height();
    if (width == 0 || height == 0) return;
    const int lines = std::min({height, dst->height(), src->height()});
    const int bytes = std::min(dst->bytesPerLine(), src->bytesPerLine());
    for (int y = 0; y < lines; ++y) std::memcpy(dst->scanLine(y), src->constScanLine(y), static_cast<size_t>(bytes));
}

QColor colorFromColorRef(int value) {
    if (value >= 0 && value <= 0xFFFFFF) return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    return QColor::fromRgba(static_cast<QRgb>(value));
}

QColor colorFromArgb(unsigned value) {
    if (value > 0xFFFFFF) return QColor::fromRgba(value);
    return QColor::fromRgb(value);
}
