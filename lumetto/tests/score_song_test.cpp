// The score view over the real engine: section marks, count-in and lead-in on small songs.
#include <QtTest>

#include <memory>
#include <set>

#include "shell/pstmgr.h"
#include "test_home.h"
#include "tests/support/smf_builder.h"
#include "views/score_song.h"
#include "views/staff_setting.h"
#include "views/staff_view.h"

namespace {

using testsupport::SmfBuilder;

// Eight 4/4 measures at 480 ticks a quarter and 120 BPM, a whole note each: 2000 ms a measure.
QString eightMeasures() {
    // NoteOn and NoteOff take the ticks since the previous event, so a note starts where the one
    // before it ends. A note of 1920 ticks is four quarters of 500 ms, and eight of them end at
    // 15360, the tick at which the tempo track closes.
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(15360);
    auto& melody = b.Track().Name("Melody");
    for (int m = 0; m < 8; ++m) melody.NoteOn(0, 0, 60 + m, 100).NoteOff(1920, 0, 60 + m);
    return QString::fromStdString(b.WriteTempFile("lumetto_eight_measures"));
}

// A RAP1 part whose first note falls on beat 4 of measure 0, over four measures of 4/4.
QString rapFromBeatFour() {
    // The first note starts at tick 1440, three quarters in, and ends on the bar line at 1920.
    // Eight quarters then fill measures 1 and 2 up to tick 5760, which leaves measure 3 without
    // notes before the end at 7680.
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(7680);
    auto& rap = b.Track().Name("RAP1");
    rap.NoteOn(1440, 0, 67, 100).NoteOff(480, 0, 67);
    for (int beat = 0; beat < 8; ++beat) rap.NoteOn(0, 0, 67 + beat % 3, 100).NoteOff(480, 0, 67 + beat % 3);
    return QString::fromStdString(b.WriteTempFile("lumetto_rap_beat_four"));
}

// The measure each greyed rectangle closes, by the measure-boundary records of the page.
std::set<int> greyedMeasures(const StaffView& view) {
    // A rectangle whose right edge meets no measure boundary adds nothing here, so a partly greyed
    // measure shows up in the number of marks but not in this set.
    std::set<int> measures;
    for (const QRectF& mark : view.sectionMarks()) {
        for (int i = 0; i < view.pageRecordCount(); ++i) {
            const NoteItem& r = view.pageRecords()[i];
            // The boundary line must lie within the rectangle's height as well as at its right
            // edge, because lines of music further up or down the page can have a boundary at the
            // same x.
            if (r.value == 1 && std::abs(r.x[0] - mark.right()) < 1 && r.y[0] >= mark.top() - 1 &&
                r.y[1] <= mark.bottom() + 1)
                measures.insert(int{r.tag1});
        }
    }
    return measures;
}

}  // namespace

