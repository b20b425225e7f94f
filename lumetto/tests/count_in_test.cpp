// Count-in before playback and before each pass of a repeated section, and the timers that
// play and pause cancel.
#include <QtTest>

#include <algorithm>
#include <string>

#include "shell/metronome_range.h"
#include "sound_log.h"
#include "transport_rig.h"

namespace {

// These are the four arguments of SQ_MidiOutShortMsg in call order, so a row can be compared with
// the sound log as it stands. 0x9F is a MIDI note-on on the sixteenth channel, 33 the note and 64
// the velocity; kClickOff differs in its status byte alone, and one click is thus two messages.
const QVector<int> kClickOn{0x9F, 33, 64, 128};
const QVector<int> kClickOff{0x8F, 33, 64, 128};

// Counts the NX_UpdateTime calls in the fake engine's log, so a test that wants the draws of one
// stretch clears the logs first.
int draws() { return fakenx::count("NX_UpdateTime"); }

}  // namespace

// Tests that play build their own TransportRig, so settings, timers and the section chosen in one
// do not reach the next.
class CountInTest : public QObject {
    Q_OBJECT
private slots:
    // For a bar of four beats the count-in takes five time-outs: the first draws 4, the next three
    // click and draw 3, 2 and 1, and the fifth starts playback. That gives 4 draws and 3 clicks,
    // since no click goes with the first draw.
    void oneBarCountsFourDrawsAndThreeClicks() {
        TransportRig rig;
        rig.open();
        rig.mgr->staffSetting().mCountInEnabled = true;
        rig.mgr->playPause();
        QCOMPARE(rig.mgr->runningTransportTimers(), QStringList{"countIn"});
        QCOMPARE(TransportRig::calls("SQ_SetRealtimeVolume"), QJsonArray({QJsonArray{"SQ_SetRealtimeVolume", 1.0}}));
        QCOMPARE(rig.picture(rig.playButton), QString("../image/StaffMenu/pause.png"));
        // The button already shows pause while nothing plays yet, so the picture alone does not
        // tell whether the song runs.
        QVERIFY(!rig.mgr->isPlaying());

        QCOMPARE(rig.runCountIn(), 5);
        QCOMPARE(draws(), 4);
        QCOMPARE(sentShortMessages(), (QList<QVector<int>>{kClickOn, kClickOff, kClickOn, kClickOff, kClickOn, kClickOff}));
        const QJsonArray calls = sqCalls();
        QString missing;
        // The order matters here, not just the presence: the last click is released before
        // SQ_Play, and the volume goes from 1.0 to 2.0 after playback has begun.
        QVERIFY2(containsInOrder(calls, {QJsonArray{"SQ_MidiOutShortMsg", 0x8F, 33, 64, 128}, QJsonArray{"SQ_Play"},
                                         QJsonArray{"SQ_SetRealtimeVolume", 2.0}},
                                 &missing),
                 qPrintable(missing));
        QVERIFY(rig.mgr->isPlaying());
    }

    // A beat lasts 60000 / BPM milliseconds, cut to a whole number: 60000 / 120 = 500 and 60000 /
    // 140 = 428. The second row keeps 500 because a tempo change shortens the count-in's beat only
    // while a section repeats.
    void theBeatPeriodFollowsTheTempo_data() {
        QTest::addColumn<int>("tempoChange");
        QTest::addColumn<bool>("sectionRepeat");
        QTest::addColumn<int>("period");
        QTest::newRow("120") << 0 << false << 500;
        QTest::newRow("140 from a change of 20") << 20 << false << 500;
        QTest::newRow("140 in a section") << 20 << true << 428;
    }
    void theBeatPeriodFollowsTheTempo() {
        QFETCH(int, tempoChange);
        QFETCH(bool, sectionRepeat);
        QFETCH(int, period);
        TransportRig rig;
        rig.open();
        rig.mgr->staffSetting().mCountInEnabled = true;
        // The returned tempo is the changed one in each row, also where the count-in goes on at
        // 500 ms; the two values need not agree.
        QCOMPARE(rig.mgr->setBpmDelta(tempoChange), 120 + tempoChange);
        if (sectionRepeat) rig.mgr->toggleSectRepeat(3, 4, 1, 4);
        rig.mgr->playPause();
        QCOMPARE(rig.mgr->runningTransportTimers(), QStringList{"countIn"});
        QCOMPARE(rig.mgr->countInInterval(), period);
    }

