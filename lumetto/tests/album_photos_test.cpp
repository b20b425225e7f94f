// Photos from a phone or camera chosen as album pictures: their own limits beside those of the
// service's pictures, their decode at a reduced scale, and the memory it holds.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstddef>

#include "library/album_image.h"
#include "library/picture_budget.h"
#include "library/picture_decode.h"
#include "library/picture_header.h"
#include "picture_makers.h"

#ifdef __SANITIZE_ADDRESS__
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*));
#endif

namespace {

using Verdict = PictureHeader::Verdict;

// The width of the album pictures made here, and the side the album asks its decode to cover.
constexpr int kAlbumWidth = 225;
constexpr int kAlbumSide = int(kAlbumWidth * 1.32) + 1;

// The most bytes allocated and not yet released at once while measured, through the address
// sanitizer's hooks: each allocation is kept in a table of its own (no allocation of its own in
// a hook) until it is released.
class PeakBytes {
public:
    PeakBytes() {
        for (auto& slot : slots_) slot.at = kFree;
        now_ = 0;
        peak_ = 0;
#ifdef __SANITIZE_ADDRESS__
        __sanitizer_install_malloc_and_free_hooks(allocated, released);
#endif
    }
    ~PeakBytes() {
#ifdef __SANITIZE_ADDRESS__
        __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
    }
    static bool counted() {
#ifdef __SANITIZE_ADDRESS__
        return true;
#else
        return false;
#endif
    }
    qint64 peak() const { return peak_; }

private:
    static constexpr uintptr_t kFree = 0;
    static constexpr uintptr_t kGone = 1;
    static constexpr size_t kSlots = size_t(1) << 20;
    struct Slot {
        std::atomic<uintptr_t> at;
        std::atomic<qint64> bytes;
    };

    static size_t first(uintptr_t at) { return (at >> 4) * 0x9e3779b97f4a7c15ULL >> 44; }

    static void allocated(const volatile void* pointer, size_t size) {
        const auto at = reinterpret_cast<uintptr_t>(pointer);
        for (size_t i = first(at), tries = 0; tries < kSlots; i = (i + 1) % kSlots, ++tries) {
            uintptr_t free = kFree;
            if (!slots_[i].at.compare_exchange_strong(free, at)) continue;
            slots_[i].bytes = qint64(size);
            const qint64 now = now_ += qint64(size);
            qint64 peak = peak_;
            while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
            }
            return;
        }
    }
    static void released(const volatile void* pointer) {
        const auto at = reinterpret_cast<uintptr_t>(pointer);
        for (size_t i = first(at), tries = 0; tries < kSlots && slots_[i].at != kFree; i = (i + 1) % kSlots, ++tries) {
            uintptr_t mine = at;
            if (!slots_[i].at.compare_exchange_strong(mine, kGone)) continue;
            now_ -= slots_[i].bytes;
            return;
        }
    }

    static inline Slot slots_[kSlots];
    static inline std::atomic<qint64> now_{0};
    static inline std::atomic<qint64> peak_{0};
};

QString writtenFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return path;
}

// A small JPEG whose header says width x height.
QByteArray jpegSaying(int width, int height) { return withJpegSize(photoJpeg(16, 16), width, height); }

}  // namespace