// One manager serves the whole run, so init() has to undo what the previous test left in the view,
// the section and the settings.
class ScoreSongTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mgr_ = std::make_unique<PstMgr>(); }
    void cleanupTestCase() { mgr_.reset(); }

    void init() {
        StaffView::resetProcessState();
        view().clearSectionRepeat();
        // The accessor returns a reference, so this resets the manager's own settings, among them
        // the mCountInType that two tests set to 1.
        settings() = StaffSetting();
        view().setViewSize(1600, 700);
    }

    void aSongOpensIntoAReadablePage() {
        LeadIn leadIn;
        QVERIFY(openSongInView(view(), nullptr, eightMeasures(), &leadIn));
        QCOMPARE(view().songLoaded, 1);
        QCOMPARE(view().measureCount, 8);
        QCOMPARE(view().songEndMs, 16000);
        const QImage& image = *view().displayImage();
        // A loaded song could still give an empty page, so the black pixels show that notes and
        // staves were really drawn.
        QVERIFY(countPixels(image, image.rect(), Qt::black) > 500);
    }

    void aSectionGreysTheMeasuresOutsideIt() {
        QVERIFY(openSongInView(view(), nullptr, eightMeasures(), nullptr));
        // Parts count from 0 and beats from 1: parts 2 to 3 run from 4000 to 8000 ms, and a start
        // asked for 20 ms early gives 3980.
        view().setSectionFirstPart(2);
        view().setSectionLastPart(3);
        view().setSectionFirstBeat(1);
        view().setSectionLastBeat(4);
        view().toggleSectionRepeat();
        view().draw(-1, true);
        QCOMPARE(view().sectionStartTime(20), 3980);
        QCOMPARE(view().sectionEndTime(), 8000);
        QCOMPARE(greyedMeasures(view()), (std::set<int>{0, 1, 4, 5, 6, 7}));
        const QImage& image = *view().displayImage();
        const QColor grey(0xE9, 0xE9, 0xE9);
        for (const QRectF& mark : view().sectionMarks())
            QVERIFY(countPixels(image, mark.toRect(), grey, 2) > 10);
        QVERIFY(view().needsCountIn(3980));
        QVERIFY(!view().needsCountIn(1000));
        QCOMPARE(view().countInBeats(), 4);
    }

    void aSectionStartingOnBeatThreeGreysTheOpeningOfItsMeasure() {
        QVERIFY(openSongInView(view(), nullptr, eightMeasures(), nullptr));
        view().setSectionFirstPart(1);
        view().setSectionLastPart(7);
        view().setSectionFirstBeat(3);
        view().setSectionLastBeat(4);
        view().toggleSectionRepeat();
        view().draw(-1, true);
        // The mark over measure 0 ends on its bar line. The second mark covers beats 1 and 2 of
        // measure 1 and stops inside it, so it is counted among the marks but closes no measure.
        QCOMPARE(greyedMeasures(view()), (std::set<int>{0}));
        QCOMPARE(static_cast<int>(view().sectionMarks().size()), 2);
        QCOMPARE(view().sectionEndTime(), 16000);
    }

    void aFullFirstMeasureCountsOneOrTwoBars() {
        QVERIFY(openSongInView(view(), nullptr, eightMeasures(), nullptr));
        QCOMPARE(view().countInBeats(), 4);
        QVERIFY(view().needsCountIn(0));
        QVERIFY(!view().needsCountIn(1000));
        QVERIFY(!view().isPartialCountIn());
        settings().mCountInType = 1;
        QCOMPARE(view().countInBeats(), 8);
        // Starting from -1 shows that leadInTimes writes both values, since the expected result is
        // 0.
        int start = -1;
        int last = -1;
        view().leadInTimes(&start, &last);
        QCOMPARE(start, 0);
        QCOMPARE(last, 0);
    }

    void aRapPartFromBeatFourCountsThreeBeats() {
        QVERIFY(openSongInView(view(), nullptr, rapFromBeatFour(), nullptr));
        QCOMPARE(view().countInBeats(), 3);
        QVERIFY(view().isPartialCountIn());
        // The longer count-in doubles a full bar from 4 to 8, but a partial one stays at the three
        // beats before the first note.
        settings().mCountInType = 1;
        QCOMPARE(view().countInBeats(), 3);
        int start = -1;
        int last = -1;
        view().leadInTimes(&start, &last);
        QCOMPARE(start, 0);
        // The three beats fall at 0, 500 and 1000 ms, so the last one is at 1000 and the note
        // follows at 1500.
        QCOMPARE(last, 1000);
        settings().mCountInType = 0;
        view().drawCountIn(2);
        QVERIFY(countPixels(*view().displayImage(), view().displayImage()->rect(), QColor("#ec8019")) > 50);
        view().draw(-1, true);
        QCOMPARE(countPixels(*view().displayImage(), view().displayImage()->rect(), QColor("#ec8019")), 0);
    }

    // The badge of a count-in from the song's start leaves the clef and time that open the
    // first line as they are: no drawn pixel left of the first note's column changes.
    void theBadgeLeavesTheFirstClefClear() {
        QVERIFY(openSongInView(view(), nullptr, eightMeasures(), nullptr));
        view().draw(-1, true);
        // A deep copy is needed, because the badge is drawn into the same display image.
        const QImage plain = view().displayImage()->copy();
        view().drawCountIn(4);
        const QImage badged = view().displayImage()->copy();
        int x = 0;
        int y = 0;
        // At 50 ms the first note, which lasts 2000 ms, is sounding, so this gives its column. One
        // staff space is taken off as a margin for the note head.
        NX_TimeToPos(50, &x, &y);
        QVERIFY(x > 0);
        const int opening = x - static_cast<int>(NX_GetStavesSpace());
        int changed = 0;
        int changedInOpening = 0;
        for (int row = 0; row < plain.height(); ++row) {
            for (int column = 0; column < plain.width(); ++column) {
                if (plain.pixel(column, row) == badged.pixel(column, row)) continue;
                ++changed;
                // Blank paper may be covered by the badge, so a change counts here only where the
                // plain page had something drawn.
                if (column < opening && plain.pixelColor(column, row) != Qt::white) ++changedInOpening;
            }
        }
        // Without this check the test would also pass if no badge were drawn.
        QVERIFY(changed > 50);
        QCOMPARE(changedInOpening, 0);
    }

    void theBadgeMarksTheBeatsStillToCome() {
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            view().drawCountInBadge(&painter, 4, 1, 100, 100, 40);
        }
        const QColor counted("#ec8019");
        const QColor toCome("#fffafc");
        for (int i = 1; i <= 4; ++i) {
            // Inside circle i, above its number.
            const QPoint inside(100 + (i - 1) * 60 + 20, 90 + 5);
            // With four beats and one still to come, circles 1 to 3 have the counted colour and
            // circle 4 the pale one. The circles stand 60 pixels apart, so the probes are at x
            // 120, 180, 240 and 300.
            QCOMPARE(image.pixelColor(inside), i <= 3 ? counted : toCome);
        }
        QStringList labels;
        // The label starts again after a bar of three: beat 4 shows 1.
        for (int i = 1; i <= 6; ++i) labels << StaffView::countInBadgeLabel(i, 3);
        QCOMPARE(labels.join(' '), QString("1 2 3 1 2 3"));
    }

private:
    StaffView& view() { return *mgr_->staffView(); }
    StaffSetting& settings() { return mgr_->staffSetting(); }

    // Declared before the manager, so the home is made first and destroyed last.
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(ScoreSongTest)
#include "score_song_test.moc"
