// Pictures made to try a reader's limits, small on the wire whatever they ask of a decoder:
// the service serves them as faults, and the program's tests read them directly.
#ifndef TESTS_SUPPORT_WEBSERVICE_PICTURE_MAKERS_H
#define TESTS_SUPPORT_WEBSERVICE_PICTURE_MAKERS_H

#include <QByteArray>
#include <QtGlobal>

// A PNG of the given header fields (8-bit grey: depth 8, colour 0) and compressed data.
QByteArray pngOf(int width, int height, int depth, int colour, const QByteArray& data);

// A grey PNG of width x height that stays small on the wire however large it is decoded.
QByteArray greyPng(int width, int height);

// A PNG of width x height in 16 bits a sample, red, green, blue and alpha (8 bytes a pixel).
QByteArray deepPng(int width, int height);

// A grey PNG of width x height whose compressed data inflates to `inflated` bytes of zeros,
// however few its size needs (1000 times smaller on the wire).
QByteArray inflatingPng(int width, int height, qint64 inflated);

// A progressive grey JPEG of width x height made of `scans` scans that change nothing: each
// one still visits every block of the picture.
QByteArray scansJpeg(int width, int height, int scans);

// An SVG of 100 x 100 whose <image> elements hold a side x side SVG and a side x side PNG as
// data: addresses, and name the file at `path` (none when empty).
QByteArray svgHoldingPictures(int side, const QByteArray& path);

#endif
