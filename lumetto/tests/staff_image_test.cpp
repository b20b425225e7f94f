// The score item: seeks, size changes, whole-size painting, double-clicks and the manager's
// forwarders.
#include <QMouseEvent>
#include <QtTest>

#include <memory>

#include "fake_notarix.h"
#include "base/app_globals.h"
#include "shell/pstmgr.h"
#include "test_home.h"
#include "views/print_setting.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

// Takes the place of eventReceiver, which is a plain QObject pointer, so the slot is reached
// through Qt's meta-object and its name has to stay playPause.
class PlayPauseRecorder : public QObject {
    Q_OBJECT
public:
    int requests = 0;
public slots:
    void playPause() { ++requests; }
};

namespace {

// A filled square over the top-left quarter of an 800 x 600 view.
NoteItem quarterSquare() {
    NoteItem r = fakenx::record(kNoteItemPolygon, 0, 0);
    // The corners stop just short of the quarter's edges at 400 and 300, so pixel checks must stay
    // inside 397 x 290.
    const int xs[] = {0, 397, 397, 0};
    const int ys[] = {0, 0, 290, 290};
    for (int k = 0; k < 4; ++k) r.x[k] = xs[k], r.y[k] = ys[k];
    r.fill = 1;
    r.colour = 0xFF0000FF;
    return r;
}

// Calls paint() directly, without a window, on an image of the item's current size. The white fill
// means that a pixel the item leaves alone reads as white.
QImage paintItem(StaffImage& item) {
    QImage image(static_cast<int>(item.width()), static_cast<int>(item.height()), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

}  // namespace

// One manager, and with it one view, serves all the tests, while each test gets a new item.
// Whatever a test changes in the view or the fake engine therefore has to be put back in init().
class StaffImageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        primaryScreenSize = QSize(1920, 1080);
        mgr_ = std::make_unique<PstMgr>();
    }
    void cleanupTestCase() {
        // The item goes before the manager it was registered with.
        item_.reset();
        mgr_.reset();
    }

    void init() {
        fakenx::reset();
        StaffView::resetProcessState();
        view().setStaffSize(0, 0);
        // Cleared after the view has been reset, so that calls caused by the reset don't count
        // towards a test's totals.
        fakenx::state().calls.clear();
        item_ = std::make_unique<StaffImage>();
        mgr_->setStaffCanvas(item_.get());
        view().songLoaded = 0;
        view().songEndMs = 0;
    }

    void aSeekRedrawsAtItsShareOfTheSongWithForce() {
        view().setViewSize(800, 600);
        view().songLoaded = 1;
        view().songEndMs = 200000;
        fakenx::state().page = {quarterSquare()};
        // With the page reported as unchanged, the single NX_GetScorePage expected below can only
        // come from a forced redraw.
        fakenx::state().pageChanged = false;
        // The position is in thousandths of the song: 500 of 1000 in 200000 ms gives 100000 ms.
        item_->timeChanged(500);
        QCOMPARE(item_->currentTime(), 100000);
        QCOMPARE(fakenx::last("NX_UpdateTime"), std::string("NX_UpdateTime(100000)"));
        QCOMPARE(fakenx::count("NX_GetScorePage"), 1);
    }

    void theSameSizeTwiceRelaysOutOnce() {
        item_->sizeChanged(800, 600);
        const int once = fakenx::count("NX_ResizeStaff");
        item_->sizeChanged(800, 600);
        // A zero width is ignored like a repeated size: no new layout, and the view stays 800
        // wide.
        item_->sizeChanged(0, 600);
        QCOMPARE(fakenx::count("NX_ResizeStaff"), once);
        // Keeps the comparison above from passing merely because no resize ever reached the
        // engine.
        QVERIFY(once >= 1);
        QCOMPARE(view().width(), 800);
    }

