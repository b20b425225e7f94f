// Colour, text, picture and folder helpers shared by the views, the account pages and the
// sound library download.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "library/album_image.h"
#include "shell/app_start.h"
#include "base/file_utils.h"
#include "base/image_utils.h"
#include "base/open_notices.h"
#include "base/text_utils.h"
#include "notarix.h"

namespace {

// A picture whose columns (or rows) just inside the expected cut are green and just outside red.
QImage markedPicture(int width, int height, const QRect& cut) {
    // The ground stays white, so a cut that is off by one shows white or red at its edge where
    // green is expected.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    // A cut narrower than the picture is marked by columns, otherwise by rows. QRect's right() is
    // left + width - 1: a cut at 121 that is 757 wide ends at 877, so green goes to columns 121
    // and 877 and red to 120 and 878.
    if (cut.width() < width) {
        p.fillRect(cut.left() - 1, 0, 1, height, Qt::red);
        p.fillRect(cut.right() + 1, 0, 1, height, Qt::red);
        p.fillRect(cut.left(), 0, 1, height, Qt::green);
        p.fillRect(cut.right(), 0, 1, height, Qt::green);
    } else {
        // The same for rows: a cut at 340 that is 1320 high ends at 1659, with red in rows 339 and
        // 1660.
        p.fillRect(0, cut.top() - 1, width, 1, Qt::red);
        p.fillRect(0, cut.bottom() + 1, width, 1, Qt::red);
        p.fillRect(0, cut.top(), width, 1, Qt::green);
        p.fillRect(0, cut.bottom(), width, 1, Qt::green);
    }
    return picture;
}

// A JPEG with an Exif orientation: 6 = turn a quarter clockwise to view, 8 = counter-clockwise.
bool writeTurnedJpeg(const QImage& picture, const QString& path, int orientation) {
    // Encodes the picture in memory, splices an Exif segment into the bytes and writes the result.
    // The pixels are left as they are; only the orientation tag says how to turn them.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "jpeg")) return false;
    // The lengths are given because the data holds zero bytes, at which a plain C string would
    // end. They must be changed together with the literals.
    QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08", 14) +  // big-endian TIFF, IFD at 8
                            QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 18);
    // Overwrites the 6 in the second literal, which sits at its offset 11, after the 14 bytes of
    // the first.
    exif[14 + 11] = static_cast<char>(orientation);
    QByteArray segment("\xff\xe1", 2);
    // The segment length is two bytes, high byte first, and counts itself but not the marker: 32
    // bytes of Exif give 34, stored as 0x00 0x22.
    segment.append(static_cast<char>((exif.size() + 2) >> 8)).append(static_cast<char>((exif.size() + 2) & 0xff));
    jpeg.insert(2, segment + exif);  // right after the start-of-image marker
    QFile file(path);
    // A short write counts as a failure, so a truncated picture is not handed to the test.
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

// Makes an empty file; the parent folder must exist. By default a failed QVERIFY here marks the
// test as failed but returns only from this helper, so the caller goes on.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Keeps the order of the list, so comparing the result checks the listing order as well as the
// names.
QStringList relativePaths(const QFileInfoList& files, const QString& root) {
    QStringList out;
    for (const QFileInfo& f : files) out << QDir(root).relativeFilePath(f.filePath());
    return out;
}

}  // namespace

