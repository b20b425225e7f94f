// Colour and pixel helpers of the painters.
#ifndef LUMETTO_BASE_IMAGE_UTILS_H
#define LUMETTO_BASE_IMAGE_UTILS_H

#include <QColor>
#include <QImage>

// Copies `height` scan lines from src into dst; a width or height below 0 stands for the
// source's. Lines beyond either image are left out.
void copyImageBits(QImage* dst, QImage* src, int width, int height);

// 0..0xFFFFFF is 0x00BBGGRR, opaque; any other value 0xAARRGGBB.
QColor colorFromColorRef(int value);
// Above 0xFFFFFF 0xAARRGGBB; up to it opaque 0x00RRGGBB.
QColor colorFromArgb(unsigned value);

#endif
