// Pictures made to try a reader's limits, small on the wire whatever they ask of a decoder
// (and drawings, which the program takes for no picture): the service serves them as faults,
// and the program's tests read them directly.
#ifndef TESTS_SUPPORT_WEBSERVICE_PICTURE_MAKERS_H
#define TESTS_SUPPORT_WEBSERVICE_PICTURE_MAKERS_H

#include <QByteArray>
#include <QtGlobal>

// A PNG chunk of `type` and `data`, between its length and its CRC.
QByteArray pngChunk(const char* type, const QByteArray& data);

// The PNG with `chunks` (made by pngChunk) right after its header (IHDR).
QByteArray withChunks(const QByteArray& png, const QByteArray& chunks);

// A PNG of the given header fields (8-bit grey: depth 8, colour 0) and compressed data.
QByteArray pngOf(int width, int height, int depth, int colour, const QByteArray& data);

// A grey PNG of width x height that stays small on the wire however large it is decoded.
QByteArray greyPng(int width, int height);

// A PNG of width x height in 16 bits a sample, red, green, blue and alpha (8 bytes a pixel).
QByteArray deepPng(int width, int height);

// A grey PNG of width x height whose compressed data inflates to `inflated` bytes of zeros,
// however few its size needs (1000 times smaller on the wire).
QByteArray inflatingPng(int width, int height, qint64 inflated);

// A gzip body, to be sent as "Content-Encoding: gzip", that inflates to the signature and header
// chunk of a small grey PNG followed by `inflated` bytes of zeros (1000 times smaller on the wire).
QByteArray gzippedPngBomb(qint64 inflated);

// A progressive grey JPEG of width x height made of `scans` scans that change nothing: each
// one still visits every block of the picture.
QByteArray scansJpeg(int width, int height, int scans);

// A colour JPEG of width x height, legal and small on the wire, that is slow to decode: every
// block flat (one coefficient), arithmetic coded and progressive, its DC in one scan and then
// one band of one colour in each of the other `scans` - 1 (at most 33): each of them visits
// every block of its colour. At 4096 x 4096 in 34 scans it is about 5 KB, and its decoder
// works about a second, two to three times as long as on a photo of that size.
QByteArray slowJpeg(int width, int height, int scans);

// A JPEG of one CMYK colour, stored inverted as Adobe's programs write it (libjpeg adds Adobe's
// segment that says so).
QByteArray cmykJpeg(int width, int height, int c, int m, int y, int k);

// A grey baseline JPEG of width x height, each block of it flat: two bits a block on the wire
// (16000 x 16000 is about 1 MB).
QByteArray flatJpeg(int width, int height);

// The JPEG with a hop after its start: the bytes FF 00 and a length, which a reader that takes
// them for a segment follows into a comment holding a frame header of 16 x 16 and an end of
// image; its decoder passes them over as stray bytes and finds the frame that follows.
QByteArray hoppedJpeg(const QByteArray& jpeg);

// A GIF whose logical screen is width x height around one frame of 1 x 1 pixel (35 bytes).
QByteArray screenGif(int width, int height);

// A grey PNG of width x height after whose header come `chunks` compressed text chunks, zTXt
// and iTXt in turn, each inflating to about 7.5 MB (7 KB on the wire): 100 of them ask a
// reader that inflates text for 750 MB.
QByteArray textPng(int width, int height, int chunks);

// An SVG of 1440 x 1440 drawing `shapes` rectangles filled with a gradient (about 70 bytes each).
QByteArray shapesSvg(int shapes);

// A photo of width x height in four coloured quarters: red and green above, blue and white
// below; a baseline colour JPEG, or an RGB PNG (interlaced in its header alone: only for the
// header to be read).
QByteArray photoJpeg(int width, int height);
QByteArray photoPng(int width, int height, bool interlaced = false);

// A progressive colour JPEG of width x height, its colours at full size (4:4:4).
QByteArray progressiveJpeg(int width, int height);

// The JPEG with its frame header saying width x height: only for its header to be read.
QByteArray withJpegSize(const QByteArray& jpeg, int width, int height);

#endif
