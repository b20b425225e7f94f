// Printer: deflates the pages' content streams once, at a fast level, before libHaru saves.
#include "quillon/page_compression.h"

#include <hpdf_conf.h>
#include <hpdf_doc.h>
#include <hpdf_list.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <string>

namespace quillon {
namespace {

// libHaru drops the filter of a stream it does not compress itself; this names it again.
HPDF_STATUS WriteFlateFilter(HPDF_Dict, HPDF_Stream stream) { return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012"); }

// Deflates the memory stream's chunks straight from libHaru's buffers; false when they do not
// add up to the stream's size or zlib fails.
bool Deflate(HPDF_Stream stream, int level, std::string* out) {
    if (stream->type != HPDF_STREAM_MEMORY || stream->attr == nullptr) return false;
    auto attr = static_cast<HPDF_MemStreamAttr>(stream->attr);
    const HPDF_UINT chunks = attr->buf != nullptr ? attr->buf->count : 0;
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) return false;
    out->resize(deflateBound(&z, stream->size));
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = static_cast<uInt>(out->size());
    size_t total = 0;
    bool ok = true;
    for (HPDF_UINT i = 0; ok && i < chunks; ++i) {
        auto bytes = static_cast<HPDF_BYTE*>(HPDF_List_ItemAt(attr->buf, i));
        const HPDF_UINT size = i + 1 < chunks ? attr->buf_siz : attr->w_pos;
        if (bytes == nullptr || size > attr->buf_siz) {
            ok = false;
            break;
        }
        z.next_in = bytes;
        z.avail_in = size;
        total += size;
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    }
    ok = ok && total == stream->size && deflate(&z, Z_FINISH) == Z_STREAM_END;
    if (ok) out->resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

}  // namespace

bool CompressPageContents(HPDF_Doc document, int level) {
    if (document == nullptr || document->page_list == nullptr) return false;
    bool all = true;
    std::string deflated;
    for (HPDF_UINT i = 0; i < document->page_list->count; ++i) {
        auto page = static_cast<HPDF_Page>(HPDF_List_ItemAt(document->page_list, i));
        auto attr = page != nullptr ? static_cast<HPDF_PageAttr>(page->attr) : nullptr;
        HPDF_Dict contents = attr != nullptr ? attr->contents : nullptr;
        if (contents == nullptr || contents->stream != attr->stream || contents->write_fn != nullptr ||
            (contents->filter & HPDF_STREAM_FILTER_FLATE_DECODE) == 0)
            continue;
        if (!Deflate(attr->stream, level, &deflated)) {
            all = false;
            continue;
        }
        // A new stream first, so that a failure leaves the page's drawing to libHaru.
        HPDF_Stream packed = HPDF_MemStream_New(page->mmgr, HPDF_STREAM_BUF_SIZ);
        if (packed == nullptr || HPDF_Stream_Write(packed, reinterpret_cast<const HPDF_BYTE*>(deflated.data()),
                                                   static_cast<HPDF_UINT>(deflated.size())) != HPDF_OK) {
            if (packed != nullptr) HPDF_Stream_Free(packed);
            HPDF_Error_Reset(page->error);
            all = false;
            continue;
        }
        HPDF_Stream_Free(attr->stream);
        attr->stream = contents->stream = packed;
        contents->filter = HPDF_STREAM_FILTER_NONE;
        contents->write_fn = WriteFlateFilter;
    }
    return all;
}

}  // namespace quillon