    void wholeSizeModeIgnoresSizesAndScales() {
        item_->sizeChanged(800, 600);
        view().songLoaded = 1;
        fakenx::state().page = {quarterSquare()};
        item_->UpdateStaffImage(0, true);
        // The item is now half the view's size each way. Painted unscaled, it shows the view's
        // top-left 400 x 300, so (300, 225) lies inside the square.
        item_->setWidth(400);
        item_->setHeight(300);
        const QImage natural = paintItem(*item_);
        QCOMPARE(natural.pixelColor(300, 225), QColor(0, 0, 255));

        item_->setWholeSizeMode(true);
        const int resizes = fakenx::count("NX_ResizeStaff");
        item_->sizeChanged(400, 300);
        QCOMPARE(fakenx::count("NX_ResizeStaff"), resizes);
        const QImage scaled = paintItem(*item_);
        // At half scale (100, 75) shows view point (200, 150), inside the square, while (300, 225)
        // shows (600, 450), outside it.
        QCOMPARE(scaled.pixelColor(100, 75), QColor(0, 0, 255));
        QCOMPARE(scaled.pixelColor(300, 225), QColor(Qt::white));
    }

    void nothingIsPaintedWhileTallerThanTheScreen() {
        item_->sizeChanged(800, 600);
        view().songLoaded = 1;
        fakenx::state().page = {quarterSquare()};
        item_->UpdateStaffImage(0, true);
        item_->setWidth(400);
        // 1200 exceeds the screen height of 1080 set in initTestCase, and that alone should
        // suppress the square.
        item_->setHeight(1200);
        QCOMPARE(countPixels(paintItem(*item_), QRect(0, 0, 400, 1200), QColor(0, 0, 255)), 0);
    }

    void withoutASongTheBackgroundPictureShows() {
        item_->sizeChanged(800, 600);
        item_->UpdateStaffImage(0, true);
        const QImage* image = view().displayImage();
        QVERIFY(image != nullptr);
        // More than 1000 of the 480000 pixels must be non-white, which tells a drawn picture from
        // a blank view without depending on its content.
        QVERIFY(countPixels(*image, image->rect(), Qt::white) < 800 * 600 - 1000);
        QCOMPARE(fakenx::count("NX_UpdateTime"), 0);
    }

    void aDoubleClickTogglesPlaybackAndAClickDoesNot() {
        PlayPauseRecorder recorder;
        QObject* const previous = eventReceiver;
        eventReceiver = &recorder;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QVERIFY(item_->event(&press));
        QCOMPARE(recorder.requests, 0);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QVERIFY(item_->event(&twice));
        QCOMPARE(recorder.requests, 1);
        // The recorder lives on this test's stack, so the global pointer must be restored before
        // it goes out of scope.
        eventReceiver = previous;
    }

    void theManagerKeepsThePrintLyricSizeWithinTen() {
        mgr_->lyricSizeChanged(12);
        QCOMPARE(mgr_->staffSetting().mLyricSize, 12);
        // Only the print size is capped at 10; the staff setting and the engine both get the full
        // 12.
        QCOMPARE(PrintSetting::instance()->printLyricSize, 10);
        QCOMPARE(fakenx::last("NX_SetIncreaseFont"), std::string("NX_SetIncreaseFont(2, 12, 4)"));
    }

    // Lyrics hidden from print stay hidden whichever way the lyric size changes, and come back
    // at the size chosen meanwhile.
    void hiddenLyricsStayHiddenAfterALyricSizeChange_data() {
        QTest::addColumn<bool>("fromHost");
        QTest::newRow("the page's slider") << false;
        QTest::newRow("a cast host") << true;
    }
    void hiddenLyricsStayHiddenAfterALyricSizeChange() {
        QFETCH(bool, fromHost);
        // The argument reads as a hide flag: 1 hides the lyrics, which is stored as a print size
        // of 0, and 0 shows them again.
        mgr_->showLyricInPrint(1);
        QCOMPARE(PrintSetting::instance()->printLyricSize, 0);
        if (fromHost) mgr_->staffSetting().setLyricSize(7);
        else mgr_->lyricSizeChanged(7);
        QCOMPARE(mgr_->staffSetting().mLyricSize, 7);
        QCOMPARE(PrintSetting::instance()->printLyricSize, 0);
        mgr_->showLyricInPrint(0);
        // 7 is below the print cap of 10, so it comes back unchanged.
        QCOMPARE(PrintSetting::instance()->printLyricSize, 7);
    }

private:
    StaffView& view() { return *mgr_->staffView(); }

    // Declared first, so it is built before the manager and destroyed after it.
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
    std::unique_ptr<StaffImage> item_;
};

// The Q_OBJECT classes are defined in this .cpp, so the moc output has to be included at its end.
QTEST_MAIN(StaffImageTest)
#include "staff_image_test.moc"
