#include "library/picture_work.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

quint32 bigEndian(const QByteArray& bytes, int at, int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | uchar(bytes[at + i]);
    return value;
}

qint64 pixels(QSize size) { return qint64(size.width()) * size.height(); }

PictureWork refused(const QString& problem) {
    PictureWork work;
    work.problem = problem;
    return work;
}

// The decoder's picture in `bytesPerPixel`, and its copy in 32 bits while it is converted.
qint64 convertedBytes(QSize size, int bytesPerPixel) { return pixels(size) * (bytesPerPixel + 4); }

// Inflates one zlib stream fed in parts, counting what comes out and keeping none of it.
class Inflation {
public:
    explicit Inflation(qint64 limit) : limit_(limit) { ok_ = inflateInit(&stream_) == Z_OK; }
    ~Inflation() {
        if (ok_) inflateEnd(&stream_);
    }
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;

    // Feeds `size` bytes at `data`; false once the output passes the limit or the data is no zlib.
    bool feed(const char* data, int size) {
        if (!ok_ || ended_) return ok_;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = static_cast<uInt>(size);
        while (stream_.avail_in > 0 && !ended_) {
            stream_.next_out = out_;
            stream_.avail_out = sizeof out_;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            out_bytes_ += qint64(sizeof out_ - stream_.avail_out);
            if (out_bytes_ > limit_) tooMuch_ = true;
            if (result == Z_STREAM_END) ended_ = true;
            else if (result != Z_OK) ok_ = false;
            if (tooMuch_ || !ok_) return ok_ = false;
        }
        return true;
    }
    bool tooMuch() const { return tooMuch_; }

private:
    z_stream stream_{};
    Bytef out_[64 * 1024];
    const qint64 limit_;
    qint64 out_bytes_ = 0;
    bool ok_ = false;
    bool ended_ = false;
    bool tooMuch_ = false;
};

// The bytes of filtered rows a PNG of `size` needs, `bits` a pixel, interlaced or not.
qint64 pngDataBytes(QSize size, int bits, bool interlaced) {
    const auto rows = [bits](qint64 width, qint64 height) {
        return width > 0 && height > 0 ? height * (1 + (width * bits + 7) / 8) : 0;
    };
    const qint64 w = size.width(), h = size.height();
    if (!interlaced) return rows(w, h);
    // Adam7: each pass's first column and row, and its steps.
    static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 sum = 0;
    for (const auto& pass : kPasses)
        sum += rows((w - pass[0] + pass[2] - 1) / pass[2], (h - pass[1] + pass[3] - 1) / pass[3]);
    return sum;
}

}  // namespace

PictureWork plainWork(QSize size) {
    PictureWork work;
    work.decodingBytes = convertedBytes(size, 4);
    return work;
}

PictureWork jpegWork(const QByteArray& bytes, QSize size) {
    const int count = bytes.size();
    int at = 2;  // after the start of image
    int scans = 0;
    qint64 coefficients = 0;
    while (at + 4 <= count) {
        if (uchar(bytes[at]) != 0xff) {  // stray bytes: the decoder looks for the next marker
            ++at;
            continue;
        }
        const uchar marker = uchar(bytes[at + 1]);
        if (marker == 0xff || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += marker == 0xff ? 1 : 2;
            continue;
        }
        if (marker == 0xd9) break;  // end of image
        const int length = int(bigEndian(bytes, at + 2, 2));
        if (length < 2) return refused(QStringLiteral("not a readable JPEG"));
        const int segment = at + 4;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && segment + 6 <= count) {
            // Each component's blocks, padded to its sampling factors: 64 coefficients of 2 bytes.
            const int components = uchar(bytes[segment + 5]);
            int hMax = 1, vMax = 1;
            std::vector<std::pair<int, int>> factors;
            for (int c = 0; c < components && segment + 6 + 3 * c + 2 <= count; ++c) {
                const uchar sampling = uchar(bytes[segment + 6 + 3 * c + 1]);
                factors.push_back({std::max(1, sampling >> 4), std::max(1, sampling & 15)});
                hMax = std::max(hMax, factors.back().first);
                vMax = std::max(vMax, factors.back().second);
            }
            coefficients = 0;
            for (const auto& [h, v] : factors) {
                const qint64 across = (qint64(size.width()) * h + 8 * hMax - 1) / (8 * hMax);
                const qint64 down = (qint64(size.height()) * v + 8 * vMax - 1) / (8 * vMax);
                coefficients += (across + h - 1) / h * h * ((down + v - 1) / v * v) * 128;
            }
        }
        if (marker != 0xda) {
            at += 2 + length;
            continue;
        }
        if (++scans > kMaxJpegScans)
            return refused(QStringLiteral("a JPEG of more than %1 scans is not taken").arg(kMaxJpegScans));
        // The scan's data runs to the next marker that is neither a stuffed 0xff nor a restart.
        at += 2 + length;
        while (at + 1 < count) {
            const void* found = std::memchr(bytes.constData() + at, 0xff, size_t(count - at - 1));
            if (found == nullptr) {
                at = count;
                break;
            }
            at = int(static_cast<const char*>(found) - bytes.constData());
            const uchar next = uchar(bytes[at + 1]);
            if (next == 0 || (next >= 0xd0 && next <= 0xd7) || next == 0xff) {
                at += next == 0xff ? 1 : 2;
                continue;
            }
            break;
        }
    }
    PictureWork work;
    work.decodingBytes = convertedBytes(size, 4) + (scans > 1 ? coefficients : 0);
    return work;
}

PictureWork pngWork(const QByteArray& bytes, QSize size) {
    constexpr int kSignature = 8;
    if (bytes.size() < kSignature + 8 + 13 || bytes.mid(kSignature + 4, 4) != "IHDR")
        return refused(QStringLiteral("not a readable PNG"));
    const int depth = uchar(bytes[kSignature + 8 + 8]);
    const int colour = uchar(bytes[kSignature + 8 + 9]);
    const bool interlaced = uchar(bytes[kSignature + 8 + 12]) != 0;
    int samples = 0;
    switch (colour) {
        case 0: case 3: samples = 1; break;
        case 2: samples = 3; break;
        case 4: samples = 2; break;
        case 6: samples = 4; break;
        default: return refused(QStringLiteral("not a readable PNG"));
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return refused(QStringLiteral("not a readable PNG"));
    const qint64 needed = pngDataBytes(size, samples * depth, interlaced);
    Inflation data(needed + 1024 + needed / 64);
    for (int at = kSignature; at + 12 <= bytes.size();) {
        const qint64 length = bigEndian(bytes, at, 4);
        const QByteArray type = bytes.mid(at + 4, 4);
        const int start = at + 8;
        if (length > bytes.size() - start) break;  // cut short: the decoder stops there too
        const int end = start + int(length);
        if (type == "IDAT" && !data.feed(bytes.constData() + start, end - start)) {
            if (data.tooMuch())
                return refused(QStringLiteral("its picture data holds more than %1 x %2 pixels")
                                   .arg(size.width())
                                   .arg(size.height()));
            return refused(QStringLiteral("not a readable PNG"));
        }
        if (type == "IEND") break;
        at = end + 4;
    }
    PictureWork work;
    work.decodingBytes = convertedBytes(size, depth == 16 ? 8 : 4);
    return work;
}
