// The playback loop on the null back end: the seek bar follows the song, the song ends or
// repeats, and the seek bar's own moves become seeks.
#include <QtTest>

#include "transport_rig.h"

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

class PlaybackLoopTest : public QObject {
    Q_OBJECT
private slots:
    void theEndPausesAndTwoSecondsLaterRewinds() {
        TransportRig rig;
        rig.open();
        rig.mgr->playPause();
        QVERIFY(rig.mgr->isPlaying());
        TransportRig::advance(1000);
        QVERIFY2(rig.seekBarValue() >= 122 && rig.seekBarValue() <= 125, qPrintable(QString::number(rig.seekBarValue())));

        TransportRig::advance(7000);
        QCOMPARE(rig.picture(rig.playButton), QString("../image/StaffMenu/play.png"));
        QCOMPARE(rig.startButton->property("bPlayState").toBool(), false);
        QVERIFY(!rig.mgr->isPlaying());
        QCOMPARE(rig.mgr->currentTime(), 8000);
        QCOMPARE(TransportRig::calls("SQ_Pause").size(), 1);
        QCOMPARE(rig.mgr->runningTransportTimers(), QStringList{"endDelay"});
        QCOMPARE(rig.mgr->endDelayInterval(), 2000);

        // The end delay on its own clock.
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->property("recordStops").toInt(), 1, kCeilingMs);
        QCOMPARE(rig.main->property("inits").toInt(), 1);
        QCOMPARE(rig.mgr->currentTime(), 0);
        QCOMPARE(rig.seekBarValue(), 0);
        QVERIFY(rig.mgr->runningTransportTimers().isEmpty());
        QCOMPARE(rig.picture(rig.pinButton), QString("../image/StaffMenu/paperclip_fixed.png"));
    }

    void songRepeatStartsOverWithoutPausing() {
        TransportRig rig;
        rig.open();
        rig.mgr->toggleSongRepeat();
        QCOMPARE(rig.picture(rig.repeatButton), QString("../image/StaffMenu/repeathighlight.png"));
        rig.mgr->playPause();
        TransportRig::advance(8000);
        // The end is reported more than once; each report seeks back to the start.
        QVERIFY(!TransportRig::seekTimes().isEmpty());
        QCOMPARE(TransportRig::seekTimes().count(0), TransportRig::seekTimes().size());
        QVERIFY(rig.mgr->isPlaying());
        QVERIFY(TransportRig::calls("SQ_Pause").isEmpty());
        QVERIFY(rig.mgr->runningTransportTimers().isEmpty());
        TransportRig::advance(500);
        QCOMPARE(rig.mgr->currentTime(), 500);
        rig.mgr->toggleSongRepeat();
        QCOMPARE(rig.picture(rig.repeatButton), QString("../image/StaffMenu/repeat.png"));
    }

    void reportsWhilePausedMoveNothing() {
        TransportRig rig;
        rig.open();
        rig.mgr->timeUpdate(0, 3000);
        QCOMPARE(rig.mgr->currentTime(), 0);
        rig.mgr->playPause();
        rig.mgr->timeUpdate(0, -5);
        QCOMPARE(rig.mgr->currentTime(), 0);
        rig.mgr->timeUpdate(0, 9000);
        QCOMPARE(rig.mgr->currentTime(), 8000);
        QVERIFY(!rig.mgr->isPlaying());
    }

    void theSeekBarSeeksAndFollowsLongSongs_data() {
        QTest::addColumn<int>("measures");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("seekMs");
        QTest::addColumn<int>("barAfterNextMeasure");
        QTest::newRow("four bars, middle") << 4 << 500 << 4000 << 750;
        // 40 minutes: time x 1000 leaves 32 bits.
        QTest::newRow("1200 bars") << 1200 << 900 << 2160000 << 900;
    }
    void theSeekBarSeeksAndFollowsLongSongs() {
        QFETCH(int, measures);
        QFETCH(int, value);
        QFETCH(int, seekMs);
        QFETCH(int, barAfterNextMeasure);
        TransportRig rig(measures);
        rig.open();
        QMetaObject::invokeMethod(rig.seekBar.get(), "seeked", Q_ARG(int, value));
        QCOMPARE(TransportRig::seekTimes(), QList<int>{seekMs});
        QCOMPARE(rig.mgr->currentTime(), seekMs);
        QCOMPARE(rig.seekBarValue(), 0);
        QVERIFY(rig.mgr->skipOneMeasure(true));
        QCOMPARE(rig.seekBarValue(), barAfterNextMeasure);
    }
};

QTEST_MAIN(PlaybackLoopTest)
#include "playback_loop_test.moc"
