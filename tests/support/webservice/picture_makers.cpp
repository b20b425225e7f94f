#include "picture_makers.h"

#include "library/picture_signature.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

void appendBigEndian(QByteArray* bytes, quint32 value, int count) {
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) bytes->append(static_cast<char>((value >> shift) & 0xff));
}

void appendPngChunk(QByteArray* png, const char* type, const QByteArray& data) { png->append(pngChunk(type, data)); }

QByteArray deflatedRows(const QByteArray& top, const QByteArray& bottom, int height, int level);

// `height` copies of `row` (its filter byte first), deflated.
QByteArray deflatedRows(const QByteArray& row, int height) { return deflatedRows(row, row, height, Z_BEST_COMPRESSION); }

// The rows of `height`: the upper half (rounded down) copies of `top`, the rest of `bottom`,
// deflated at `level`.
QByteArray deflatedRows(const QByteArray& top, const QByteArray& bottom, int height, int level) {
    z_stream stream{};
    deflateInit(&stream, level);
    QByteArray data;
    QByteArray out(64 * 1024, Qt::Uninitialized);
    QByteArray halves[2] = {top, bottom};
    for (int y = 0; y < height; ++y) {
        QByteArray& input = halves[y < height / 2 ? 0 : 1];
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            data.append(out.constData(), out.size() - static_cast<int>(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return data;
}

constexpr int kZeroPart = 1 << 20;

// Raw deflated blocks of `head` and `parts` megabytes of zeros after it, ended by a last, empty
// block, from a stream the caller has opened. A megabyte of zeros deflated after the first
// refers only to zeros before it, so its blocks, flushed to a byte, repeat as often as wanted.
QByteArray deflatedZeros(z_stream* stream, const QByteArray& head, qint64 parts) {
    QByteArray inputs[2] = {head + QByteArray(kZeroPart, '\0'), QByteArray(kZeroPart, '\0')};
    QByteArray out(kZeroPart, Qt::Uninitialized);
    QByteArray made[2];
    for (int i = 0; i < 2; ++i) {
        stream->next_in = reinterpret_cast<Bytef*>(inputs[i].data());
        stream->avail_in = static_cast<uInt>(inputs[i].size());
        do {
            stream->next_out = reinterpret_cast<Bytef*>(out.data());
            stream->avail_out = kZeroPart;
            deflate(stream, Z_SYNC_FLUSH);
            made[i].append(out.constData(), kZeroPart - static_cast<int>(stream->avail_out));
        } while (stream->avail_out == 0);
    }
    QByteArray data = made[0] + made[1].repeated(static_cast<int>(parts - 1));
    data.append("\x03\x00", 2);  // a last, empty block
    return data;
}

// Made once for each size: the large ones take a moment.
// A JPEG of width x height that libjpeg compresses into memory, from its defaults at `quality`:
// `write` sets what else it needs and writes the picture.
QByteArray compressedJpeg(int width, int height, int components, J_COLOR_SPACE space, int quality,
                          const std::function<void(jpeg_compress_struct& info)>& write) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    write(info);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char*>(out), int(size));
    std::free(out);
    return jpeg;
}

QByteArray remembered(const char* kind, int a, int b, qint64 c, const std::function<QByteArray()>& make) {
    static QMutex mutex;
    static QMap<QString, QByteArray> made;
    QMutexLocker lock(&mutex);
    const QString key = QStringLiteral("%1:%2:%3:%4").arg(QLatin1String(kind)).arg(a).arg(b).arg(c);
    if (!made.contains(key)) made.insert(key, make());
    return made.value(key);
}

// Writes bits into entropy-coded JPEG data, most significant first, a 0 after every 0xff.
class JpegBits {
public:
    void put(quint32 value, int count) {
        for (int bit = count - 1; bit >= 0; --bit) {
            byte_ = static_cast<uchar>(byte_ << 1 | ((value >> bit) & 1));
            if (++filled_ == 8) flushByte();
        }
    }
    QByteArray finish() {
        while (filled_ != 0) put(1, 1);  // padded with ones
        return bytes_;
    }

private:
    void flushByte() {
        bytes_.append(static_cast<char>(byte_));
        if (byte_ == 0xff) bytes_.append('\0');
        byte_ = 0;
        filled_ = 0;
    }
    QByteArray bytes_;
    uchar byte_ = 0;
    int filled_ = 0;
};

// A JPEG's start, one quantisation table of ones and a frame header (`frame`: its marker) of
// one grey component of 8 bits.
QByteArray greyJpegStart(char frame, int width, int height) {
    QByteArray jpeg("\xff\xd8", 2);
    jpeg.append("\xff\xdb\x00\x43\x00", 5);
    jpeg.append(QByteArray(64, '\x01'));
    jpeg.append('\xff');
    jpeg.append(frame);
    jpeg.append("\x00\x0b\x08", 3);
    appendBigEndian(&jpeg, quint32(height), 2);
    appendBigEndian(&jpeg, quint32(width), 2);
    jpeg.append("\x01\x01\x11\x00", 4);
    return jpeg;
}

// The PNG's signature and IHDR chunk.
constexpr int kPngHeaderBytes = 8 + 25;

}  // namespace

QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    appendBigEndian(&chunk, static_cast<quint32>(data.size()), 4);
    const QByteArray typed = QByteArray(type) + data;
    chunk.append(typed);
    appendBigEndian(&chunk, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), typed.size())), 4);
    return chunk;
}

QByteArray withChunks(const QByteArray& png, const QByteArray& chunks) {
    return png.left(kPngHeaderBytes) + chunks + png.mid(kPngHeaderBytes);
}

QByteArray pngOf(int width, int height, int depth, int colour, const QByteArray& data) {
    QByteArray header;
    appendBigEndian(&header, quint32(width), 4);
    appendBigEndian(&header, quint32(height), 4);
    header.append(static_cast<char>(depth));
    header.append(static_cast<char>(colour));
    header.append("\x00\x00\x00", 3);  // deflate, no filter, no interlace
    QByteArray png(kPngSignature);
    appendPngChunk(&png, "IHDR", header);
    // Picture data in parts of at most 1 MB, as encoders write it.
    for (int at = 0; at < data.size(); at += 1 << 20) appendPngChunk(&png, "IDAT", data.mid(at, 1 << 20));
    appendPngChunk(&png, "IEND", QByteArray());
    return png;
}

QByteArray greyPng(int width, int height) {
    return remembered("grey", width, height, 0, [width, height] {
        // Each row: filter byte 0 and mid grey.
        QByteArray row(width + 1, char(0x80));
        row[0] = 0;
        return pngOf(width, height, 8, 0, deflatedRows(row, height));
    });
}

QByteArray deepPng(int width, int height) {
    return remembered("deep", width, height, 0, [width, height] {
        // Filter byte 0, then each pixel an opaque blue grey of 16-bit samples.
        QByteArray pixel("\x40\x00\x60\x00\x90\x00\xff\xff", 8);
        const QByteArray row = QByteArray(1, '\0') + pixel.repeated(width);
        return pngOf(width, height, 16, 6, deflatedRows(row, height));
    });
}

QByteArray inflatingPng(int width, int height, qint64 inflated) {
    return remembered("inflating", width, height, inflated, [width, height, inflated] {
        const qint64 parts = std::max<qint64>(1, (inflated + kZeroPart - 1) / kZeroPart);
        z_stream stream{};
        deflateInit(&stream, Z_BEST_COMPRESSION);
        QByteArray data = deflatedZeros(&stream, QByteArray(), parts);
        deflateEnd(&stream);
        // The zlib check of n zeros: its low sum stays 1, its high sum is n.
        const qint64 total = parts * kZeroPart;
        appendBigEndian(&data, quint32((total % 65521) << 16 | 1), 4);
        return pngOf(width, height, 8, 0, data);
    });
}

