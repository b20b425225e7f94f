#include "library/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "library/picture_decode.h"

namespace {

// The signature and the IHDR chunk: length, type, 13 bytes, CRC.
constexpr qint64 kHeaderBytes = 8 + 8 + 13 + 4;
// No chunk but the picture data may be longer: the pixels' own (PLTE, tRNS) are under 1 KB,
// and the others, left unread, are under it in every picture met.
constexpr png_alloc_size_t kChunkBytes = 1 << 20;
// What libpng holds besides its rows: its inflation state and window, and its structures.
constexpr qint64 kLibraryBytes = 256 * 1024;

// One read of a PNG held in memory; libpng's errors end it with their message.
struct PngRead {
    PngRead(const QByteArray& data, qint64 given, bool all, DecodeWatch* stop)
        : bytes(data), end(given), whole(all), watch(stop) {}
    const QByteArray& bytes;
    const qint64 end;           // what libpng is given: all, or the header alone
    const bool whole;
    DecodeWatch* const watch;   // none while the header alone is read
    qint64 at = 0;
    bool cutShort = false;      // it asked past the bytes that have come
    QString warning;            // the first warning, which may tell why an error came
    QString problem;
};

// libpng's message, or for a chunk past the bound ("iCCP: chunk data is too large") the bound
// that was met.
QString pngProblem(const QString& message) {
    static const QString kTooLarge = QStringLiteral(": chunk data is too large");
    if (!message.endsWith(kTooLarge)) return message;
    return QStringLiteral("a side chunk (%1) is over %2 MB").arg(message.chopped(kTooLarge.size())).arg(kChunkBytes >> 20);
}

void pngError(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    if (read->problem.isEmpty()) {
        read->problem = pngProblem(QString::fromLatin1(message));
        if (!read->warning.isEmpty()) read->problem += QStringLiteral(" (%1)").arg(read->warning);
    }
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    if (read->warning.isEmpty()) read->warning = QString::fromLatin1(message);
}

void pngBytes(png_structp png, png_bytep data, size_t count) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->watch != nullptr && read->watch->stopped()) {
        read->problem = read->watch->reason();
        png_error(png, "stopped");
    }
    if (qint64(count) > read->end - read->at) {
        read->cutShort = true;
        png_error(png, "the picture is cut short");
    }
    std::memcpy(data, read->bytes.constData() + read->at, count);
    read->at += qint64(count);
}

void pngRow(png_structp png, png_uint_32, int) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->watch != nullptr && read->watch->stopped()) {
        read->problem = read->watch->reason();
        png_error(png, "stopped");
    }
}

// libpng's reader of one picture, set to its limits.
class PngReader {
public:
    PngReader(PngRead* read, const PictureLimits& limits) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, pngError, pngWarning);
        if (png_ == nullptr) return;
        info_ = png_create_info_struct(png_);
        png_set_read_fn(png_, read, pngBytes);
        png_set_read_status_fn(png_, pngRow);
        png_set_user_limits(png_, png_uint_32(limits.maxSide), png_uint_32(limits.maxSide));
        png_set_chunk_malloc_max(png_, kChunkBytes);
        // Every chunk but those that make the pixels is passed over unread: none is kept aside.
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_set_benign_errors(png_, 0);
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool made() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

    // Runs `calls` of libpng; false when one of them ended in an error. Nothing in `calls` may
    // hold an object that needs destroying: an error leaves them at once.
    template <typename Calls>
    bool run(Calls calls) {
        if (setjmp(png_jmpbuf(png_))) return false;
        calls();
        return true;
    }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// The size IHDR gave; invalid while none was read (libpng takes no side of 0). Read by the plain
// getters: png_get_IHDR checks the values again and may end in an error.
QSize headerSize(const PngReader& reader) {
    const png_uint_32 width = png_get_image_width(reader.png(), reader.info());
    const png_uint_32 height = png_get_image_height(reader.png(), reader.info());
    if (width == 0 || height == 0) return QSize();
    return QSize(int(width), int(height));
}

// The rows libpng holds: the row being read and the one before it, and its copy while it is
// combined, at 8 bytes a pixel at most.
qint64 rowBytes(QSize size) { return 3 * (qint64(size.width()) * 8 + 64); }

// The sums of one row of reduced pixels, four samples each.
qint64 sumsBytes(QSize reduced) { return qint64(reduced.width()) * 4 * qint64(sizeof(quint32)); }

// A picture's rows reduced as they come in: one row of the whole picture and one of sums are
// held at a time. Made before libpng reads, which leaves it at once on an error.
struct ReducedRows {
    ReducedRows(QSize whole, int by, QImage* into)
        : size(whole),
          reduction(by),
          image(into),
          sums(by > 1 ? size_t(into->width()) * 4 : 0, 0),
          row(by > 1 ? size_t(whole.width()) * 4 : 0) {}
    // Reads the rows of a picture that is not interlaced into the image, each pixel of it the
    // average of the reduction x reduction pixels it stands for (fewer at the right and bottom).
    void read(png_structp png);

