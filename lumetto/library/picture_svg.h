// What an SVG's own text says before any SVG reader sees it: its size, read from its root
// element, and whether drawing it would reach past the document. An SVG is drawn only when it
// refers to nothing outside itself (no <image>, no address but a "#fragment", no entity
// declarations, no style sheet from elsewhere) and when what it draws, <use> copies included,
// stays within a bound, so that its reader decodes nothing and reads nothing else.
#ifndef LUMETTO_LIBRARY_PICTURE_SVG_H
#define LUMETTO_LIBRARY_PICTURE_SVG_H

#include <QByteArray>
#include <QSize>
#include <QString>

struct SvgScan {
    bool rootRead = false;  // the root element's start tag has come
    QSize size;             // the size its reader gives it (invalid when it tells none)
    qint64 elements = 0;    // elements drawn, <use> copies included (when read whole)
    QString problem;        // why it is refused
    bool otherXml = false;  // refused as XML whose root is no <svg>: no SVG at all
};

// How far the text before the root was read, for reading it again as more comes.
struct SvgProgress {
    int at = 0;       // where the first part not yet read whole starts
    int read = 0;     // how far its end was looked for
    char quote = 0;   // within the root's start tag: the quote open there
};

// At most this many elements are drawn, and nested this deep.
constexpr qint64 kMaxSvgElements = 100000;
constexpr int kMaxSvgDepth = 256;

// Reads the text of an SVG: with `whole` false, only up to its root element (the rest may not
// have come), going on from `progress` where the same bytes, fewer of them, were read before;
// with `whole`, all of it, which a refused reference anywhere refuses.
SvgScan scanSvg(const QByteArray& bytes, bool whole, SvgProgress* progress = nullptr);

#endif