QByteArray gzippedPngBomb(qint64 inflated) {
    // The signature and the header chunk of a small grey PNG.
    const QByteArray head = greyPng(100, 100).left(33);
    return remembered("gzip", 0, 0, inflated, [inflated, head] {
        const qint64 parts = std::max<qint64>(1, (inflated + kZeroPart - 1) / kZeroPart);
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
        gzip += deflatedZeros(&stream, head, parts);
        deflateEnd(&stream);
        const QByteArray zeros(kZeroPart, '\0');
        const uLong zerosCheck = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), kZeroPart);
        uLong check = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), static_cast<uInt>(head.size()));
        for (qint64 part = 0; part < parts; ++part) check = crc32_combine(check, zerosCheck, kZeroPart);
        const qint64 total = head.size() + parts * kZeroPart;
        // Both in little-endian order.
        for (const quint32 value : {quint32(check), quint32(total & 0xffffffff)})
            for (int shift = 0; shift <= 24; shift += 8) gzip.append(static_cast<char>((value >> shift) & 0xff));
        return gzip;
    });
}

QByteArray scansJpeg(int width, int height, int scans) {
    return remembered("scans", width, height, scans, [width, height, scans] {
        QByteArray jpeg = greyJpegStart('\xc2', width, height);  // progressive
        // An AC table of one code, "0", for a run of 2^14 + 14 bits of empty blocks.
        jpeg.append("\xff\xc4\x00\x14\x10", 5);
        jpeg.append("\x01", 1);
        jpeg.append(QByteArray(15, '\0'));
        jpeg.append("\xe0", 1);
        const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
        JpegBits bits;
        for (qint64 run = 0; run < blocks; run += 32767) {
            bits.put(0, 1);
            bits.put(32767 - 16384, 14);
        }
        const QByteArray data = bits.finish();
        // Each scan: the first pass over the bands 1 to 63, all of them empty.
        const QByteArray scan = QByteArray("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00", 10) + data;
        jpeg += scan.repeated(scans);
        jpeg.append("\xff\xd9", 2);
        return jpeg;
    });
}

QByteArray slowJpeg(int width, int height, int scans) {
    return remembered("slow", width, height, scans, [width, height, scans] {
        constexpr int kColours = 3;
        constexpr int kLastBit = 10;  // the most bits libjpeg lets a scan leave out
        // The DC of every colour together; then the bands 1 to 63 of each colour, first down to
        // the last bit and then refined a bit a scan, the colours in turn. Each refinement walks
        // every band up to the block's last coefficient.
        const int count = std::max(1, std::min(scans, 1 + kColours * (kLastBit + 1)));
        std::vector<jpeg_scan_info> script(count);
        script[0].comps_in_scan = kColours;
        for (int c = 0; c < kColours; ++c) script[0].component_index[c] = c;
        for (int i = 1; i < count; ++i) {
            const int level = (i - 1) / kColours;
            script[i].comps_in_scan = 1;
            script[i].component_index[0] = (i - 1) % kColours;
            script[i].Ss = 1;
            script[i].Se = DCTSIZE2 - 1;
            script[i].Ah = level == 0 ? 0 : kLastBit - level + 1;
            script[i].Al = kLastBit - level;
        }
        jvirt_barray_ptr colours[kColours];  // libjpeg reads it until the picture is finished
        const auto write = [&script, &colours, count, width, height](jpeg_compress_struct& info) {
            // Full-size colours: as many blocks in each as in the grey.
            for (int c = 0; c < kColours; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
            const JDIMENSION across = JDIMENSION((width + 7) / 8);
            const JDIMENSION down = JDIMENSION((height + 7) / 8);
            for (int c = 0; c < kColours; ++c) {
                colours[c] = (*info.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                                              across, down, 1);
            }
            (*info.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&info));
            // Each block: a shade of a soft diagonal, and the last coefficient as large as it may be.
            for (int c = 0; c < kColours; ++c) {
                for (JDIMENSION y = 0; y < down; ++y) {
                    JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), colours[c],
                                                                      y, 1, TRUE);
                    for (JDIMENSION x = 0; x < across; ++x) {
                        std::fill(std::begin(row[0][x]), std::end(row[0][x]), JCOEF(0));
                        row[0][x][0] = JCOEF(c == 0 ? int((x + y) % 256) * 8 - 1024 : 0);
                        row[0][x][DCTSIZE2 - 1] = JCOEF((1 << (kLastBit + 1)) - 1);
                    }
                }
            }
            info.arith_code = TRUE;
            info.scan_info = script.data();
            info.num_scans = count;
            jpeg_write_coefficients(&info, colours);
        };
        return compressedJpeg(width, height, kColours, JCS_YCbCr, 100, write);
    });
}

