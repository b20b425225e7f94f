/*
 * Converts packed integers to colours, copies raw scan lines between images and turns stored
 * pictures upright. The functions share no state and can be called in any order.
 */
#include "base/image_utils.h"

#include <QTransform>

#include <algorithm>
#include <cstring>

void copyImageBits(QImage* dst, QImage* src, int width, int height) {
    if (dst == nullptr || src == nullptr || dst->isNull() || src->isNull()) return;
    if (width < 0) width = src->width();
    if (height < 0) height = src->height();
    if (width == 0 || height == 0) return;
    const int lines = std::min({height, dst->height(), src->height()});
    // The shorter of the two strides bounds each row, so memcpy stays inside both buffers.
    const int bytes = std::min(dst->bytesPerLine(), src->bytesPerLine());
    for (int y = 0; y < lines; ++y) std::memcpy(dst->scanLine(y), src->constScanLine(y), static_cast<size_t>(bytes));
}

QColor colorFromColorRef(int value) {
    // Red is the low byte: 0x0000FF gives red, 0xFF0000 blue. A negative value such as -1 falls
    // through and is read with its alpha byte, as opaque white.
    if (value >= 0 && value <= 0xFFFFFF) return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    return QColor::fromRgba(static_cast<QRgb>(value));
}

QColor colorFromArgb(unsigned value) {
    if (value > 0xFFFFFF) return QColor::fromRgba(value);
    return QColor::fromRgb(value);
}

bool orientationTurnsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

QImage uprightImage(QImage image, int orientation) {
    // Mirrored across, mirrored down, turned a quarter clockwise: for each orientation.
    static const bool kTurns[9][3] = {{false, false, false}, {false, false, false}, {true, false, false},
                                      {true, true, false},   {false, true, false},  {false, true, true},
                                      {false, false, true},  {true, false, true},   {true, true, true}};
    const bool* turns = kTurns[orientation >= 1 && orientation <= 8 ? orientation : 1];
    // Mirroring has to come before the turn. For orientation 5 the pixel at (x, y) ends at (y, x);
    // turning first would give the result of 7.
    if (turns[0] || turns[1]) image = std::move(image).mirrored(turns[0], turns[1]);
    if (turns[2]) image = image.transformed(QTransform().rotate(90));
    return image;
}
