// Printer: TrueType character widths read straight from the font file.
#include "quillon/font_metrics.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>
#include <type_traits>

namespace quillon {
namespace {

// Codes whose widths are kept in a table: ASCII, Latin, and the notation glyphs.
constexpr uint16_t kLowCodes = 1024;

// Big-endian reads from a table's bytes; 0 past the end.
struct Bytes {
    std::string data;
    // A short table therefore reads as zeros, which the callers below treat as a missing count or
    // glyph.
    uint16_t U16(size_t at) const {
        if (at + 2 > data.size()) return 0;
        // Without the unsigned casts, a byte of 0x80 or more would be sign-extended and spoil the
        // high bits.
        return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1]));
    }
    uint32_t U32(size_t at) const { return static_cast<uint32_t>(U16(at)) << 16 | U16(at + 2); }
};

// Holds the open file and its table directory. ReadDirectory has to succeed before Table is used;
// until then every tag counts as absent.
class FontFile {
public:
    explicit FontFile(const std::string& path) : in_(path, std::ios::binary) {}

    bool ReadDirectory() {
        Bytes head = Read(0, 12);
        const uint32_t version = head.U32(0);
        // TrueType outlines only: libHaru embeds no CFF fonts.
        if (version != 0x00010000u && version != 0x74727565u) return false;
        const uint16_t count = head.U16(4);
        Bytes records = Read(12, 16u * count);
        if (records.data.size() != 16u * count) return false;
        // A record is 16 bytes: tag, checksum, then offset at 8 and length at 12. A repeated tag
        // keeps its last record.
        for (uint16_t i = 0; i < count; ++i)
            tables_[records.data.substr(16u * i, 4)] = {records.U32(16u * i + 8), records.U32(16u * i + 12)};
        for (const char* tag : {"head", "hhea", "maxp", "hmtx", "cmap", "loca", "glyf"})
            if (tables_.count(tag) == 0) return false;
        return true;
    }

    Bytes Table(const char* tag) {
        auto it = tables_.find(tag);
        return it == tables_.end() ? Bytes{} : Read(it->second.first, it->second.second);
    }

private:
    Bytes Read(uint32_t offset, uint32_t length) {
        Bytes bytes;
        // An earlier read that ran past the end leaves the stream failed, and the seek would then
        // do nothing.
        in_.clear();
        in_.seekg(offset);
        bytes.data.resize(length);
        in_.read(bytes.data.data(), length);
        // Cut to what was really read, so the size checks elsewhere see the true length; a file
        // that did not open gives no bytes.
        bytes.data.resize(static_cast<size_t>(std::max<std::streamsize>(in_.gcount(), 0)));
        return bytes;
    }

    std::ifstream in_;
    std::map<std::string, std::pair<uint32_t, uint32_t>> tables_;
};

}  // namespace

// Returns null when the font lacks something the widths depend on, so a non-null result has
// nonzero units per em, at least one glyph and a usable cmap.
std::unique_ptr<FontMetrics> FontMetrics::Read(const std::string& path) {
    FontFile file(path);
    if (!file.ReadDirectory()) return nullptr;
    std::unique_ptr<FontMetrics> m(new FontMetrics());
    const Bytes head = file.Table("head");
    m->unitsPerEm_ = head.U16(18);
    // Font revision plus the created and modified dates. The checksum adjustment between them is
    // left out, since it changes with the file's contents.
    if (head.data.size() >= 36) m->revision_ = head.data.substr(4, 4) + head.data.substr(20, 16);
    const uint16_t glyphCount = file.Table("maxp").U16(4);
    const uint16_t metricCount = file.Table("hhea").U16(34);
    // Zero units would divide by zero, and zero metrics would make metricCount - 1 below wrap.
    if (m->unitsPerEm_ == 0 || glyphCount == 0 || metricCount == 0 || metricCount > glyphCount) return nullptr;
    const Bytes hmtx = file.Table("hmtx");
    if (hmtx.data.size() < 4u * metricCount) return nullptr;
    // Glyphs past the long metrics keep the last advance.
    m->advances_.resize(glyphCount);
    // With 3 metrics, glyph 5 reads entry 2, at byte 8.
    for (uint16_t g = 0; g < glyphCount; ++g) m->advances_[g] = hmtx.U16(4u * std::min<uint16_t>(g, metricCount - 1));
    m->missingWidth_ = static_cast<int16_t>(static_cast<uint32_t>(m->advances_[0]) * 1000 / m->unitsPerEm_);

    // The Windows Unicode cmap (format 4) comes first, else the Macintosh byte cmap (format 0).
    const Bytes cmap = file.Table("cmap");
    if (cmap.U16(0) != 0) return nullptr;
    // Zero can stand for not found, as the cmap's own header occupies that offset.
    uint32_t unicodeAt = 0, byteAt = 0;
    for (uint16_t i = 0; i < cmap.U16(2); ++i) {
        const size_t record = 4 + 8u * i;
        const uint16_t platform = cmap.U16(record), encoding = cmap.U16(record + 2);
        const uint32_t offset = cmap.U32(record + 4);
        const uint16_t format = cmap.U16(offset);
        if (platform == 3 && encoding == 1 && format == 4) {
            unicodeAt = offset;
            break;
        }
        if (platform == 1 && encoding == 0 && format == 0) byteAt = offset;
    }
    if (unicodeAt != 0) {
        const uint16_t length = cmap.U16(unicodeAt + 2);
        const uint16_t segments = cmap.U16(unicodeAt + 6) / 2;
        if (segments == 0) return nullptr;
        size_t at = unicodeAt + 14;
        // Each call moves the shared position on, so the calls must follow the order of the arrays
        // in the file.
        auto readArray = [&](auto& values, size_t count) {
            values.resize(count);
            for (size_t k = 0; k < count; ++k, at += 2) values[k] = static_cast<std::decay_t<decltype(values[0])>>(cmap.U16(at));
        };
        readArray(m->endCodes_, segments);
        // Skips the padding word between the end codes and the start codes.
        at += 2;
        readArray(m->startCodes_, segments);
        readArray(m->idDeltas_, segments);
        readArray(m->idRangeOffsets_, segments);
        // What remains after 16 fixed bytes and four arrays of two bytes per segment: length 80
        // with 4 segments leaves (80 - 16 - 32) / 2 = 16 entries.
        const int idCount = (static_cast<int>(length) - 16 - segments * 8) / 2;
        readArray(m->glyphIds_, static_cast<size_t>(std::max(idCount, 0)));
        m->sortedSegments_ = std::is_sorted(m->endCodes_.begin(), m->endCodes_.end());
    } else if (byteAt != 0) {
        m->byteCodes_ = true;
        m->glyphIds_.resize(256);
        for (size_t k = 0; k < 256; ++k)
            m->glyphIds_[k] = static_cast<unsigned char>(byteAt + 6 + k < cmap.data.size() ? cmap.data[byteAt + 6 + k] : 0);
    } else {
        return nullptr;
    }
    m->lowCodeWidths_.resize(kLowCodes);
    // Has to come last, as the lookup uses the advances and all the cmap fields filled above.
    for (uint16_t code = 0; code < kLowCodes; ++code) m->lowCodeWidths_[code] = m->LookUpCharWidth(code);
    return m;
}