QByteArray cmykJpeg(int width, int height, int c, int m, int y, int k) {
    return compressedJpeg(width, height, 4, JCS_CMYK, 95, [width, c, m, y, k](jpeg_compress_struct& info) {
        jpeg_start_compress(&info, TRUE);
        const unsigned char pixel[] = {uchar(255 - c), uchar(255 - m), uchar(255 - y), uchar(255 - k)};
        QByteArray row = QByteArray(reinterpret_cast<const char*>(pixel), 4).repeated(width);
        while (info.next_scanline < info.image_height) {
            JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
            jpeg_write_scanlines(&info, &line, 1);
        }
    });
}

QByteArray textPng(int width, int height, int chunks) {
    const QByteArray png = greyPng(width, height);  // not within the making: it is remembered too
    return remembered("text", width, height, chunks, [&png, chunks] {
        constexpr int kInflated = 7500 * 1000;
        const QByteArray text = qCompress(QByteArray(kInflated, 'a'), 9).mid(4);  // the zlib stream alone
        const QByteArray keyword("Comment\0", 8);
        QByteArray chunksMade;
        for (int i = 0; i < chunks; ++i) {
            if (i % 2 == 0) appendPngChunk(&chunksMade, "zTXt", keyword + QByteArray(1, '\0') + text);
            else appendPngChunk(&chunksMade, "iTXt", keyword + QByteArray("\1\0\0\0", 4) + text);
        }
        return withChunks(png, chunksMade);
    });
}

