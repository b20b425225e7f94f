// The score view over the recording engine fake: throttling, layout sizes, page records,
// beat windows and the play cursor.
#include <QtTest>

#include <memory>

#include "fake_notarix.h"
#include "shell/pstmgr.h"
#include "test_home.h"
#include "views/staff_setting.h"
#include "views/staff_view.h"

// One manager lives for the whole run, while each test and data row gets default settings and a
// new view. The view works directly on settings_, so tests change its fields to steer drawing and
// read them to see what the view stored.
class StaffViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mgr_ = std::make_unique<PstMgr>(); }
    // Ends the manager while the temporary folder in home_ still exists.
    void cleanupTestCase() { mgr_.reset(); }

    void init() {
        fakenx::reset();
        // StaffView keeps some state for the process rather than for the view, so a new view alone
        // would not give a fresh start.
        StaffView::resetProcessState();
        settings_ = StaffSetting();
        view_ = std::make_unique<StaffView>();
        view_->setSettings(&settings_);
    }

    void initConfiguresTheEngineForTheScreen() {
        view_->init("bg.png");
        const std::vector<std::string> expected = {
            "NX_Init()", "NX_SetStaffStyle(1, 0)", "NX_SetMaxPartCnt(4)", "NX_SetIncreaseFont(2, 5, 4)",
            "NX_ShowAllPartNo(0)", "NX_SetPianoMode(1)", "NX_SetIncreaseFinger(-3)", "NX_SetIncreaseDynMark(0)",
            "NX_SetIncreaseInfo(0)", "NX_SetMaxHeight(278)", "NX_SetBallanceNote(1)", "NX_SetLastSleepPartDelete(1)",
            "NX_SetSleepPartDelInPrint(1)", "NX_SetLyricFont(Gulim)", "NX_SetCodeFont(Malgun Gothic)"};
        const auto& calls = fakenx::state().calls;
        // Checked first because the next line copies that many calls from the front of the log.
        // Only this opening run is compared in order; the colours are looked up by name.
        QVERIFY(calls.size() > expected.size());
        QCOMPARE(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
        // In hexadecimal the three colours are 0xFF0000FF, 0xFF64C864 and 0xFFFF64FF.
        QCOMPARE(fakenx::last("NX_SetRtColors"), std::string("NX_SetRtColors(4278190335, 4284794980, 4294927615)"));
    }

    // While a song loads on its own thread nothing here calls the engine: a resize is laid out
    // once the load ends, and a draw waits for the next.
    void aHeldEngineIsNotCalledAndAResizeWaitsForItsRelease() {
        view_->setViewSize(400, 300);
        view_->songLoaded = 1;
        view_->holdEngine(true);
        // Cleared once the hold is on, so an empty log means that neither the resize nor the
        // forced draw got through.
        fakenx::state().calls.clear();
        view_->setViewSize(640, 480);
        view_->draw(500, true);
        QVERIFY(fakenx::state().calls.empty());
        view_->holdEngine(false);
        // The release lays the page out once, for the size that arrived during the hold. A second
        // hold and release with no resize between them must leave this count at 1.
        QCOMPARE(fakenx::count("NX_ResizeStaff"), 1);
        QCOMPARE(view_->width(), 640);
        // Released with no resize held, nothing is laid out again.
        view_->holdEngine(true);
        view_->holdEngine(false);
        QCOMPARE(fakenx::count("NX_ResizeStaff"), 1);
    }

    void drawsAreThrottledToFortyMilliseconds() {
        view_->setViewSize(400, 300);
        fakenx::state().calls.clear();
        const struct {
            int time;
            // The gap is measured from the last time drawn, not the last time asked for. 120 is 20
            // ms after 100 and is skipped; 140 is 40 ms after 100 and is drawn. 110 goes backwards
            // and is drawn at once, -1 is forced, and 115 is drawn although it is only 5 ms after
            // 110, because the forced draw came between.
            bool drawn;
        } steps[] = {{100, true}, {120, false}, {140, true}, {110, true}, {-1, true}, {115, true}};
        for (const auto& step : steps) {
            // The engine's time update serves as the sign of a draw, so its count is compared
            // before and after each step.
            const int before = fakenx::count("NX_UpdateTime");
            view_->drawPage(step.time, step.time < 0);
            QVERIFY2((fakenx::count("NX_UpdateTime") > before) == step.drawn, qPrintable(QString::number(step.time)));
        }
        QCOMPARE(fakenx::last("NX_UpdateTime"), std::string("NX_UpdateTime(115)"));
        QCOMPARE(view_->currentTime(), 115);
    }

    void aNegativeTimeRedrawsAtTheCurrentTime() {
        view_->setViewSize(400, 300);
        view_->drawPage(3000, false);
        // The negative time stands for the position of the last draw, so the engine is asked for
        // 3000 again and never sees -1.
        view_->drawPage(-1, true);
        QCOMPARE(fakenx::last("NX_UpdateTime"), std::string("NX_UpdateTime(3000)"));
    }

    void noteSizeGivesTheMaximumHeight_data() {
        QTest::addColumn<int>("noteSize");
        QTest::addColumn<int>("height");
        // 278 is also the height that init() sends with default settings, whose note size is 30.
        QTest::newRow("30") << 30 << 278;
        QTest::newRow("100") << 100 << 695;
    }
    void noteSizeGivesTheMaximumHeight() {
        QFETCH(int, noteSize);
        QFETCH(int, height);
        view_->setMaxHeight(noteSize);
        QCOMPARE(fakenx::last("NX_SetMaxHeight"), "NX_SetMaxHeight(" + std::to_string(height) + ")");
    }

    void zoomBelowOneStopsAtTheSmallestHeight() {
        // With true the zoom reaches the engine but is not stored, so the size stays 30. With
        // false it is stored: 30 * 0.01 stops at 1, then 1 * 500 stops at 100. Their heights are
        // 105 and 695.
        view_->zoomNoteSize(0.01, true);
        QCOMPARE(settings_.mNoteSize, 30);
        QCOMPARE(fakenx::last("NX_SetMaxHeight"), std::string("NX_SetMaxHeight(105)"));
        view_->zoomNoteSize(0.01, false);
        QCOMPARE(settings_.mNoteSize, 1);
        view_->zoomNoteSize(500, false);
        QCOMPARE(settings_.mNoteSize, 100);
        QCOMPARE(fakenx::last("NX_SetMaxHeight"), std::string("NX_SetMaxHeight(695)"));
    }

    // The settings page's "-" and "+" scale by 0.9 and 1.1: every click moves the size, small
    // sizes by one, down to the smallest and back up to the largest.
    void noteSizeStepsMoveEveryClickOverTheWholeRange() {
        QList<int> down;
        for (int click = 0; click < 40; ++click) {
            const int before = settings_.mNoteSize;
            view_->zoomNoteSize(0.9, false);
            // There are more clicks than the range needs, so the check stops applying once the
            // smallest size is reached and further clicks have nowhere to go.
            if (before > StaffSetting::kMinNoteSize) QVERIFY2(settings_.mNoteSize < before, qPrintable(QString::number(before)));
            down << settings_.mNoteSize;
        }
        // Products lose their decimals: 27 * 0.9 = 24.3 gives 24, and 24 * 0.9 = 21.6 gives 21.
        QCOMPARE(down.mid(0, 12), (QList<int>{27, 24, 21, 18, 16, 14, 12, 10, 9, 8, 7, 6}));
        QCOMPARE(settings_.mNoteSize, StaffSetting::kMinNoteSize);
        QList<int> up;
        for (int click = 0; click < 60; ++click) {
            const int before = settings_.mNoteSize;
            view_->zoomNoteSize(1.1, false);
            if (before < StaffSetting::kMaxNoteSize) QVERIFY2(settings_.mNoteSize > before, qPrintable(QString::number(before)));
            up << settings_.mNoteSize;
        }
        // Cutting the decimals alone would hold small sizes in place, since 1 * 1.1 = 1.1 gives 1
        // again. Such a click moves by one instead, so 9 goes to 10 although 9.9 would be cut to
        // 9.
        QCOMPARE(up.mid(0, 12), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
        QCOMPARE(settings_.mNoteSize, StaffSetting::kMaxNoteSize);
    }

    void automaticSpacingAsksForSevenMeasures() {
        view_->setStaffStyle(1, 5);
        // Style 1 turns the spacing of 5 into a maximum of 7 measures and sends 0 as the style's
        // second value. Style 2 passes the 5 on unchanged. No view size has been set, and neither
        // call lays the page out.
        QCOMPARE(fakenx::last("NX_SetMaxPartCnt"), std::string("NX_SetMaxPartCnt(7)"));
        QCOMPARE(fakenx::last("NX_SetStaffStyle"), std::string("NX_SetStaffStyle(1, 0)"));
        view_->setStaffStyle(2, 5);
        QCOMPARE(fakenx::last("NX_SetStaffStyle"), std::string("NX_SetStaffStyle(2, 5)"));
        QCOMPARE(fakenx::count("NX_ResizeStaff"), 0);
    }

    void layoutLeavesTheMargins() {
        view_->setViewSize(1024, 720);
        // The engine gets 13 less in width and 10 less in height, while the image keeps the full
        // view size.
        QCOMPARE(fakenx::last("NX_ResizeStaff"), std::string("NX_ResizeStaff(1011, 710)"));
        QVERIFY(view_->displayImage() != nullptr);
        QCOMPARE(view_->displayImage()->size(), QSize(1024, 720));
    }

    void beforeASizeNothingIsPainted() {
        fakenx::state().page = {fakenx::record(kNoteItemLine, 0, 0)};
        view_->drawPage(500, true);
        QVERIFY(view_->displayImage() == nullptr);
        // The fake has a record ready, so a count of 0 shows that the page was not even read
        // without a size.
        QCOMPARE(fakenx::count("NX_GetNoteItem"), 0);
    }

    void recordsAreShiftedAndLyricsLowered() {
        NoteItem lyric = fakenx::record(kNoteItemText, 50, 300);
        // Both records are text at the same x; lineTag is what tells the lyric (2) from the chord
        // (0). Each moves 3 to the right. The lyric goes from 300 to 314, but the chord only from
        // 100 to 105, with mChordLift at 3.
        lyric.lineTag = 2;
        NoteItem chord = fakenx::record(kNoteItemText, 50, 100);
        chord.lineTag = 0;
        fakenx::state().page = {lyric, chord};
        settings_.mChordLift = 3;
        view_->setViewSize(600, 500);
        view_->drawPage(0, true);
        QCOMPARE(view_->pageRecordCount(), 2);
        QCOMPARE(view_->pageRecords()[0].y[0], 314);
        QCOMPARE(view_->pageRecords()[0].x[0], 53);
        QCOMPARE(view_->pageRecords()[1].y[0], 105);
    }

    void aBeatIsReportedOnce() {
        fakenx::setMeasures(2, 4);
        view_->setMeasureInfos(fakenx::state().measures.data(), 2);
        int answers = 0;
        int firstTrue = -1;
        // The range holds a single beat, at 500. That time itself does not count as new: the first
        // true answer comes at the next step, 505, and the following ones stay false.
        for (int t = 500; t < 1000; t += 5) {
            if (view_->isNewBeat(t)) {
                ++answers;
                if (firstTrue < 0) firstTrue = t;
            }
        }
        QCOMPARE(answers, 1);
        QCOMPARE(firstTrue, 505);
        view_->songEndMs = 4000;
        int cursorBeats = 0;
        // At 120 beats a minute a beat lasts 500 ms, so 4000 ms hold 8 of them.
        for (int t = 0; t < 4000; t += 5) cursorBeats += view_->isNewCursorBeat(t, 120) ? 1 : 0;
        QCOMPARE(cursorBeats, 8);
    }

    void flowBarStopsBeforeTheSongEnd() {
        settings_.mTickType = 1;
        settings_.mTickColor = 0xFF0000FF;
        view_->songEndMs = 8000;
        fakenx::state().page = {fakenx::record(kNoteItemLine, 0, 0)};
        fakenx::state().posX = 120;
        view_->setViewSize(400, 300);
        view_->draw(7990, true);
        // The time is held 20 ms before the end: 7990 becomes 8000 - 20 = 7980.
        QCOMPARE(fakenx::last("NX_TimeToPos"), std::string("NX_TimeToPos(7980)"));
        const QImage& image = *view_->displayImage();
        // y = 60 + top margin 10 - first track 40; height = slider 60 - staves space 10.
        QCOMPARE(countPixels(image, QRect(120, 30, 3, 50), QColor(0, 0, 255)), 150);
        QCOMPARE(image.pixelColor(123, 50), QColor(Qt::white));
    }

    void theCursorIsErasedByThePageCopy() {
        fakenx::state().page = {fakenx::record(kNoteItemLine, 0, 0)};
        fakenx::state().cursorX = 100;
        view_->setViewSize(400, 300);
        view_->draw(0, true);
        // The cursor starts at x = 100, so it must be wide enough for the pixel probed at 101 to
        // lie inside it.
        QVERIFY(view_->cursorWidth() > 2);
        QVERIFY(view_->displayImage()->pixelColor(101, 40) != QColor(Qt::white));
        fakenx::state().cursorX = 300;
        // The page is not laid out again for the cursor's move: this redraw at the current time
        // has to cover the old cursor with the stored page before drawing the new one at 300.
        view_->draw(-1, true);
        QCOMPARE(view_->displayImage()->pixelColor(101, 40), QColor(Qt::white));
    }

    void aStaffViewModeIsKeptOnlyWhenTheEngineTakesIt() {
        fakenx::state().visibleTracks = 3;
        QVERIFY(view_->setStaffViewMode(NX_VIEW_NOTE_TRACKS));
        QCOMPARE(fakenx::last("NX_SetStaffViewMode"), std::string("NX_SetStaffViewMode(21, 1)"));
        QCOMPARE(settings_.mViewMode, NX_VIEW_NOTE_TRACKS);
        QCOMPARE(view_->visibleTrackCount(), 3);

        fakenx::state().viewModeAccepted = false;
        // The fake now answers 2 tracks, so the 3 still read below shows that a refused mode
        // leaves the track count alone as well as the setting.
        fakenx::state().visibleTracks = 2;
        QVERIFY(!view_->setStaffViewMode(3));
        QCOMPARE(settings_.mViewMode, NX_VIEW_NOTE_TRACKS);
        QCOMPARE(view_->visibleTrackCount(), 3);
    }

private:
    // Members end in reverse order: the view goes before the settings it points to, and the
    // manager before its folder.
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
    StaffSetting settings_;
    std::unique_ptr<StaffView> view_;
};

QTEST_MAIN(StaffViewTest)
#include "staff_view_test.moc"