// The slots are independent of each other, and those that need files make them in their own
// temporary folder.
class SharedUtilsTest : public QObject {
    Q_OBJECT
private slots:
    // With its frame the window lies inside the screen's free area, at most 1440 x 900, centred.
    void windowFitsTheAvailableGeometry_data() {
        // Row by row, the frame is taken off the free area, the rest is capped at 1440 x 900, and
        // the framed window is centred. With 4 + 4 px at the sides the framed width is 1448, so it
        // starts at (1600 - 1448) / 2 = 76 and the window itself at 80.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("margins");  // left, top, right, bottom margins as x, y, width, height
        QTest::addColumn<QRect>("window");
        QTest::newRow("1600x900 unframed") << QRect(0, 0, 1600, 900) << QRect() << QRect(80, 0, 1440, 900);
        QTest::newRow("1600x900 with a 44 px title") << QRect(0, 0, 1600, 900) << QRect(4, 40, 4, 4)
                                                     << QRect(80, 40, 1440, 856);
        // Below both caps the window fills the area: 1366 - 2 = 1364 wide, 740 - 44 = 696 high,
        // and its top is 28 for the panel plus 43 for the title.
        QTest::newRow("1366x768 under a panel") << QRect(0, 28, 1366, 740) << QRect(1, 43, 1, 1)
                                                << QRect(1, 71, 1364, 696);
        // The screen's own origin has to be added. The framed size is 1444 x 932, which leaves
        // (2560 - 1444) / 2 = 558 and (1400 - 932) / 2 = 234 around it, and then the frame's 2 and
        // 30 are added.
        QTest::newRow("second screen, large") << QRect(1920, 0, 2560, 1400) << QRect(2, 30, 2, 2)
                                              << QRect(1920 + 558 + 2, 234 + 30, 1440, 900);
    }
    void windowFitsTheAvailableGeometry() {
        QFETCH(QRect, available);
        QFETCH(QRect, margins);
        QFETCH(QRect, window);
        const QMargins frame(margins.x(), margins.y(), margins.width(), margins.height());
        const QRect fitted = fittedWindowGeometry(available, frame);
        QCOMPARE(fitted, window);
        // The result is the window without its frame, so the frame is added back before checking
        // that all of it is on the screen.
        QVERIFY(available.contains(fitted.marginsAdded(frame)));
    }

