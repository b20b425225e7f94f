// The end of a practice run on the fake score engine: the saved and reopened track, the result
// and when a pause ends no run.
#include <QFile>
#include <QtTest>

#include "shell/rt_setting.h"
#include "transport_rig.h"

namespace {

// The macro and the file name are adjacent literals joined at compile time, so the test data path
// is fixed by the build. The base name matters: the checks below expect tracks and titles built
// from "four".
const QString kFour = QStringLiteral(LUMETTO_TEST_DATA "/four.mid");

}  // namespace

// Qt Test calls the private slots by itself. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row. Rig and the other private members are not run as
// tests.
class PracticeRunTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. RtSetting is a single shared object, so a level or
    // tempo changed by one row would otherwise reach the next.
    void init() { RtSetting::instance()->restoreDefaults(); }

    // The rows separate truncation from rounding: 59.99 must show 59, where rounding would give
    // 60. The others hold the limits: no notes to score gives 0 even when the engine says 100,
    // not-a-number gives 0, and 250 is capped at 100.
    void theEngineScoreIsTruncated_data() {
        QTest::addColumn<float>("engine");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("shown");
        QTest::newRow("87.9") << 87.9f << 10 << 87;
        QTest::newRow("59.99") << 59.99f << 10 << 59;
        QTest::newRow("100 with nothing to score") << 100.0f << 0 << 0;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 10 << 0;
        QTest::newRow("above 100") << 250.0f << 10 << 100;
    }
    void theEngineScoreIsTruncated() {
        QFETCH(float, engine);
        QFETCH(int, total);
        QFETCH(int, shown);
        Rig rig;
        // The fake engine's answers are set before the run, because the manager reads them when
        // the run ends.
        fakenx::state().rtScore = engine;
        // The engine's order is total, correct, wrong pitch, wrong rhythm, as the getters below
        // confirm. The distinct values 7, 2 and 1 would expose a swap.
        const int counts[4] = {total, 7, 2, 1};
        std::copy(counts, counts + 4, fakenx::state().rtCounts);
        rig.run();
        QCOMPARE(rig.mgr->getScore(), shown);
        QCOMPARE(rig.mgr->getCorrect(), 7);
        QCOMPARE(rig.mgr->getWrongPitch(), 2);
        QCOMPARE(rig.mgr->getWrongRhythm(), 1);
        QCOMPARE(rig.mgr->currentRtInfo().total, total);
        // Nothing to score against is said on the result, not shown as a plain 0.
        QCOMPARE(rig.mgr->isResultUnscored(), total == 0);
        // Scores set by hand clear the unscored mark, also in the row where the run had a total of
        // 0.
        rig.mgr->setScoreValues(80, 7, 2, 1);
        QVERIFY(!rig.mgr->isResultUnscored());
    }

    // Follows one run from the pause to the score dialog: the track is saved, reopened as a replay
    // and scored, and the settings made beforehand must come through all of it.
    void aPauseInPracticeSavesReopensAndScoresTheRun() {
        Rig rig;
        rig.mgr->setRTLevel(2);
        // The return value is the resulting tempo, not the change: 120 + 10 = 130.
        QCOMPARE(rig.mgr->setBpmDelta(10), 130);
        rig.mgr->toggleStaffMenuFixed(false);
        fakenx::state().rtScore = 87.9f;
        fakenx::state().rtCounts[0] = 8;
        rig.run();
        // The dot of "four.mid" stays in the track's name, hence "four._rt.rtm".
        const QString track = rig.home.path() + "/midi/four._rt.rtm";
        QCOMPARE(rig.mgr->practiceTrackPath(), track);
        QVERIFY(QFile::exists(track));
        QCOMPARE(fakenx::count("NX_SaveNewTrackToMIDI(" + track.toStdString() + ", 0)"), 1);
        // Reopened as a practice file of the practice mode, then scored.
        const auto& calls = fakenx::state().calls;
        const auto load = std::find(calls.begin(), calls.end(), "NX_SetMidiFile(" + track.toStdString() + ", 3, 1, -1)");
        QVERIFY(load != calls.end());
        // The search starts at the load found above, so an evaluation made before the track was
        // reopened does not count.
        QVERIFY(std::find(load, calls.end(), std::string("NX_EvaluateRtScore1()")) != calls.end());
        // A replay mode of 21 is the practice mode the rig had set; 0 would mean that no replay is
        // open.
        QCOMPARE(rig.mgr->replayMode(), 21);
        QCOMPARE(fakenx::last("NX_SetRtOverWritePlayState"), std::string("NX_SetRtOverWritePlayState(2)"));
        // The tempo change survives the reopening.
        QCOMPARE(TransportRig::calls("SQ_SetBpmDelta").last().toArray().at(1).toInt(), 10);
        QCOMPARE(rig.mgr->getCurBpm(), 130);
        const RtInfo& info = rig.mgr->currentRtInfo();
        QCOMPARE(info.score, 87);
        QCOMPARE(info.tempo, 130);
        QCOMPARE(info.tempoDelta, 10);
        QCOMPARE(info.level, 2);
        QCOMPARE(info.mode, 21);
        // Ending a run does not file it: the result has no path and no selection until something
        // else gives it them. Adding to the history is a separate call, addCurRtHistory.
        QVERIFY(info.path.isEmpty());
        QVERIFY(!info.selected);
        // Kept in no language's words.
        QVERIFY2(QDateTime::fromString(info.time, Qt::ISODate).isValid(), qPrintable(info.time));
        QCOMPARE(rig.mgr->getRTLevel(), 2);
        // The calls on the main object arrive through the event loop, so they can be read only
        // after it has run.
        QCoreApplication::processEvents();
        // The words record the order: the score dialog is shown first, then the piano board is
        // reset.
        QCOMPARE(rig.main->property("order").toString(), QString("score init "));
        // The menu was unpinned before the run; the end of the run pins it again, and the button's
        // picture has to follow.
        QVERIFY(rig.mgr->isStaffMenuFixed());
        QCOMPARE(rig.picture(rig.pinButton), QString("../image/StaffMenu/paperclip_fixed.png"));
        QCOMPARE(rig.mgr->driveState().value("practiceTrackPath").toString(), track);
    }

    // Proves that an old track cannot pass for a new one: the second run's save fails, and the
    // first run's file must be gone.
    void aSecondRunOverwritesTheTrackAndAFailedSaveLeavesNone() {
        Rig rig;
        rig.run();
        const QString track = rig.mgr->practiceTrackPath();
        QVERIFY(QFile::exists(track));
        // Back to practice: the song is reopened and a new run starts.
        rig.mgr->setScreenMode(1);
        // Setting the mode it already has is enough to reopen the song and leave the replay, which
        // the replay mode of 0 confirms.
        rig.mgr->setRtMode(rig.mgr->getRtMode());
        QCOMPARE(rig.mgr->replayMode(), 0);
        fakenx::state().saveTrack = false;
        rig.play();
        rig.mgr->playPause();
        QVERIFY(!QFile::exists(track));
        // One evaluation per run: the second run is still evaluated although its track was not
        // saved.
        QCOMPARE(fakenx::count("NX_EvaluateRtScore1"), 2);
    }

    // When a pause ends no run.
    void pausesThatScoreNothing_data() {
        // Each word picks a branch in the test; "screen2" has none of its own and takes the final
        // else.
        QTest::addColumn<QString>("situation");
        QTest::newRow("count-in") << "countIn";
        QTest::newRow("normal playback") << "screen0";
        QTest::newRow("the result screen's replay") << "screen2";
        QTest::newRow("printing with nothing playing") << "print";
        QTest::newRow("printing during a run") << "printRun";
    }
    void pausesThatScoreNothing() {
        QFETCH(QString, situation);
        Rig rig;
        if (situation == "countIn") {
            // With the count-in on, the first toggle starts only the count-in timer, and the
            // second one cancels it before any run exists.
            rig.mgr->staffSetting().mCountInEnabled = true;
            rig.mgr->playPause();
            QCOMPARE(rig.mgr->runningTransportTimers(), QStringList{"countIn"});
            rig.mgr->playPause();
        } else if (situation == "screen0") {
            rig.mgr->setScreenMode(0);
            rig.play();
            rig.mgr->playPause();
        } else if (situation == "print") {
            rig.mgr->printStaff();
        } else if (situation == "printRun") {
            rig.play();
            // The time must be above 0 here, or the later comparison would also hold for a run
            // that had been sent back to the start.
            const int at = rig.mgr->driveState().value("currentTime").toInt();
            QVERIFY(at > 0);
            rig.mgr->printStaff();
            // The run stays on the screen, where the print found it.
            QCoreApplication::processEvents();
            QCOMPARE(rig.mgr->getScreenMode(), 1);
            QCOMPARE(rig.mgr->replayMode(), 0);
            QCOMPARE(rig.mgr->driveState().value("currentTime").toInt(), at);
            // Checked after the event loop has run; before that, the order would be empty even if
            // a score dialog were on its way.
            QCOMPARE(rig.main->property("order").toString(), QString());
        } else {
            rig.run();
            rig.mgr->setScreenMode(2);
            // The first run was properly saved and scored. Its calls are dropped so that the zero
            // counts below speak only of the replay's pause.
            TransportRig::clearLogs();
            rig.play();
            rig.mgr->playPause();
        }
        QVERIFY(!rig.mgr->isPlaying());
        QCOMPARE(fakenx::count("NX_EvaluateRtScore1"), 0);
        QCOMPARE(fakenx::count("NX_SaveNewTrackToMIDI"), 0);
    }

    // A run that a print paused goes on at the next play, with the notes the engine recorded
    // before it, and ends as a playing run ends; leaving practice drops it.
    void aRunAPrintPausedGoesOn_data() {
        // The second column is the expected number of evaluations and saves, and it also decides
        // whether a replay and a score dialog are expected.
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("scored");
        QTest::newRow("played on and paused") << "resume" << 1;
        QTest::newRow("stopped") << "stop" << 1;
        QTest::newRow("back to the start") << "toStart" << 1;
        QTest::newRow("practice left") << "done" << 0;
    }
    void aRunAPrintPausedGoesOn() {
        QFETCH(QString, then);
        QFETCH(int, scored);
        Rig rig;
        rig.play();
        rig.mgr->printStaff();
        QVERIFY(!rig.mgr->isPlaying());
        // The engine keeps the song and its recorded notes: nothing is loaded for the print.
        QCOMPARE(fakenx::count("NX_SetMidiFile"), 0);
        QCOMPARE(fakenx::count("NX_StopRecording"), 0);
        if (then == "resume") {
            const int at = rig.mgr->driveState().value("currentTime").toInt();
            rig.play();
            QVERIFY(rig.mgr->isPlaying());
            // play() moves the clock by the same 400 ms each time, so a run restarted from 0 would
            // not get past the earlier time. Only a continued one does.
            QVERIFY(rig.mgr->driveState().value("currentTime").toInt() > at);
            QCOMPARE(fakenx::count("NX_EvaluateRtScore1"), 0);
            rig.mgr->playPause();
        } else if (then == "stop") {
            rig.mgr->stop();
        } else if (then == "toStart") {
            rig.mgr->skiptoStart();
        } else {
            rig.mgr->setScreenMode(0);
            // The second argument, false, leaves the chosen practice mode as it is while practice
            // itself is switched off.
            rig.mgr->setRtMode(0, false);
            // Back in practice, a pause of nothing ends no run.
            rig.mgr->setScreenMode(1);
            rig.mgr->setRtMode(21);
            // If the paused run were still pending, this stop would save and score it, and the
            // counts would be 1 instead of 0.
            rig.mgr->stop();
        }
        QCOMPARE(fakenx::count("NX_EvaluateRtScore1"), scored);
        QCOMPARE(fakenx::count("NX_SaveNewTrackToMIDI"), scored);
        QCOMPARE(rig.mgr->replayMode(), scored == 1 ? 21 : 0);
        QCoreApplication::processEvents();
        QCOMPARE(rig.main->property("order").toString().startsWith("score"), scored == 1);
    }

    // Closing the song ends practice: no run is saved or scored, no result screen is left.
    void closingTheSongEndsPracticeWithoutAResult_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("during a run") << "running";
        QTest::newRow("on the result screen") << "result";
    }
    void closingTheSongEndsPracticeWithoutAResult() {
        QFETCH(QString, situation);
        Rig rig;
        if (situation == "running") {
            rig.play();
        } else {
            rig.run();
            // Lets the score dialog's calls of the finished run arrive now. Otherwise they would
            // land in the order property after it is emptied below.
            QCoreApplication::processEvents();
            rig.mgr->setScreenMode(2);
        }
        TransportRig::clearLogs();
        rig.main->setProperty("order", QString());
        // Created after the setup, so the single signal expected below belongs to closeMidi alone.
        QSignalSpy changed(rig.mgr.get(), &PstMgr::songChanged);
        rig.mgr->closeMidi();
        QCoreApplication::processEvents();
        QVERIFY(!rig.mgr->isMidiOpened());
        QVERIFY(!rig.mgr->isPlaying());
        QCOMPARE(rig.mgr->getScreenMode(), 0);
        QCOMPARE(rig.mgr->getPlayMode(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.main->property("order").toString(), QString());
        QCOMPARE(fakenx::count("NX_SaveNewTrackToMIDI"), 0);
        QCOMPARE(fakenx::count("NX_EvaluateRtScore1"), 0);
        // Practice is left without reopening the song in normal mode, since the song is about to
        // be gone.
        QCOMPARE(fakenx::count("NX_SetMidiFile"), 0);
        QCOMPARE(TransportRig::calls("SQ_CloseMidiFile").size(), 1);
    }

    // Opening another song ends the run in progress. Its result must keep the title and composer
    // it was played under, while the manager already shows the new song.
    void aListSongOpenedDuringARunLeavesTheRunItsTitle() {
        Rig rig;
        QCOMPARE(rig.openListSong("11", "Etude", "Czerny"), 1);
        rig.play();
        QCOMPARE(rig.openListSong("12", "Minuet"), 1);
        QCOMPARE(rig.mgr->currentRtInfo().title, QString("Etude"));
        QCOMPARE(rig.mgr->currentRtInfo().composer, QString("Czerny"));
        // The track of a list song is named after a file called temp, not after the song's title.
        QCOMPARE(rig.mgr->practiceTrackPath(), rig.home.path() + "/midi/temp._rt.rtm");
        QCOMPARE(rig.mgr->getCurSongTitle(), QString("Minuet"));
        QCOMPARE(rig.mgr->replayMode(), 0);
    }

    // A file opened after a list song: the result and the kept history carry the file's own name.
    void aSongFromDiskAfterAListSongKeepsItsOwnTitle_data() {
        // An empty title in the file falls back to the file's base name, "four".
        QTest::addColumn<QString>("fileTitle");
        QTest::addColumn<QString>("title");
        QTest::newRow("titled file") << "Gymnopedie" << "Gymnopedie";
        QTest::newRow("untitled file") << "" << "four";
    }
    void aSongFromDiskAfterAListSongKeepsItsOwnTitle() {
        QFETCH(QString, fileTitle);
        QFETCH(QString, title);
        Rig rig;
        // Leaves a title and a composer behind in the manager; neither may appear in the result of
        // the file opened next.
        QCOMPARE(rig.openListSong("11", "Etude", "Czerny"), 1);
        fakenx::state().midiTitle = fileTitle.toStdString();
        rig.open();
        rig.mgr->setRtMode(21);
        rig.run();
        QCOMPARE(rig.mgr->currentRtInfo().title, title);
        QCOMPARE(rig.mgr->currentRtInfo().composer, QString());
        rig.mgr->addCurRtHistory();
        // Filing the run moves the practice track path from the midi folder to RTPlay and names it
        // by title, without the extra dot: "four_rt.rtm" here, against "four._rt.rtm" before.
        QCOMPARE(rig.mgr->practiceTrackPath(), rig.home.path() + "/RTPlay/" + title + "_rt.rtm");
        QCOMPARE(rig.mgr->rtInfoModel().infoAt(0).title, title);
    }

    // Only the file's name counts, not its folder. "Beyer 1.mid" gives up its last three
    // characters and keeps the dot; "ab" is shorter than that and leaves nothing before "_rt.rtm".
    void aSongFromElsewhereGetsItsTrackInTheDataFolder() {
        TransportRig rig;
        QCOMPARE(rig.mgr->practiceTrackPathFor("/usr/share/songs/Beyer 1.mid"),
                 rig.home.path() + "/midi/Beyer 1._rt.rtm");
        QCOMPARE(rig.mgr->practiceTrackPathFor("/x/ab"), rig.home.path() + "/midi/_rt.rtm");
    }

    // The argument order is score, correct, wrong rhythm, wrong pitch. The last two stand the
    // other way round in the engine's counts.
    void setScoreValuesFillsTheResult() {
        TransportRig rig;
        rig.mgr->setScoreValues(75, 9, 2, 3);
        QCOMPARE(rig.mgr->getScore(), 75);
        QCOMPARE(rig.mgr->getCorrect(), 9);
        QCOMPARE(rig.mgr->getWrongRhythm(), 2);
        QCOMPARE(rig.mgr->getWrongPitch(), 3);
    }

private:
    // A song open in the practice screen with both hands; the main object notes its calls.
    struct Rig : TransportRig {
        // The order counts: the main object and the practice screen are in place before the song
        // opens, and the mode is set on the open song. The logs are cleared last, so counts in the
        // tests start at the run.
        Rig() {
            QQmlComponent component(&engine);
            // Stands in for the main window: each function appends its name's short word and a
            // space to the order property, which the tests read back.
            component.setData("import QtQml 2.15\nQtObject { property string order\n"
                              "function showScoreDlg() { order += 'score ' }\n"
                              "function initStaffPianoBoardState() { order += 'init ' } }",
                              QUrl());
            main.reset(component.create());
            mgr->setMainObject(main.get());
            mgr->setScreenMode(1);
            open();
            mgr->setRtMode(21);
            clearLogs();
        }
        // A list song whose download is four.mid; 1 when opened.
        int openListSong(const QString& number, const QString& title, const QString& composer = QString()) {
            mgr->setSongDownloadHook([](const QString&, const QString& target) {
                // QFile::copy refuses to overwrite, so a target left by an earlier list song has
                // to go first.
                QFile::remove(target);
                return QFile::copy(kFour, target);
            });
            SongItem song;
            song.setFnum1(number);
            song.setFtit1(title);
            song.setFtit2(composer);
            return mgr->openSongRecord(song);
        }
        // Leaves the song playing: the toggle starts it, the engine's messages are delivered, then
        // the clock moves on.
        void play() {
            mgr->playPause();
            deliverEngineMessages();
            advance(400);
        }
        // A run of 400 ms ended by the play/pause toggle.
        void run() {
            play();
            mgr->playPause();
        }
    };
};

// The generated moc file has to be included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(PracticeRunTest)
#include "practice_run_test.moc"