    // Such a tempo has no usable period, since 60000 / 0 is undefined and a negative one gives a
    // negative interval. The result is then the 500 ms of 120 BPM.
    void aTempoOfZeroOrLessCountsHalfSeconds() {
        QCOMPARE(countInPeriodMs(0), 500);
        QCOMPARE(countInPeriodMs(-3), 500);
    }

    void playOrPauseDuringATimerOnlyCancelsIt_data() {
        QTest::addColumn<bool>("startDelay");
        QTest::addColumn<bool>("pause");
        QTest::newRow("play during the count-in") << false << false;
        QTest::newRow("pause during the count-in") << false << true;
        QTest::newRow("play during the start delay") << true << false;
    }
    // A second press while a timer runs takes back the first one instead of starting or pausing
    // the engine, so neither SQ_Play nor SQ_Pause may appear in the log.
    void playOrPauseDuringATimerOnlyCancelsIt() {
        QFETCH(bool, startDelay);
        QFETCH(bool, pause);
        TransportRig rig;
        rig.open();
        rig.mgr->staffSetting().mCountInEnabled = true;
        if (startDelay) rig.mgr->startCountInDelay();
        else rig.mgr->playPause();
        // Only the number of timers is checked, because the rows run different ones: the
        // count-in's or the start delay's.
        QCOMPARE(rig.mgr->runningTransportTimers().size(), 1);
        QCOMPARE(rig.picture(rig.playButton), QString("../image/StaffMenu/pause.png"));
        if (pause) rig.mgr->pausePlay();
        else rig.mgr->playPause();
        QVERIFY(rig.mgr->runningTransportTimers().isEmpty());
        QVERIFY(TransportRig::calls("SQ_Play").isEmpty());
        QVERIFY(TransportRig::calls("SQ_Pause").isEmpty());
        QCOMPARE(rig.picture(rig.playButton), QString("../image/StaffMenu/play.png"));
        // The start button keeps its own play state apart from the play button's picture, and a
        // cancel has to set both back.
        QVERIFY(!rig.startButton->property("bPlayState").toBool());
        QVERIFY(!rig.mgr->isPlaying());
    }

    // The count-in's badge stands on the score while it counts; a pause takes it away with the
    // count-in: the score shows as a fresh drawing of the paused time does.
    void aPauseDuringTheCountInTakesItsBadgeAway() {
        TransportRig rig;
        rig.open();
        rig.mgr->staffView()->setStaffSize(800, 600);
        rig.mgr->staffSetting().mCountInEnabled = true;
        rig.mgr->playPause();
        rig.mgr->updateCountIn();
        rig.mgr->updateCountIn();
        StaffView* view = rig.mgr->staffView();
        const QImage* display = view->displayImage();
        QVERIFY(display != nullptr);
        // Copies the display before and after a forced draw at the current time. The first copy
        // must be taken ahead of the draw, as the draw changes the same image. Equal copies mean
        // that nothing but the plain page was showing.
        const auto freshDrawing = [&] {
            const QImage shown = display->copy();
            view->draw(rig.mgr->currentTime(), true);
            const QImage fresh = display->copy();
            return std::make_pair(shown, fresh);
        };
        const auto counting = freshDrawing();
        QVERIFY2(counting.first != counting.second, "the badge shows while counting in");
        // The forced draw inside freshDrawing has just wiped the badge. This beat puts it back,
        // without which the comparison after the pause would hold even if the pause left a badge
        // standing.
        rig.mgr->updateCountIn();
        rig.mgr->pausePlay();
        QVERIFY(rig.mgr->runningTransportTimers().isEmpty());
        const auto paused = freshDrawing();
        QVERIFY(paused.first == paused.second);
    }