    const QSize size;
    const int reduction;
    QImage* const image;
    std::vector<quint32> sums;
    std::vector<uchar> row;
};

void ReducedRows::read(png_structp png) {
    for (int y = 0; y < size.height(); ++y) {
        png_read_row(png, row.data(), nullptr);
        const uchar* sample = row.data();
        for (int x = 0; x < size.width(); ++x, sample += 4) {
            quint32* sum = &sums[size_t(x / reduction) * 4];
            sum[0] += sample[0];
            sum[1] += sample[1];
            sum[2] += sample[2];
            sum[3] += sample[3];
        }
        const int rows = y % reduction + 1;
        if (rows < reduction && y + 1 < size.height()) continue;
        uchar* out = image->scanLine(y / reduction);
        for (int x = 0; x < image->width(); ++x) {
            const quint32 count = quint32(rows * std::min(reduction, size.width() - x * reduction));
            for (int c = 0; c < 4; ++c) out[x * 4 + c] = uchar((sums[size_t(x) * 4 + c] + count / 2) / count);
        }
        std::fill(sums.begin(), sums.end(), 0);
    }
}

}  // namespace

PictureHeader readPngHeader(const QByteArray& bytes, bool whole, const PictureLimits& limits) {
    PictureHeader header;
    PngRead read(bytes, std::min<qint64>(bytes.size(), kHeaderBytes), whole, nullptr);
    PngReader reader(&read, limits);
    if (!reader.made()) {
        header.verdict = PictureHeader::Verdict::Refused;
        header.problem = QStringLiteral("no memory to read it");
        return header;
    }
    // It reads on past IHDR until it is given no more: the header alone is read.
    reader.run([&reader] { png_read_info(reader.png(), reader.info()); });
    header.size = headerSize(reader);
    if (header.size.isValid()) {
        header.verdict = PictureHeader::Verdict::Accepted;
        header.workBytes = rowBytes(header.size) + kLibraryBytes;
        header.passes = png_get_interlace_type(reader.png(), reader.info()) == PNG_INTERLACE_NONE ? 1 : 2;
    } else if (read.cutShort && !whole && read.end < kHeaderBytes) {
        header.verdict = PictureHeader::Verdict::Incomplete;
    } else {
        header.verdict = PictureHeader::Verdict::Refused;
        header.problem = QStringLiteral("not a readable PNG: %1").arg(read.problem);
    }
    return header;
}

qint64 pngDecodingBytes(const PictureHeader& header, QSize shown) {
    const qint64 shownBytes = shown == header.size ? 0 : qint64(shown.width()) * shown.height() * 4;
    if (header.reduction == 1) return header.decodedBytes + shownBytes + header.workBytes;
    const QSize reduced = reducedSize(header.size, decodeReduction(header.size, shown, header.reduction));
    return qint64(reduced.width()) * reduced.height() * 4 + shownBytes + sumsBytes(reduced) + header.workBytes;
}

QImage decodePng(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeWatch* watch,
                 QString* problem) {
    PngRead read(bytes, bytes.size(), true, watch);
    PictureLimits limits;
    limits.maxSide = std::max(header.size.width(), header.size.height());
    PngReader reader(&read, limits);
    if (!reader.made()) {
        *problem = QStringLiteral("no memory to read it");
        return QImage();
    }
    png_structp png = reader.png();
    png_infop info = reader.info();
    int passes = 1;
    bool alpha = false;
    const bool set = reader.run([&] {
        png_read_info(png, info);
        const int colour = png_get_color_type(png, info);
        alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        passes = png_set_interlace_handling(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(png);  // 32 bits a pixel as Qt keeps them: blue, green, red, alpha in memory
        if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#else
        if (alpha) png_set_swap_alpha(png);
        else png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
#endif
        png_read_update_info(png, info);
    });
    if (!set) {
        *problem = read.problem;
        return QImage();
    }
    if (headerSize(reader) != header.size || png_get_rowbytes(png, info) != size_t(header.size.width()) * 4) {
        *problem = QStringLiteral("its decoder read another header");
        return QImage();
    }
    const int reduction = header.reduction == 1 ? 1 : decodeReduction(header.size, shown, header.reduction);
    if (reduction > 1 && passes > 1) {
        *problem = QStringLiteral("its decoder read another header");
        return QImage();
    }
    QImage image(reducedSize(header.size, reduction), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        *problem = QStringLiteral("no memory to decode it");
        return QImage();
    }
    const int height = image.height();
    ReducedRows reduced(header.size, reduction, &image);
    const bool decoded = reader.run([&] {
        if (reduction > 1) reduced.read(png);
        else
            for (int pass = 0; pass < passes; ++pass)
                for (int y = 0; y < height; ++y) png_read_row(png, image.scanLine(y), nullptr);
    });
    if (!decoded) {
        *problem = read.problem;
        return QImage();
    }
    if (alpha) image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (shown != image.size()) image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
