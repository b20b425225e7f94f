// Colour and pixel helpers of the painters, and the turn of a picture stored on its side.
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

// Whether a picture stored in an Exif orientation (1 to 8) is turned a quarter to be viewed,
// its sides swapped: 5 to 8.
bool orientationTurnsSides(int orientation);
// The picture as it is viewed, stored in the Exif `orientation`: mirrored and turned as 2 to 8
// ask; any other value leaves it as it is.
QImage uprightImage(QImage image, int orientation);

#endif