class AlbumPhotosTest : public QObject {
    Q_OBJECT

private slots:
    // A photo is taken up to 50 megapixels and decoded reduced to the service pictures' pixels;
    // the service's covers keep 4096 x 4096. An interlaced PNG is taken only when it fits whole.
    void photosHaveTheirOwnLimits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<int>("reduction");  // 0: refused
        QTest::addColumn<QString>("problem");
        const QString tooMany = "%1 x %2 pixels (%3 megapixels) is more than the 50 megapixels a picture may have; "
                                "choose a smaller picture";
        QTest::newRow("a cover of 6000 x 4000") << photoJpeg(6000, 4000) << false << 0
                                                << "6000 x 4000 pixels is more than the 4096 x 4096 a picture may have";
        QTest::newRow("a photo of 6000 x 4000") << photoJpeg(6000, 4000) << true << 2 << QString();
        QTest::newRow("a photo of 4096 x 4096") << jpegSaying(4096, 4096) << true << 1 << QString();
        QTest::newRow("a photo of 4097 x 4096") << jpegSaying(4097, 4096) << true << 2 << QString();
        QTest::newRow("a photo of 50 megapixels") << jpegSaying(10000, 5000) << true << 2 << QString();
        QTest::newRow("a photo of 50 megapixels and one row")
            << jpegSaying(10000, 5001) << true << 0 << tooMany.arg(10000).arg(5001).arg("50.0");
        QTest::newRow("a photo of 60 megapixels") << jpegSaying(10000, 6000) << true << 0
                                                  << tooMany.arg(10000).arg(6000).arg("60.0");
        QTest::newRow("a photo side past the longest")
            << jpegSaying(16385, 1000) << true << 0
            << "a side of 16385 pixels is longer than the 16384 a picture may have; choose a smaller picture";
        QTest::newRow("a PNG photo of 8000 x 6000") << photoPng(8000, 6000) << true << 2 << QString();
        QTest::newRow("an interlaced PNG photo of 4096 x 4096") << photoPng(4096, 4096, true) << true << 1 << QString();
        QTest::newRow("an interlaced PNG photo of 4097 x 4096")
            << photoPng(4097, 4096, true) << true << 0
            << "an interlaced PNG of more than 4096 x 4096 pixels is not taken; save it without interlacing";
    }
    void photosHaveTheirOwnLimits() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, photo);
        QFETCH(int, reduction);
        QFETCH(QString, problem);
        const PictureHeader header = readPictureHeader(bytes, true, photo ? photoLimits() : PictureLimits());
        QCOMPARE(header.verdict, reduction > 0 ? Verdict::Accepted : Verdict::Refused);
        QCOMPARE(header.problem, problem);
        if (reduction > 0) QCOMPARE(header.reduction, reduction);
    }

    // A file is taken up to 30 MB for an album, 8 MB from the service.
    void aPhotosFileMayHaveThirtyMegabytes() {
        const QByteArray jpeg = photoJpeg(64, 64);
        const QByteArray whole = jpeg + QByteArray((30 << 20) - jpeg.size(), '\0');
        QCOMPARE(readPictureHeader(whole, true, photoLimits()).verdict, Verdict::Accepted);
        QCOMPARE(readPictureHeader(whole.left(8 << 20), true, PictureLimits()).verdict, Verdict::Accepted);
        QCOMPARE(readPictureHeader(whole.left((8 << 20) + 1), true, PictureLimits()).problem,
                 QString("more than 8388608 bytes"));
        QTemporaryDir dir;
        const AlbumPicture made = makeAlbumPicture(writtenFile(dir, "Sky.jpg", whole), kAlbumWidth, "png", DecodeStop());
        QCOMPARE(made.problem, QString());
        QCOMPARE(QImage::fromData(made.encoded, "png").width(), kAlbumWidth);
    }

    // A photo past its limits is refused with the limit it met and what to do.
    void aPhotoPastItsLimitsIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("60 megapixels")
            << jpegSaying(10000, 6000)
            << "10000 x 6000 pixels (60.0 megapixels) is more than the 50 megapixels a picture may have; choose a "
               "smaller picture";
        const QByteArray jpeg = photoJpeg(64, 64);
        QTest::newRow("a file of 31 MB") << jpeg + QByteArray((31 << 20) - jpeg.size(), '\0')
                                         << "its file of 31.0 MB is larger than the 30 MB a picture may have; "
                                            "choose a smaller file";
        // Its coefficients at full size, three colours of 2 bytes each a pixel: 288 MB (275 MiB).
        QTest::newRow("a progressive photo of 8000 x 6000")
            << withJpegSize(progressiveJpeg(16, 16), 8000, 6000)
            << "decoding it would take 281 MB, more than the 256 MB pictures may take; choose a smaller picture or "
               "save it as a baseline JPEG";
        QTest::newRow("an interlaced PNG of 6000 x 4000")
            << photoPng(6000, 4000, true)
            << "an interlaced PNG of more than 4096 x 4096 pixels is not taken; save it without interlacing";
    }
    void aPhotoPastItsLimitsIsRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const AlbumPicture made = makeAlbumPicture(writtenFile(dir, "Sky.jpg", bytes), kAlbumWidth, "png", DecodeStop());
        QCOMPARE(made.problem, problem);
        QVERIFY(made.encoded.isEmpty());
    }

    // A photo becomes an album picture, cut from its middle the right way up, its decode counted
    // within the pictures' budget, and holding far less than the whole photo: a quarter of its
    // 32-bit pixels at most, its file's bytes included.
    void aPhotoBecomesAnAlbumPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a JPEG of 6000 x 4000") << photoJpeg(6000, 4000);
        QTest::newRow("a JPEG of 8000 x 6000") << photoJpeg(8000, 6000);
        QTest::newRow("a PNG of 8000 x 6000") << photoPng(8000, 6000);
        QTest::newRow("a PNG of 4097 x 4096") << photoPng(4097, 4096);
    }
    void aPhotoBecomesAnAlbumPicture() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString source = writtenFile(dir, "Sky.jpg", bytes);
        const PictureHeader header = readPictureHeader(bytes, true, photoLimits());
        const QSize shown = shownPictureSize(header.size, QSize(kAlbumSide, kAlbumSide));
        const qint64 decoding = decodingBytes(header, shown);
        QVERIFY(decoding <= PictureBudget::kDefaultBytes);
        AlbumPicture made;
        qint64 peak = 0;
        {
            PeakBytes measured;
            made = makeAlbumPicture(source, kAlbumWidth, "png", DecodeStop());
            peak = measured.peak();
        }
        QCOMPARE(made.problem, QString());
        const QImage album = QImage::fromData(made.encoded, "png");
        QCOMPARE(album.width(), kAlbumWidth);
        QVERIFY(qAbs(album.height() - kAlbumWidth * 1.32) <= 1);
        // The quarters at their places: red, green above, blue, white below.
        const QPoint places[4] = {{40, 40}, {185, 40}, {40, 257}, {185, 257}};
        const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        for (int i = 0; i < 4; ++i) {
            const QColor found = album.pixelColor(places[i]);
            QVERIFY2(qAbs(found.red() - colours[i].red()) < 16 && qAbs(found.green() - colours[i].green()) < 16 &&
                         qAbs(found.blue() - colours[i].blue()) < 16,
                     qPrintable(QString("%1 at %2, %3").arg(found.name()).arg(places[i].x()).arg(places[i].y())));
        }
        if (!PeakBytes::counted()) QSKIP("allocations are counted only under the address sanitizer");
        // Far below the whole picture (which it would hold were it not reduced as it is read).
        QVERIFY2(peak < qint64(header.size.width()) * header.size.height(),
                 qPrintable(QString("%1 bytes at most").arg(peak)));
    }

    // An album picture's decode is bounded by its processor time and its memory; the clock ends
    // only one that the machine starves far past any load. A legal progressive photo decoded on
    // a thread that gets a 75th of a core (its clock runs 75 times its processor time) is taken;
    // one whose clock runs on while it gets nothing is refused, and the message says why.
    void theAlbumDecodesClockCeiling_data() {
        QTest::addColumn<bool>("starved");
        QTest::newRow("a 75th of a core") << false;
        QTest::newRow("no time at all") << true;
    }
    void theAlbumDecodesClockCeiling() {
        QFETCH(bool, starved);
        QTemporaryDir dir;
        const QString source = writtenFile(dir, "Camera.jpg", progressiveJpeg(7000, 5000));
        DecodeStop stop = albumDecodeStop();
        const qint64 startedMs = threadCpuMs();
        qint64 looks = 0;
        stop.clockMs = [starved, startedMs, &looks] {
            return starved ? ++looks * (kAlbumClockCeilingMs + 1) : (threadCpuMs() - startedMs) * 75;
        };
        const AlbumPicture made = makeAlbumPicture(source, kAlbumWidth, "png", stop);
        if (starved) {
            QVERIFY(made.encoded.isEmpty());
            QCOMPARE(made.problem, QString("it cannot be read: its decoding ran for more than 600 s by the clock, far "
                                           "longer than a picture takes on a busy machine; try again when the "
                                           "machine is less busy"));
        } else {
            QCOMPARE(made.problem, QString());
            QCOMPARE(QImage::fromData(made.encoded, "png").width(), kAlbumWidth);
        }
    }

    // The maker holds each of its pictures to that ceiling: one whose clock runs on while its
    // thread gets nothing comes back refused for it.
    void theMakerHoldsItsPicturesToTheClockCeiling() {
        QTemporaryDir dir;
        const QString source = writtenFile(dir, "Camera.jpg", progressiveJpeg(2000, 1500));
        auto looks = std::make_shared<std::atomic<qint64>>(0);
        AlbumPictureMaker maker([looks] { return ++*looks * (kAlbumClockCeilingMs + 1); });
        AlbumPicture made;
        bool came = false;
        QVERIFY(maker.make(source, kAlbumWidth, "png", [&](const AlbumPicture& picture) {
            made = picture;
            came = true;
        }) != nullptr);
        QVERIFY(QTest::qWaitFor([&came] { return came; }, 120000));
        QVERIFY(made.encoded.isEmpty());
        QVERIFY2(made.problem.contains("by the clock"), qPrintable(made.problem));
    }
};

QTEST_MAIN(AlbumPhotosTest)
#include "album_photos_test.moc"
