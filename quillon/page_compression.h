// Printer: compresses the pages' content streams before a save, faster than libHaru does.
#ifndef QUILLON_PAGE_COMPRESSION_H
#define QUILLON_PAGE_COMPRESSION_H

#include <hpdf.h>

namespace quillon {

// libHaru deflates every stream at zlib's default level; drawing is most of a PDF's bytes and
// a fast level costs a quarter of the time for a few percent more bytes.
constexpr int kPageCompressionLevel = 1;

// Replaces the content stream of each page that libHaru would compress with its deflated
// bytes, marked FlateDecode, so the save copies them as they are. A page whose stream cannot
// be compressed is left to libHaru. False when a page was left so. Pages take no more drawing
// afterwards.
bool CompressPageContents(HPDF_Doc document, int level = kPageCompressionLevel);

}  // namespace quillon

#endif