    // Framed, the window never leaves the screen's free area: on a screen with less room than
    // the smallest window it takes the room there is; with room enough it is at least the
    // smallest window.
    void theWindowFitsASmallScreen_data() {
        // The smallest size is 800 x 600, lowered to the room inside the frame where that is less.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("margins");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QSize>("smallest");
        QTest::newRow("640x480") << QRect(0, 0, 640, 480) << QRect() << QRect(0, 0, 640, 480) << QSize(640, 480);
        QTest::newRow("800x600 with a 22 px title") << QRect(0, 0, 800, 600) << QRect(1, 22, 1, 1)
                                                    << QRect(1, 22, 798, 577) << QSize(798, 577);
        // Width and height are limited separately: 1024 leaves the 800 alone, while the 576 below
        // the panel lowers the 600.
        QTest::newRow("1024x600 under a panel") << QRect(0, 24, 1024, 576) << QRect() << QRect(0, 24, 1024, 576)
                                                << QSize(800, 576);
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << QRect() << QRect(0, 0, 800, 600) << QSize(800, 600);
        // The boundary case: without the frame exactly 800 x 600 is left, so the room and the
        // smallest size coincide.
        QTest::newRow("802x602 with a 1 px frame") << QRect(0, 0, 802, 602) << QRect(1, 1, 1, 1)
                                                   << QRect(1, 1, 800, 600) << QSize(800, 600);
        QTest::newRow("1024x768 with a title") << QRect(0, 0, 1024, 768) << QRect(4, 40, 4, 4)
                                               << QRect(4, 40, 1016, 724) << QSize(800, 600);
    }
    void theWindowFitsASmallScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, margins);
        QFETCH(QRect, window);
        QFETCH(QSize, smallest);
        const QMargins frame(margins.x(), margins.y(), margins.width(), margins.height());
        const QRect fitted = fittedWindowGeometry(available, frame);
        QCOMPARE(fitted, window);
        QVERIFY(available.contains(fitted.marginsAdded(frame)));
        // smallestWindowSize works on the room without the frame, for instance 798 x 577 for an
        // 800 x 600 screen with a 22 px title and 1 px edges.
        const QSize room = available.marginsRemoved(frame).size();
        QCOMPARE(smallestWindowSize(room), smallest);
        // A window below its own minimum size would be enlarged and could then leave the free
        // area.
        QVERIFY(fitted.width() >= smallest.width() && fitted.height() >= smallest.height());
    }

    // The two formats keep red and blue in opposite places, so 0x0000FF is red as a COLORREF and
    // blue as ARGB. An alpha byte of zero is read as opaque, since 0x0000FF must equal plain blue;
    // 0x80 is kept as it is.
    void colours() {
        QCOMPARE(colorFromColorRef(0x0000FF), QColor(Qt::red));
        QCOMPARE(colorFromArgb(0x0000FF), QColor(Qt::blue));
        QCOMPARE(colorFromColorRef(0xFF0000), QColor(Qt::blue));
        QCOMPARE(colorFromArgb(0x80FF0000u), QColor(255, 0, 0, 0x80));
    }

    // Each replaced character becomes one underscore. Korean letters, spaces, brackets, hyphens
    // and dots stay, so song titles remain readable.
    void safeFileNameReplacesThePathCharacters() {
        QCOMPARE(safeFileName("a/b:c?d"), QString("a_b_c_d"));
        QCOMPARE(safeFileName(QString::fromUtf8("아리랑 (Arirang) - 1.2")), QString::fromUtf8("아리랑 (Arirang) - 1.2"));
    }

    // A failed open names its reason in the interface's language, in a user's words.
    void loadReasonsSpeakTheInterfaceLanguage_data() {
        QTest::addColumn<int>("loadError");
        QTest::addColumn<QString>("engineText");
        QTest::newRow("file gone") << int(NX_LOAD_FILE_NOT_FOUND) << "file not found";
        QTest::newRow("unreadable") << int(NX_LOAD_UNREADABLE) << "cannot read the file";
        QTest::newRow("other kind") << int(NX_LOAD_NOT_MIDI) << "not a MIDI file";
        QTest::newRow("a folder") << int(NX_LOAD_FOLDER) << "a folder, not a file";
        QTest::newRow("cut short") << int(NX_LOAD_DAMAGED_CHUNK) << "damaged chunk (track 2)";
        // This engine text contains the word "engine", so handing it through unchanged would fail
        // the check in the test.
        QTest::newRow("no notes") << int(NX_LOAD_NO_SONG) << "no song the engine can notate";
    }
    void loadReasonsSpeakTheInterfaceLanguage() {
        QFETCH(int, loadError);
        QFETCH(QString, engineText);
        QStringList reasons;
        for (const QLocale::Language language : {QLocale::English, QLocale::French, QLocale::Korean, QLocale::Chinese}) {
            const QString reason = loadReasonText(loadError, engineText, language);
            // The reasons collected so far must not contain the new one, so a language that falls
            // back to another's text fails, as does the engine's text repeated for two languages.
            QVERIFY2(!reason.isEmpty() && !reason.contains("engine") && !reasons.contains(reason), qPrintable(reason));
            reasons << reason;
        }
        // A limit's reason, with its numbers, keeps the engine's words.
        const QString limit = "too many tracks (5000, at most 4096)";
        QCOMPARE(loadReasonText(NX_LOAD_TOO_MANY_TRACKS, limit, QLocale::French), limit);
    }

    void emailAddresses_data() {
        // The whole text has to be an address, so words around it or one trailing space make it
        // invalid. Endings of two and four letters pass ("co", "info"); one letter ("c") and six
        // ("museum") do not.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("mixed case") << "User@Example.COM" << true;
        QTest::newRow("two-letter end") << "a@b.co" << true;
        QTest::newRow("four-letter end") << "first.last+tag@mail.example.info" << true;
        QTest::newRow("no dot in the domain") << "a@b" << false;
        QTest::newRow("five-letter end") << "a@b.museum" << false;
        QTest::newRow("one-letter end") << "a@b.c" << false;
        QTest::newRow("no name") << "@b.co" << false;
        QTest::newRow("two at signs") << "a@b@c.co" << false;
        QTest::newRow("text around") << "mail a@b.co now" << false;
        QTest::newRow("trailing space") << "a@b.co " << false;
        QTest::newRow("empty") << "" << false;
    }
    void emailAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(text), valid);
    }

    void albumCut_data() {
        // The cut is 1.32 times as high as it is wide, rounded down and centred. A height of 1000
        // gives 1000 / 1.32 = 757 wide, starting at (1000 - 757) / 2 = 121. The tall picture keeps
        // its width and loses rows: 1320 high, from (2000 - 1320) / 2 = 340.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("cut");
        QTest::newRow("square") << QSize(1000, 1000) << QRect(121, 0, 757, 1000);
        QTest::newRow("landscape") << QSize(1600, 900) << QRect(459, 0, 681, 900);
        QTest::newRow("tall") << QSize(1000, 2000) << QRect(0, 340, 1000, 1320);
    }
    void albumCut() {
        QFETCH(QSize, picture);
        QFETCH(QRect, cut);
        const QImage album = extractImageWithGoldRatio(markedPicture(picture.width(), picture.height(), cut));
        QCOMPARE(album.size(), cut.size());
        // The green marks sit on the cut's edges, the red ones fell outside.
        const QPoint last(album.width() - 1, album.height() - 1);
        QCOMPARE(album.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(album.pixelColor(last), QColor(Qt::green));
    }

    void albumPictureIsCutScaledAndEncoded() {
        QTemporaryDir dir;
        const QString source = dir.filePath("cover.png");
        QVERIFY(markedPicture(1000, 1000, QRect(121, 0, 757, 1000)).save(source));
        const AlbumPicture made = makeAlbumPicture(source, 200, "png", DecodeStop());
        const QImage saved = QImage::fromData(made.encoded, "png");
        QCOMPARE(saved.width(), 200);
        // The 757 x 1000 cut scaled to 200 wide would be 264.2 high, so one pixel of rounding is
        // allowed.
        QVERIFY(qAbs(saved.height() - 1000 * 200 / 757.0) <= 1);
    }

    void albumPictureStandsUpright_data() {
        // A clockwise turn brings the left side, which is red, to the top; the turn back brings it
        // to the bottom.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("redOnTop");
        QTest::newRow("quarter turn clockwise") << 6 << true;
        QTest::newRow("quarter turn back") << 8 << false;
    }
    void albumPictureStandsUpright() {
        QFETCH(int, orientation);
        QFETCH(bool, redOnTop);
        QTemporaryDir dir;
        const QString source = dir.filePath("portrait.jpg");
        // Stored lying on its side with the red half left.
        QImage lying(2000, 1000, QImage::Format_RGB32);
        lying.fill(Qt::blue);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is saved.
        QPainter(&lying).fillRect(0, 0, 1000, 1000, Qt::red);
        QVERIFY(writeTurnedJpeg(lying, source, orientation));
        const QImage album = QImage::fromData(makeAlbumPicture(source, 100, "jpeg", DecodeStop()).encoded, "jpeg");
        // Upright the picture is 1000 x 2000, cut to 1000 x 1320 and scaled to 100 x 132. A
        // picture left lying would give the same size, so only the colours below prove the turn.
        QCOMPARE(album.size(), QSize(100, 132));
        // JPEG does not keep colours exactly, hence a threshold in place of an exact match.
        const auto isRed = [&album](int x, int y) { return album.pixelColor(x, y).red() > 200; };
        // Both sides are sampled near the top and the bottom, because an unturned picture would
        // differ between left and right. The colours meet at the middle, row 66, far from rows 5
        // and 127.
        for (const int x : {5, 95}) {
            QCOMPARE(isRed(x, 5), redOnTop);
            QCOMPARE(isRed(x, 127), !redOnTop);
        }
    }

    void unreadableAlbumPictureMakesNothing() {
        QTemporaryDir dir;
        const QString source = dir.filePath("broken.png");
        QFile broken(source);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        // Bad content and a missing file must look alike to the caller: no bytes, a problem text,
        // and not marked as stopped.
        for (const QString& from : {source, dir.filePath("missing.png")}) {
            const AlbumPicture made = makeAlbumPicture(from, 100, "png", DecodeStop());
            QVERIFY(made.encoded.isEmpty());
            QVERIFY(!made.problem.isEmpty());
            QVERIFY(!made.stopped);
        }
        // A valid picture replaces the broken one, so the empty result that follows can only come
        // from the width of 0.
        QVERIFY(markedPicture(100, 100, QRect(12, 0, 75, 100)).save(source));
        QVERIFY(makeAlbumPicture(source, 0, "png", DecodeStop()).encoded.isEmpty());
    }

    // A picture whose making is stopped from outside makes nothing and says it was stopped.
    void albumPictureStoppedMakesNothing() {
        QTemporaryDir dir;
        const QString source = dir.filePath("cover.png");
        QVERIFY(markedPicture(1000, 1000, QRect(121, 0, 757, 1000)).save(source));
        // Set before the call, so the outcome does not depend on timing. The stop holds only a
        // pointer to the flag, which must outlive the call.
        const std::atomic<bool> stopped{true};
        DecodeStop stop;
        // The null entry checks that an unused place in the flags is tolerated and does not hide
        // the one that is set.
        stop.flags = {nullptr, &stopped};
        const AlbumPicture made = makeAlbumPicture(source, 200, "png", stop);
        QVERIFY(made.encoded.isEmpty());
        QVERIFY(made.stopped);
    }

    void filesAreListedDepthFirst() {
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(QDir(root).mkpath("b/inner"));
        QVERIFY(QDir(root).mkpath("empty"));
        touch(root + "/a.txt");
        touch(root + "/b/inner/deep.dat");
        touch(root + "/b/middle.dat");
        touch(root + "/c.txt");
        QFileInfoList files;
        listFilesRecursive(&files, root);
        // Files and folders are sorted together by name, and a folder's content appears at the
        // folder's place: "b/inner" comes before "b/middle.dat", and both before "c.txt". The
        // empty folder adds nothing.
        QCOMPARE(relativePaths(files, root), QStringList({"a.txt", "b/inner/deep.dat", "b/middle.dat", "c.txt"}));
        QFileInfoList none;
        listFilesRecursive(&none, root + "/missing");
        QVERIFY(none.isEmpty());
    }

    void folderLinksAreNotFollowed() {
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(QDir(root).mkpath("songs"));
        touch(root + "/songs/one.mid");
        // A link back up would list the same tree again and again.
        QVERIFY(QFile::link(root, root + "/songs/loop"));
        QFileInfoList files;
        listFilesRecursive(&files, root);
        // The link is neither entered nor listed as an entry of its own.
        QCOMPARE(relativePaths(files, root), QStringList({"songs/one.mid"}));
    }

    void deepFoldersStopAtTheDepthLimit() {
        QTemporaryDir dir;
        QString folder = dir.path();
        // Puts one file in each folder from depth 0, the root, to three levels past the limit. The
        // file comes first in the loop because its folder was made in the round before.
        for (int depth = 0; depth <= kMaxFolderDepth + 3; ++depth) {
            touch(folder + "/f.txt");
            folder += "/d";
            QVERIFY(QDir().mkpath(folder));
        }
        QFileInfoList files;
        listFilesRecursive(&files, dir.path());
        // Depths 0 up to and including the limit are listed, hence the + 1; the three deeper files
        // are left out.
        QCOMPARE(files.size(), kMaxFolderDepth + 1);
    }
};

QTEST_MAIN(SharedUtilsTest)
#include "shared_utils_test.moc"
