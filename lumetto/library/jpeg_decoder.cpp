#include "library/jpeg_decoder.h"

#include <QtEndian>

// libjpeg's header leaves out what it needs of the standard headers.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "base/image_utils.h"
#include "library/picture_decode.h"

namespace {

// What libjpeg holds besides a multi-scan picture's coefficients: its tables, and rows of
// every component as it upsamples and converts them.
constexpr qint64 kLibraryBytes = 1 << 20;
qint64 rowBytes(QSize size) { return 256 * qint64(size.width()); }

// The orientation of an Exif block (an APP1 segment's data): 1 to 8, or 0 when it tells none.
int exifOrientation(const uchar* data, qint64 size) {
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 0;
    const uchar* tiff = data + 6;
    const qint64 count = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
    const auto word = [tiff, count, little](qint64 at) -> qint64 {
        if (at < 0 || at + 2 > count) return -1;
        return little ? qFromLittleEndian<quint16>(tiff + at) : qFromBigEndian<quint16>(tiff + at);
    };
    const auto longWord = [tiff, count, little](qint64 at) -> qint64 {
        if (at < 0 || at + 4 > count) return -1;
        return little ? qFromLittleEndian<quint32>(tiff + at) : qFromBigEndian<quint32>(tiff + at);
    };
    const qint64 directory = longWord(4);
    const qint64 entries = word(directory);
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * i;
        if (word(entry) < 0) return 0;
        if (word(entry) != 0x0112) continue;
        const qint64 value = word(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

// One read of a JPEG held in memory, as libjpeg's client: its errors end the read with their
// message, its progress monitor counts the scans and asks the watch.
struct JpegRead {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool whole = true;      // no more bytes come
    qint64 skipping = 0;    // bytes of a segment still to skip once they come
    DecodeWatch* watch = nullptr;
    int orientation = 0;    // the first Exif orientation met
    QString problem;
};

JpegRead* readOf(j_common_ptr common) { return static_cast<JpegRead*>(common->client_data); }
JpegRead* readOf(j_decompress_ptr info) { return static_cast<JpegRead*>(info->client_data); }

[[noreturn]] void jpegError(j_common_ptr common) {
    JpegRead* read = readOf(common);
    if (read->problem.isEmpty()) {
        char message[JMSG_LENGTH_MAX];
        (*common->err->format_message)(common, message);
        read->problem = QString::fromLatin1(message);
    }
    std::longjmp(read->jump, 1);
}

void jpegMessage(j_common_ptr) {}

void jpegProgress(j_common_ptr common) {
    JpegRead* read = readOf(common);
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxJpegScans)
        read->problem = QStringLiteral("a JPEG of more than %1 scans is not taken").arg(kMaxJpegScans);
    else if (read->watch != nullptr && read->watch->stopped())
        read->problem = read->watch->reason();
    if (!read->problem.isEmpty()) jpegError(common);
}

void sourceStart(j_decompress_ptr) {}
void sourceEnd(j_decompress_ptr) {}

// Asked for more than has come, the read waits for it (it suspends, and goes on from the same
// place once more is given) while more may come, and ends as if the picture ended there once
// none will.
boolean sourceFill(j_decompress_ptr info) {
    if (!readOf(info)->whole) return FALSE;
    static const JOCTET kEnd[] = {0xff, JPEG_EOI};
    info->src->next_input_byte = kEnd;
    info->src->bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

// What lies past the bytes given is skipped as it comes.
void sourceSkip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    const size_t skipped = std::min(size_t(count), source->bytes_in_buffer);
    source->next_input_byte += skipped;
    source->bytes_in_buffer -= skipped;
    readOf(info)->skipping += qint64(count) - qint64(skipped);
}

// An APP1 segment, read once it has all come: the orientation of the first Exif block is kept,
// nothing else of it.
boolean app1Segment(j_decompress_ptr info) {
    jpeg_source_mgr* source = info->src;
    JpegRead* read = readOf(info);
    if (source->bytes_in_buffer < 2) {
        if (!read->whole) return FALSE;
        sourceSkip(info, long(source->bytes_in_buffer));
        return TRUE;
    }
    const qint64 length = std::max(0, int(qFromBigEndian<quint16>(source->next_input_byte)) - 2);
    const qint64 there = qint64(source->bytes_in_buffer) - 2;
    if (there < length && !read->whole) return FALSE;
    source->next_input_byte += 2;
    source->bytes_in_buffer -= 2;
    if (read->orientation == 0 && length > 0)
        read->orientation = exifOrientation(source->next_input_byte, std::min(length, there));
    sourceSkip(info, long(length));
    return TRUE;
}

// libjpeg's reader of one picture, its orientation read as its header is.
class JpegReader {
public:
    explicit JpegReader(JpegRead* read) : read_(read) {
        j_decompress_ptr info = &read->info;
        info->err = jpeg_std_error(&read->errors);
        read->errors.error_exit = jpegError;
        read->errors.output_message = jpegMessage;
        info->client_data = read;
        made_ = run([info] {
            jpeg_create_decompress(info);
            jpeg_set_marker_processor(info, JPEG_APP0 + 1, app1Segment);
        });
        if (!made_) return;
        read->source.init_source = sourceStart;
        read->source.fill_input_buffer = sourceFill;
        read->source.skip_input_data = sourceSkip;
        read->source.resync_to_restart = jpeg_resync_to_restart;
        read->source.term_source = sourceEnd;
        info->src = &read->source;
        read->progress.progress_monitor = jpegProgress;
        info->progress = &read->progress;
    }
    ~JpegReader() {
        if (made_) jpeg_destroy_decompress(&read_->info);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    bool made() const { return made_; }

    // Gives the read `bytes` from `at` on, past what it still had to skip; the next byte it
    // would read is then at the returned place.
    qint64 give(const QByteArray& bytes, qint64 at) {
        const qint64 skipped = std::min(read_->skipping, bytes.size() - at);
        read_->skipping -= skipped;
        at += skipped;
        read_->source.next_input_byte = reinterpret_cast<const JOCTET*>(bytes.constData()) + at;
        read_->source.bytes_in_buffer = size_t(bytes.size() - at);
        return at;
    }
    // Where in `bytes` the read has come to.
    qint64 readTo(const QByteArray& bytes) const {
        return reinterpret_cast<const char*>(read_->source.next_input_byte) - bytes.constData();
    }

    // Runs `calls` of libjpeg; false when one of them ended in an error. Nothing in `calls` may
    // hold an object that needs destroying: an error leaves them at once.
    template <typename Calls>
    bool run(Calls calls) {
        if (setjmp(read_->jump)) return false;
        calls();
        return true;
    }

private:
    JpegRead* read_;
    bool made_ = false;
};

// The coefficients a picture of several scans keeps while they come: every block of every
// component, padded to its sampling factors, 64 coefficients of 2 bytes each.
qint64 coefficientBytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const qint64 h = std::max(1, component.h_samp_factor), v = std::max(1, component.v_samp_factor);
        bytes += (qint64(component.width_in_blocks) + h - 1) / h * h * ((qint64(component.height_in_blocks) + v - 1) / v * v) *
                 qint64(sizeof(JBLOCK));
    }
    return bytes;
}

// A row of CMYK samples in 32 bits; stored inverted, as Adobe's programs write them, when the
// picture carries Adobe's segment.
void cmykRow(const uchar* cmyk, QRgb* row, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4) {
        const int c = inverted ? cmyk[0] : 255 - cmyk[0], m = inverted ? cmyk[1] : 255 - cmyk[1],
                  y = inverted ? cmyk[2] : 255 - cmyk[2], k = inverted ? cmyk[3] : 255 - cmyk[3];
        row[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

}  // namespace

struct JpegHeaderReader::State {
    JpegRead read;
    JpegReader reader{&read};
    qint64 at = 0;  // the next byte the read takes
    PictureHeader header;
};

JpegHeaderReader::JpegHeaderReader() : state_(std::make_unique<State>()) {}

JpegHeaderReader::~JpegHeaderReader() = default;

PictureHeader JpegHeaderReader::read(const QByteArray& bytes, bool whole) {
    PictureHeader& header = state_->header;
    if (header.verdict != PictureHeader::Verdict::Incomplete) return header;
    JpegRead& read = state_->read;
    JpegReader& reader = state_->reader;
    j_decompress_ptr info = &read.info;
    read.whole = whole;
    reader.give(bytes, std::min<qint64>(state_->at, bytes.size()));
    int result = JPEG_SUSPENDED;
    const bool readOk = reader.made() && reader.run([info, &result] { result = jpeg_read_header(info, TRUE); });
    if (readOk && !whole) state_->at = reader.readTo(bytes);
    if (info->image_width > 0 && info->image_height > 0 && info->image_width <= JPEG_MAX_DIMENSION &&
        info->image_height <= JPEG_MAX_DIMENSION) {
        const QSize stored(int(info->image_width), int(info->image_height));
        header.orientation = read.orientation != 0 ? read.orientation : 1;
        header.size = orientationTurnsSides(header.orientation) ? stored.transposed() : stored;
    }
    if (!readOk) {
        header.verdict = PictureHeader::Verdict::Refused;
        header.problem = QStringLiteral("not a readable JPEG: %1").arg(read.problem);
    } else if (result == JPEG_HEADER_OK) {
        header.verdict = PictureHeader::Verdict::Accepted;
        header.workBytes = coefficientBytes(read.info) + rowBytes(header.storedSize()) + kLibraryBytes;
        header.passes = read.info.progressive_mode ? 2 : 1;
    }
    return header;
}

qint64 jpegDecodingBytes(const PictureHeader& header, QSize shown) {
    const QSize stored = header.storedSize();
    const QSize scaled = reducedSize(stored, decodeReduction(stored, header.stored(shown), header.reduction));
    // A copy at the size shown: scaled to it, or turned a quarter to stand upright.
    const bool copied = header.stored(shown) != scaled || orientationTurnsSides(header.orientation);
    const qint64 shownBytes = copied ? qint64(shown.width()) * shown.height() * 4 : 0;
    return qint64(scaled.width()) * scaled.height() * 4 + shownBytes + header.workBytes;
}

QImage decodeJpeg(const QByteArray& bytes, const PictureHeader& header, QSize shown, DecodeWatch* watch,
                  QString* problem) {
    JpegRead read;
    read.watch = watch;
    JpegReader reader(&read);
    if (!reader.made()) {
        *problem = read.problem;
        return QImage();
    }
    reader.give(bytes, 0);
    j_decompress_ptr info = &read.info;
    const QSize stored = header.storedSize();
    const QSize storedShown = header.stored(shown);
    const int denominator = decodeReduction(stored, storedShown, header.reduction);
    const bool set = reader.run([info, denominator, &header] {
        jpeg_read_header(info, TRUE);
        const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;  // 32 bits a pixel as Qt keeps them
#else
        info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_XRGB;
#endif
        info->scale_num = 1;
        info->scale_denom = unsigned(denominator);
        // Its memory manager takes no more than the header allowed for (it has no disk to spill to).
        info->mem->max_memory_to_use = long(header.workBytes);
        jpeg_calc_output_dimensions(info);
    });
    if (!set) {
        *problem = read.problem;
        return QImage();
    }
    // What it decodes to follows from the size and the scale; its work is held by its memory manager.
    if (QSize(int(info->image_width), int(info->image_height)) != stored ||
        (read.orientation != 0 ? read.orientation : 1) != header.orientation) {
        *problem = QStringLiteral("its decoder read another header");
        return QImage();
    }
    const bool cmyk = info->out_color_space == JCS_CMYK;
    QImage image(int(info->output_width), int(info->output_height), QImage::Format_RGB32);
    QByteArray samples(cmyk ? image.width() * 4 : 0, Qt::Uninitialized);
    if (image.isNull()) {
        *problem = QStringLiteral("no memory to decode it");
        return QImage();
    }
    const bool inverted = info->saw_Adobe_marker != 0;
    // Its progress monitor, called for every row read and every row of every scan taken in,
    // ends the decode when it is stopped.
    const bool decoded = reader.run([info, &image, &samples, cmyk, inverted] {
        jpeg_start_decompress(info);
        while (info->output_scanline < info->output_height) {
            const int y = int(info->output_scanline);
            JSAMPROW row = cmyk ? reinterpret_cast<JSAMPROW>(samples.data()) : image.scanLine(y);
            jpeg_read_scanlines(info, &row, 1);
            if (cmyk) cmykRow(row, reinterpret_cast<QRgb*>(image.scanLine(y)), image.width(), inverted);
        }
    });
    if (!decoded) {
        *problem = read.problem;
        return QImage();
    }
    if (storedShown != image.size()) image = image.scaled(storedShown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return uprightImage(std::move(image), header.orientation);
}