    // A print during the count-in holds it at its beat: the next play counts on from there, the
    // beats left and their clicks, then plays. A seek in between counts in afresh.
    void aPrintHoldsTheCountInAtItsBeat_data() {
        QTest::addColumn<bool>("seekBetween");
        QTest::addColumn<int>("timeOutsAfter");
        QTest::addColumn<int>("clicksAfter");
        QTest::newRow("played on") << false << 3 << 2;
        QTest::newRow("moved first") << true << 5 << 3;
    }
    void aPrintHoldsTheCountInAtItsBeat() {
        QFETCH(bool, seekBetween);
        QFETCH(int, timeOutsAfter);
        QFETCH(int, clicksAfter);
        TransportRig rig;
        rig.open();
        rig.mgr->staffSetting().mCountInEnabled = true;
        rig.mgr->playPause();
        rig.mgr->updateCountIn();  // draws 4
        rig.mgr->updateCountIn();  // clicks, draws 3
        rig.mgr->printStaff();
        QVERIFY(rig.mgr->runningTransportTimers().isEmpty());
        QVERIFY(!rig.mgr->isPlaying());
        QCOMPARE(fakenx::count("QL_PrintToPDF"), 1);
        if (seekBetween) {
            // The seek returns to 0, so the position is the same in both rows and only the act of
            // moving tells them apart.
            rig.mgr->timeChanged(500);
            rig.mgr->timeChanged(0);
        }
        // Without this the click sent before the print would be counted with those that follow the
        // second play.
        clearSqCalls();
        rig.mgr->playPause();
        QCOMPARE(rig.mgr->runningTransportTimers(), QStringList{"countIn"});
        QCOMPARE(rig.runCountIn(), timeOutsAfter);
        // Each click is a note-on and a note-off, hence twice the number.
        QCOMPARE(sentShortMessages().size(), 2 * clicksAfter);
        QVERIFY(rig.mgr->isPlaying());
    }

    void aSectionEndCountsInAgainOnlyWithSectionCountIn_data() {
        QTest::addColumn<bool>("sectionCountIn");
        QTest::newRow("with section count-in") << true;
        QTest::newRow("without") << false;
    }
    void aSectionEndCountsInAgainOnlyWithSectionCountIn() {
        QFETCH(bool, sectionCountIn);
        TransportRig rig;
        rig.open();
        rig.mgr->staffSetting().mSectCountInEnabled = sectionCountIn;
        rig.mgr->toggleSectRepeat(3, 4, 1, 4);
        QCOMPARE(rig.picture(rig.sectionButton), QString("../image/StaffMenu/subrepeathighlight.png"));
        rig.mgr->playPause();
        // Playback resumes at 3980, just ahead of the section's first bar, and this is also the
        // time that each later pass seeks back to.
        QCOMPARE(rig.mgr->currentTime(), 3980);
        QCOMPARE(rig.seekBar->property("enabled").toBool(), false);
        // Called in both rows, so that the song plays from here whether or not a count-in had to
        // run out first.
        rig.runCountIn();
        QVERIFY(rig.mgr->isPlaying());

        TransportRig::clearLogs();
        // 3980 + 4020 = 8000, which takes the song to the section's end and triggers the jump
        // back.
        TransportRig::advance(4020);
        QVERIFY(!TransportRig::seekTimes().isEmpty());
        // Says that each logged seek went to 3980. The check for an empty list above is needed,
        // since with no seeks at all this would compare 0 with 0.
        QCOMPARE(TransportRig::seekTimes().count(3980), TransportRig::seekTimes().size());
        QCOMPARE(rig.mgr->currentTime(), 3980);
        if (!sectionCountIn) {
            QVERIFY(rig.mgr->isPlaying());
            QVERIFY(TransportRig::calls("SQ_Pause").isEmpty());
            QVERIFY(rig.mgr->runningTransportTimers().isEmpty());
            return;
        }
        QVERIFY(!rig.mgr->isPlaying());
        // With the section count-in the engine is paused once at the jump, and the count-in's last
        // time-out has to start it again.
        QCOMPARE(TransportRig::calls("SQ_Pause").size(), 1);
        TransportRig::clearLogs();
        // One more of each than in a plain count-in of one bar: 6 time-outs, 5 draws and 4 clicks,
        // which are 8 messages.
        QCOMPARE(rig.runCountIn(), 6);
        QCOMPARE(draws(), 5);
        QCOMPARE(sentShortMessages().size(), 8);
        QCOMPARE(TransportRig::calls("SQ_Play").size(), 1);
        QVERIFY(rig.mgr->isPlaying());
    }

