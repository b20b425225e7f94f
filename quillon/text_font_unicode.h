// A valid ToUnicode map for text fonts of libHaru's "UTF-8" encoding.
#ifndef QUILLON_TEXT_FONT_UNICODE_H
#define QUILLON_TEXT_FONT_UNICODE_H

#include <hpdf.h>

#include <string>

namespace quillon {

// A ToUnicode CMap that reads every two-byte code as the UTF-16 unit of the same value
// (surrogate codes stay unmapped), in ranges of one lead byte each.
std::string Ucs2ToUnicodeCMap();

// libHaru writes its encoding CMap (cid ranges) as the ToUnicode map of a "UTF-8" font, which
// readers reject; this rewrites that stream as Ucs2ToUnicodeCMap. Fonts without one are left alone.
bool ReplaceTextFontToUnicode(HPDF_Font font);

}  // namespace quillon

#endif