uint16_t FontMetrics::GlyphId(uint16_t code) const {
    if (byteCodes_) return glyphIds_[code & 0xFF];
    // The first segment ending at or after the code, as a scan from the front finds it.
    size_t i = 0;
    if (sortedSegments_)
        i = static_cast<size_t>(std::lower_bound(endCodes_.begin(), endCodes_.end(), code) - endCodes_.begin());
    else
        while (i < endCodes_.size() && code > endCodes_[i]) ++i;
    if (i == endCodes_.size() || startCodes_[i] > code) return 0;
    // The sum wraps at 16 bits: code 65 with delta -29 gives glyph 36.
    if (idRangeOffsets_[i] == 0) return static_cast<uint16_t>(code + idDeltas_[i]);
    // As libHaru reads it: the glyph array entry as it stands, without the delta.
    const long index = idRangeOffsets_[i] / 2 + (code - startCodes_[i]) - static_cast<long>(endCodes_.size() - i);
    return index >= 0 && index < static_cast<long>(glyphIds_.size()) ? glyphIds_[static_cast<size_t>(index)] : 0;
}

int16_t FontMetrics::CharWidth(uint16_t code) const {
    return code < lowCodeWidths_.size() ? lowCodeWidths_[code] : LookUpCharWidth(code);
}

int16_t FontMetrics::LookUpCharWidth(uint16_t code) const {
    const uint16_t glyph = GlyphId(code);
    if (glyph >= advances_.size()) return missingWidth_;
    // Thousandths of an em, rounded down: an advance of 1139 in 2048 units gives 556.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(advances_[glyph]) * 1000 / unitsPerEm_));
}

// True when both fonts share units and revision, and every code that has a glyph in the cut also
// has one in the full font with the same width. Glyph numbers are not compared.
bool IsCutOf(const FontMetrics& cut, const FontMetrics& full) {
    if (cut.unitsPerEm_ != full.unitsPerEm_ || cut.revision_.empty() || cut.revision_ != full.revision_) return false;
    if (cut.byteCodes_ || full.byteCodes_ || !cut.sortedSegments_) return false;
    // Each code is looked at once, however the segments overlap.
    uint32_t next = 0;
    for (size_t i = 0; i < cut.endCodes_.size(); ++i) {
        // If one segment ends at 126 and the next starts at 100, the second resumes at 127. 0xFFFF
        // is left out, being the code of the closing segment; the 32-bit counter can pass it
        // without wrapping.
        for (uint32_t code = std::max<uint32_t>(cut.startCodes_[i], next); code <= cut.endCodes_[i] && code < 0xFFFF;
             next = ++code) {
            const auto c = static_cast<uint16_t>(code);
            if (cut.GlyphId(c) == 0) continue;
            if (full.GlyphId(c) == 0 || cut.CharWidth(c) != full.CharWidth(c)) return false;
        }
    }
    return true;
}

// The cache owns the result and drops no entry, so pointers stay valid while it lives. A changed
// size or modification time makes a new key, so an edited file is read afresh.
const FontMetrics* CachedFontMetrics(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return nullptr;
    using Key = std::tuple<std::string, dev_t, ino_t, off_t, time_t, long>;
    static std::mutex mutex;
    static std::map<Key, std::unique_ptr<FontMetrics>> cache;
    const Key key{path, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    // Held during the read as well, so two threads asking for the same font do not both parse it.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(key);
    // A null result is stored too, so an unusable font is not parsed again on every call.
    if (it == cache.end()) it = cache.emplace(key, FontMetrics::Read(path)).first;
    return it->second.get();
}

double ScaledTextWidth(uint32_t thousandths, float fontSize) {
    // libHaru: width * font_size / 1000 in single precision, times the text matrix's 1.
    const float points = static_cast<float>(thousandths) * fontSize / 1000;
    // Widened only after the arithmetic: 556 thousandths at size 12 give about 6.672 points, with
    // the single-precision rounding kept.
    return static_cast<double>(points);
}

}  // namespace quillon