    // Through a section's count-in, at the start and at each pass, the cursor stands at the
    // section's first bar, not in the bar before it that playback resumes from.
    void aSectionCountInShowsTheCursorAtTheSectionStart() {
        TransportRig rig;
        rig.open();
        rig.mgr->staffSetting().mSectCountInEnabled = true;
        rig.mgr->toggleSectRepeat(3, 4, 1, 4);
        // Reads the time out of the last logged draw, the number after the opening bracket, and
        // turns it into a bar index. A draw must have been logged before, as std::stoi throws
        // where it finds no number.
        const auto shownMeasure = [] {
            const std::string call = fakenx::last("NX_UpdateTime");
            return NX_TimeToPartNo(std::stoi(call.substr(call.find('(') + 1)));
        };
        rig.mgr->playPause();
        QCOMPARE(rig.mgr->currentTime(), 3980);
        // Bar indexes start at 0. The resume time falls in bar 1 while the cursor is drawn in bar
        // 2, so currentTime() must not be used to place the count-in's cursor.
        QCOMPARE(NX_TimeToPartNo(3980), 1);
        QCOMPARE(shownMeasure(), 2);
        while (rig.mgr->runningTransportTimers().contains("countIn")) {
            rig.mgr->updateCountIn();
            QCOMPARE(shownMeasure(), 2);
        }
        TransportRig::advance(4020);
        QVERIFY(rig.mgr->runningTransportTimers().contains("countIn"));
        QCOMPARE(shownMeasure(), 2);
        rig.mgr->updateCountIn();
        QCOMPARE(shownMeasure(), 2);
    }

    // The bar counter counts the section's first bar through its count-in, and as the pass
    // starts playing the count-in's cursor and badge give way: one cursor shows, the new one.
    void aSectionPassStartsInItsFirstBarWithOneCursor() {
        TransportRig rig;
        rig.open();
        rig.mgr->staffView()->setStaffSize(800, 600);
        rig.mgr->staffSetting().mSectCountInEnabled = true;
        rig.mgr->toggleSectRepeat(3, 4, 1, 4);
        rig.mgr->playPause();
        QCOMPARE(rig.mgr->currentTime(), 3980);
        while (rig.mgr->runningTransportTimers().contains("countIn")) {
            // The counter gives 2 although currentTime() is still 3980, a time in bar 1.
            QCOMPARE(rig.mgr->getCurPartNo(), 2);
            rig.mgr->updateCountIn();
        }
        QVERIFY(rig.mgr->isPlaying());
        // The count-in's cursor stands where the engine put it; the playing one on its beat.
        const int countInX = fakenx::state().cursorX;
        const int beatX = fakenx::state().posX;
        // The two cursors must stand more than 40 pixels apart, or the bounds checked at the end
        // could not tell a leftover count-in cursor from the playing one.
        QVERIFY(countInX + 40 < beatX);
        // The first beat's cursor, drawn before the page is due again.
        TransportRig::clearLogs();
        // Steps by 20 ms and stops at the first cursor placement, after 100 ms at most, so that
        // the picture is taken before a page redraw.
        for (int i = 0; i < 5 && fakenx::count("NX_ClockToPos") == 0; ++i) TransportRig::advance(20);
        QVERIFY(fakenx::count("NX_ClockToPos") > 0);
        // A full redraw would wipe an old cursor by itself and hide one that the start of playback
        // had failed to remove.
        QCOMPARE(fakenx::count("NX_UpdateTime"), 0);
        QCOMPARE(rig.mgr->getCurPartNo(), 2);
        const QImage* display = rig.mgr->staffView()->displayImage();
        QVERIFY(display != nullptr);
        // With these start values a picture without a mark leaves right at -1, below left, and
        // fails the check instead of passing it.
        int left = display->width();
        int right = -1;
        for (int x = 0; x < display->width(); ++x)
            for (int y = 0; y < display->height(); ++y)
                if (display->pixel(x, y) != qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    // One coloured pixel settles a column, so the rest of it need not be read.
                    break;
                }
        // A count-in cursor still showing would pull left down to about countInX, below beatX; a
        // badge beyond the cursor would push right past beatX + 40.
        QVERIFY2(left >= beatX && right > left && right < beatX + 40,
                 qPrintable(QString("marks from x %1 to %2").arg(left).arg(right)));
    }
};

// The class is declared in a source file, so the moc output has to be included below it for its
// slots to be found and linked.
QTEST_MAIN(CountInTest)
#include "count_in_test.moc"