QByteArray flatJpeg(int width, int height) {
    return remembered("flat", width, height, 0, [width, height] {
        QByteArray jpeg = greyJpegStart('\xc0', width, height);  // baseline
        // A DC table and an AC table of one code each, "0": no change of the DC, end of block.
        jpeg.append("\xff\xc4\x00\x14\x00\x01", 6);
        jpeg.append(QByteArray(15, '\0'));
        jpeg.append("\x00", 1);
        jpeg.append("\xff\xc4\x00\x14\x10\x01", 6);
        jpeg.append(QByteArray(15, '\0'));
        jpeg.append("\x00", 1);
        jpeg.append("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10);
        const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
        // Each block two bits of 0: a byte of zeros holds four blocks.
        jpeg.append(QByteArray(static_cast<int>((blocks + 3) / 4), '\0'));
        jpeg.append("\xff\xd9", 2);
        return jpeg;
    });
}

QByteArray hoppedJpeg(const QByteArray& jpeg) {
    // The comment's data: a frame header of 16 x 16 and an end of image, which a reader that
    // takes FF 00 for a segment of length 6 lands on.
    const QByteArray lure("\xff\xc0\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00\xff\xd9", 15);
    QByteArray comment("\xff\xfe", 2);
    appendBigEndian(&comment, quint32(lure.size() + 2), 2);
    return jpeg.left(2) + QByteArray("\xff\x00\x00\x06", 4) + comment + lure + jpeg.mid(2);
}

QByteArray screenGif(int width, int height) {
    QByteArray gif("GIF89a", 6);
    const auto little = [&gif](int value) {
        gif.append(static_cast<char>(value & 0xff));
        gif.append(static_cast<char>((value >> 8) & 0xff));
    };
    little(width);
    little(height);
    gif.append("\x80\x00\x00\xff\xff\xff\x00\x00\x00", 9);  // a colour table of two
    gif.append("\x2c", 1);  // one frame at the top left, of 1 x 1
    little(0);
    little(0);
    little(1);
    little(1);
    gif.append("\x00\x02\x02\x44\x01\x00\x3b", 7);
    return gif;
}

QByteArray shapesSvg(int shapes) {
    return remembered("shapes", shapes, 0, 0, [shapes] {
        QByteArray svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1440\" "
                         "height=\"1440\"><defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#c04040\"/>"
                         "<stop offset=\"1\" stop-color=\"#4060c0\"/></linearGradient></defs>\n";
        for (int i = 0; i < shapes; ++i) {
            svg += "<rect x=\"" + QByteArray::number(i % 1400) + "\" y=\"" + QByteArray::number(i / 7 % 1400) +
                   "\" width=\"40\" height=\"40\" fill=\"url(#g)\"/>\n";
        }
        return svg + "</svg>\n";
    });
}

namespace {

// The colour of a photo's quarter: red, green above; blue, white below.
const uchar kQuarters[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// A row of the photo's upper or lower half, in RGB.
QByteArray photoRow(int width, bool lower) {
    QByteArray row;
    row.reserve(width * 3);
    for (int x = 0; x < width; ++x) row.append(reinterpret_cast<const char*>(kQuarters[(lower ? 2 : 0) + (x < width / 2 ? 0 : 1)]), 3);
    return row;
}

}  // namespace

QByteArray photoJpeg(int width, int height) {
    return remembered("photo", width, height, 0, [width, height] {
        return compressedJpeg(width, height, 3, JCS_RGB, 90, [width](jpeg_compress_struct& info) {
            jpeg_start_compress(&info, TRUE);
            QByteArray rows[2] = {photoRow(width, false), photoRow(width, true)};
            while (info.next_scanline < info.image_height) {
                const bool lower = info.next_scanline >= info.image_height / 2;
                JSAMPROW line = reinterpret_cast<JSAMPROW>(rows[lower ? 1 : 0].data());
                jpeg_write_scanlines(&info, &line, 1);
            }
        });
    });
}

QByteArray photoPng(int width, int height, bool interlaced) {
    return remembered(interlaced ? "photo interlaced" : "photo", width, height, 1, [width, height, interlaced] {
        const QByteArray top = QByteArray(1, '\0') + photoRow(width, false);
        const QByteArray bottom = QByteArray(1, '\0') + photoRow(width, true);
        QByteArray header;
        appendBigEndian(&header, quint32(width), 4);
        appendBigEndian(&header, quint32(height), 4);
        header.append("\x08\x02\x00\x00", 4);  // 8 bits, RGB, deflate, no filter
        header.append(interlaced ? '\x01' : '\x00');
        QByteArray png(kPngSignature);
        appendPngChunk(&png, "IHDR", header);
        // An interlaced one is only read for its header: its data is that of one not interlaced.
        const QByteArray data = deflatedRows(top, bottom, interlaced ? 1 : height, Z_BEST_SPEED);
        for (int at = 0; at < data.size(); at += 1 << 20) appendPngChunk(&png, "IDAT", data.mid(at, 1 << 20));
        appendPngChunk(&png, "IEND", QByteArray());
        return png;
    });
}

QByteArray withJpegSize(const QByteArray& jpeg, int width, int height) {
    QByteArray sized = jpeg;
    for (int at = 2; at + 9 < sized.size();) {
        const uchar marker = uchar(sized[at + 1]);
        if (marker >= 0xc0 && marker <= 0xc2) {
            sized[at + 5] = char(height >> 8);
            sized[at + 6] = char(height & 0xff);
            sized[at + 7] = char(width >> 8);
            sized[at + 8] = char(width & 0xff);
            return sized;
        }
        at += 2 + (uchar(sized[at + 2]) << 8 | uchar(sized[at + 3]));
    }
    return sized;
}

QByteArray progressiveJpeg(int width, int height) {
    return compressedJpeg(width, height, 3, JCS_RGB, 90, [width](jpeg_compress_struct& info) {
        for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        QByteArray row = photoRow(width, false);
        while (info.next_scanline < info.image_height) {
            JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
            jpeg_write_scanlines(&info, &line, 1);
        }
    });
}
