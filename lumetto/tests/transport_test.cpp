// Tempo, key, cursor delay, the metronome's range, skipping a measure, the cast client's seek
// rule and the play button's picture latch.
#include <QFile>
#include <QtTest>

#include <algorithm>

#include "cast/cast_manager.h"
#include "cast_sent_log.h"
#include "shell/metronome_range.h"
#include "transport_rig.h"

namespace {

// One quarter note at 280 beats a minute.
QString write280Song(const QString& folder) {
    const QByteArray track = QByteArray::fromHex("00FF51030345AE" "00903C64" "8360803C00" "00FF2F00");
    QByteArray bytes = QByteArray::fromHex("4D546864000000060000000101E0" "4D54726B");
    // The track is built apart from the header because its length has to be written in front of
    // it.
    const int length = track.size();
    // The length goes out as four bytes, highest first, as the MIDI file format requires. The 20
    // bytes here become 00 00 00 14.
    for (int shift : {24, 16, 8, 0}) bytes += char(length >> shift);
    bytes += track;
    const QString path = folder + "/fast.mid";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    // The path is returned even when the file could not be opened, so a failed write shows up
    // later, when the test's tempo checks find no such song.
    return path;
}

}  // namespace

// Each test builds its own TransportRig, so the manager, the song and both engine logs start
// fresh. castMode belongs to the process; the tests that change it set it back to 0 before their
// checks, because a failed check returns from the test at once.
class TransportTest : public QObject {
    Q_OBJECT
private slots:
    void tempoChangesStayWithin25To300_data() {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<QList<int>>("tempos");
        QTest::addColumn<QList<int>>("sent");
        // Each change counts from the song's own tempo, not from the last one. 5 gives 125 and
        // repeating it sends nothing. 181 would give 301 and -96 would give 24, so both are
        // refused whole rather than cut to the limit, and the tempo stays 125.
        QTest::newRow("120") << "" << QList<int>{5, 5, 181, -96} << QList<int>{125, 125, 125, 125} << QList<int>{5};
        // 290 already holds the change of 10: 280 + 15 is within range.
        QTest::newRow("280") << "fast" << QList<int>{10, 15, 21} << QList<int>{290, 295, 295} << QList<int>{10, 15};
    }
    void tempoChangesStayWithin25To300() {
        QFETCH(QString, song);
        QFETCH(QList<int>, deltas);
        QFETCH(QList<int>, tempos);
        QFETCH(QList<int>, sent);
        TransportRig rig;
        if (song.isEmpty()) {
            rig.open();
        } else {
            // rig.open() looks in the test data folder, so this song goes to the manager directly
            // and the logs have to be cleared by hand.
            rig.mgr->onMidiFileOpen(write280Song(rig.home.path()));
            TransportRig::clearLogs();
        }
        for (int i = 0; i < deltas.size(); ++i) QCOMPARE(rig.mgr->setBpmDelta(deltas[i]), tempos[i]);
        QJsonArray expected;
        for (int d : sent) expected.append(QJsonArray{"SQ_SetBpmDelta", d});
        QCOMPARE(TransportRig::calls("SQ_SetBpmDelta"), expected);
        // The song's own tempo must not move with the changes, since each new change is measured
        // from it.
        QCOMPARE(rig.mgr->getOriginBpm(), song.isEmpty() ? 120 : 280);
    }

    void keyShiftsAreLimitedAndNamed_data() {
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("minor");
        QTest::addColumn<int>("applied");
        QTest::addColumn<QString>("name");
        QTest::newRow("C major up two") << 2 << false << 2 << "D";
        QTest::newRow("A minor up two") << 2 << true << 2 << "Bm";
        // Unlike tempo changes, a shift out of range is cut to the limit: 15 becomes 12 and -20
        // becomes -12. Either is a whole octave, so the name is C again.
        QTest::newRow("15") << 15 << false << 12 << "C";
        QTest::newRow("-20") << -20 << false << -12 << "C";
        QTest::newRow("down one") << -1 << false << -1 << "B";
    }
    void keyShiftsAreLimitedAndNamed() {
        QFETCH(int, shift);
        QFETCH(bool, minor);
        QFETCH(int, applied);
        QFETCH(QString, name);
        TransportRig rig;
        rig.open();
        // Set after the song is open, so the shift itself has to ask the engine whether the key is
        // minor: two up from C is D, two up from A minor is Bm.
        fakenx::state().minorKey = minor;
        QCOMPARE(rig.mgr->setKeyShift(shift), name);
        // The sound engine gets the limited value, not the one asked for.
        QCOMPARE(TransportRig::calls("SQ_SetKeyShift"), QJsonArray({QJsonArray{"SQ_SetKeyShift", applied}}));
        QCOMPARE(rig.mgr->getKeyShift(), applied);
        QCOMPARE(rig.mgr->getBalanceString(), name);
        // The same shift again changes nothing.
        rig.mgr->setKeyShift(shift);
        QCOMPARE(TransportRig::calls("SQ_SetKeyShift").size(), 1);
    }

    // The names the key label is measured by hold every name it shows, in each language.
    void theKeyNamesHoldEveryShownName() {
        for (int language : {0, 1, 2, 3}) {
            for (bool minor : {false, true}) {
                TransportRig rig;
                rig.mgr->setLanguage(language);
                // The language and the signature are in place before the song opens, so the list
                // of names and the labels are made under the same conditions.
                fakenx::state().keySignatures = {{0, -3, minor}};
                rig.open();
                const QStringList names = rig.mgr->getKeyNames();
                QCOMPARE(names.size(), 30);
                // The 25 shifts cover two octaves around the signature, so every pitch comes up at
                // least twice, from below and from above.
                for (int shift = -12; shift <= 12; ++shift) {
                    rig.mgr->setKeyShift(shift, false, true, false, true);
                    QVERIFY2(names.contains(rig.mgr->getBalanceString()), qPrintable(rig.mgr->getBalanceString()));
                }
            }
        }
    }

    // The label names the key signature the staff shows at the cursor, moved by the key shift.
    void theKeyNameIsTheSignatureAtTheCursor_data() {
        // Positive numbers count sharps and negative ones flats: 1 is G major or E minor, and -2
        // is B flat major. The shift then moves the name by half tones, so E minor down two is Dm.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("minor");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("name");
        QTest::newRow("G major") << 1 << false << 0 << "G";
        QTest::newRow("G major up two") << 1 << false << 2 << "A";
        QTest::newRow("E minor") << 1 << true << 0 << "Em";
        QTest::newRow("E minor down two") << 1 << true << -2 << "Dm";
        QTest::newRow("B flat major up one") << -2 << false << 1 << "B";
    }
    void theKeyNameIsTheSignatureAtTheCursor() {
        QFETCH(int, key);
        QFETCH(bool, minor);
        QFETCH(int, shift);
        QFETCH(QString, name);
        TransportRig rig;
        // The song key of the engine's balance stays C: the signature is what counts.
        fakenx::state().keySignatures = {{0, key, minor}};
        rig.open();
        rig.mgr->setKeyShift(shift, false, true, false, true);
        QCOMPARE(rig.mgr->getBalanceString(), name);
    }

    void theKeyNameFollowsAKeyChange() {
        TransportRig rig;
        // G major holds until 4000 ms and F major from there on.
        fakenx::state().keySignatures = {{0, 1, false}, {4000, -1, false}};
        rig.open();
        QCOMPARE(rig.mgr->getBalanceString(), QString("G"));
        QSignalSpy spy(rig.mgr.get(), &PstMgr::tempoKeyChanged);
        rig.mgr->seek(5000, false);
        QCOMPARE(rig.mgr->getBalanceString(), QString("F"));
        // The signal follows the name, not the position: moving from 5000 to 5500 stays in F and
        // adds nothing.
        QCOMPARE(spy.count(), 1);
        rig.mgr->seek(5500, false);
        QCOMPARE(spy.count(), 1);
        rig.mgr->playPause();
        // The song plays on from 5500, still inside the F section, so the second signal can only
        // come from the jump back to 1000.
        rig.advance(200);
        rig.mgr->seek(1000, false);
        QCOMPARE(rig.mgr->getBalanceString(), QString("G"));
        QCOMPARE(spy.count(), 2);
    }

    // A list song opened after a shifted song is drawn in its own key, as its key label says.
    void aListSongAfterAShiftedSongIsDrawnUnshifted() {
        TransportRig rig;
        rig.open();
        rig.mgr->setKeyShift(3);
        // The hook stands in for the download by copying a test song. QFile::copy does not
        // overwrite, so an earlier file at the target has to be removed first.
        rig.mgr->setSongDownloadHook([](const QString&, const QString& target) {
            QFile::remove(target);
            return QFile::copy(QStringLiteral(LUMETTO_TEST_DATA "/four.mid"), target);
        });
        SongItem song;
        song.setFnum1("7");
        song.setFtit1("Air");
        QCOMPARE(rig.mgr->openSongRecord(song), 1);
        const auto& calls = fakenx::state().calls;
        // Searching backwards finds the last time the staff was set to no shift. The range from
        // rbegin() to that point then holds the calls made after it, and a time update among them
        // shows that the score was drawn once the shift was gone.
        const auto reset = std::find(calls.rbegin(), calls.rend(), std::string("NX_SetTransposeTone(0)"));
        // Without this check a missing call would let the next line search the whole log and pass
        // on an earlier draw.
        QVERIFY(reset != calls.rend());
        QVERIFY(std::any_of(calls.rbegin(), reset, [](const std::string& c) { return c.rfind("NX_UpdateTime(", 0) == 0; }));
        QCOMPARE(rig.mgr->getShownKeyShift(), 0);
    }

    void aTemporaryShiftKeepsTheStoredOne() {
        TransportRig rig;
        rig.open();
        rig.mgr->setKeyShift(3);
        // The fourth argument makes the shift temporary: the sound and the staff both move to 5
        // while the stored value stays 3.
        rig.mgr->setKeyShift(5, false, true, true);
        QCOMPARE(TransportRig::calls("SQ_SetKeyShift").last().toArray(), (QJsonArray{"SQ_SetKeyShift", 5}));
        QCOMPARE(fakenx::last("NX_SetTransposeTone"), std::string("NX_SetTransposeTone(5)"));
        QCOMPARE(rig.mgr->getKeyShift(), 3);
        // The step up starts from the stored 3 and gives 4; counting from the temporary 5 would
        // give 6.
        QCOMPARE(rig.mgr->increaseKeyShift(true), 4);
    }

    // The bar's labels refresh on this signal: each change tells, a refused one does not.
    void tempoAndKeyChangesAreAnnounced_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("announced");
        QTest::newRow("tempo up 5") << "tempo" << 5 << 1;
        QTest::newRow("tempo unchanged") << "tempo" << 0 << 0;
        // 120 + 200 is 320, above the limit of 300, so the tempo stays and no signal is sent.
        QTest::newRow("tempo beyond 300") << "tempo" << 200 << 0;
        QTest::newRow("key up 2") << "key" << 2 << 1;
        QTest::newRow("key unchanged") << "key" << 0 << 0;
        QTest::newRow("key, temporary") << "temporary key" << 4 << 1;
    }
    void tempoAndKeyChangesAreAnnounced() {
        QFETCH(QString, what);
        QFETCH(int, value);
        QFETCH(int, announced);
        TransportRig rig;
        rig.open();
        QSignalSpy spy(rig.mgr.get(), &PstMgr::tempoKeyChanged);
        if (what == "tempo") rig.mgr->setBpmDelta(value);
        else rig.mgr->setKeyShift(value, false, true, what.startsWith("temporary"));
        QCOMPARE(spy.count(), announced);
    }

    void theCursorDelayIsLimitedToOneSecond_data() {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<int>("delay");
        QTest::newRow("index 0") << QVariant(0) << -1000;
        QTest::newRow("index 10") << QVariant(10) << 0;
        // An index stands for steps of 100 ms with 10 in the middle: index 0 is -1000 ms, and
        // index 25 would be (25 - 10) * 100 = 1500 ms, which is cut to 1000.
        QTest::newRow("index 25") << QVariant(25) << 1000;
        QTest::newRow("250 ms") << QVariant("250 ms") << 250;
        QTest::newRow("-4000 ms") << QVariant("-4000 ms") << -1000;
    }
    void theCursorDelayIsLimitedToOneSecond() {
        QFETCH(QVariant, input);
        QFETCH(int, delay);
        TransportRig rig;
        // The setter takes either a text such as "250 ms" or a list index, so the type of the test
        // value has to choose the overload.
        if (input.type() == QVariant::String) rig.mgr->setPlayCursorDelay(input.toString());
        else rig.mgr->setPlayCursorDelay(input.toInt());
        QCOMPARE(rig.mgr->getPlayCursorDelay(), delay);
    }

    void theMetronomeRangeRule_data() {
        QTest::addColumn<bool>("countIn");
        QTest::addColumn<bool>("toEnd");
        QTest::addColumn<int>("leadInStart");
        QTest::addColumn<int>("leadInLast");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // With count-in off the range still spans the whole song, 0 to 8000; only the switch is
        // false.
        QTest::newRow("count-in off") << false << true << 1000 << 3000 << false << 0 << 8000;
        QTest::newRow("to the end") << true << true << 1000 << 3000 << true << 0 << 8000;
        QTest::newRow("the lead-in") << true << false << 1000 << 3000 << true << 1000 << 3000;
        // -1 for both lead-in times means there is none, and the range falls back to the whole
        // song, although the clicks were not asked for up to the end.
        QTest::newRow("no lead-in") << true << false << -1 << -1 << true << 0 << 8000;
    }
    void theMetronomeRangeRule() {
        QFETCH(bool, countIn);
        QFETCH(bool, toEnd);
        QFETCH(int, leadInStart);
        QFETCH(int, leadInLast);
        QFETCH(bool, on);
        QFETCH(int, start);
        QFETCH(int, end);
        const MetronomeRange range = metronomeRange(countIn, toEnd, leadInStart, leadInLast, 8000);
        QCOMPARE(range.on, on);
        QCOMPARE(range.startMs, start);
        QCOMPARE(range.endMs, end);
    }

    // A song whose melody starts on its first beat has no lead-in: the range is the whole song.
    void countInOnASongStartingOnItsFirstBeatClicksThroughout() {
        TransportRig rig;
        rig.open();
        rig.mgr->enableCountIn(true);
        QCOMPARE(TransportRig::calls("SQ_SetMetronomeInfo").last().toArray(),
                 (QJsonArray{"SQ_SetMetronomeInfo", QJsonArray{1, 33, 64, 0, 8000}}));
        rig.mgr->enableCountIn(false);
        QCOMPARE(TransportRig::calls("SQ_SetMetronomeInfo").last().toArray(),
                 (QJsonArray{"SQ_SetMetronomeInfo", QJsonArray{0, 33, 64, 0, 8000}}));
    }

    void skippingAMeasureWhilePaused() {
        TransportRig rig;
        rig.open();
        QVERIFY(rig.mgr->skipOneMeasure(true));
        QCOMPARE(rig.mgr->currentTime(), 2000);
        // The bar counts in thousandths of the song: 2000 of 8000 ms is 250.
        QCOMPARE(rig.seekBarValue(), 250);
        // Drawn at the position the song stands at, as every later redraw of the paused score is.
        QCOMPARE(fakenx::last("NX_UpdateTime"), std::string("NX_UpdateTime(2000)"));
        QVERIFY(rig.mgr->skipOneMeasure(false));
        QCOMPARE(rig.mgr->currentTime(), 0);
        // At the start there is no measure to go back to: the call answers false and makes no
        // seek, which is why the list below holds only two targets.
        QVERIFY(!rig.mgr->skipOneMeasure(false));
        QCOMPARE(TransportRig::seekTimes(), (QList<int>{2000, 0}));
    }

    void aCastClientIgnoresSmallSeeks_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("moves");
        // The song stands at 4000. A target 499 ms away on either side is ignored, and 500 ms away
        // is followed.
        QTest::newRow("499 later") << 4499 << false;
        QTest::newRow("499 earlier") << 3501 << false;
        QTest::newRow("500 later") << 4500 << true;
        QTest::newRow("to the start") << 0 << true;
    }
    void aCastClientIgnoresSmallSeeks() {
        QFETCH(int, target);
        QFETCH(bool, moves);
        TransportRig rig;
        rig.open();
        // The starting position is set before the client mode is on, so that only the second seek
        // is put to the rule.
        rig.mgr->seek(4000, false);
        castMode = 2;
        rig.mgr->seek(target, false);
        castMode = 0;
        QCOMPARE(rig.mgr->currentTime(), moves ? target : 4000);
    }

    // Printing pauses a playing song, and only that: a cast host tells its clients of a pause
    // only when something was playing.
    void printingPausesOnlyWhatPlays_data() {
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << true;
        QTest::newRow("paused") << false;
    }
    void printingPausesOnlyWhatPlays() {
        QFETCH(bool, playing);
        TransportRig rig;
        rig.open();
        if (playing) rig.mgr->playPause();
        QCOMPARE(rig.mgr->isPlaying(), playing);
        // Cleared after playback has begun, so that a pause found in the log comes from printing.
        // Casting is also switched on only now, which keeps the message for starting out of the
        // count.
        TransportRig::clearLogs();
        castMode = 1;
        castSent().clear();
        rig.mgr->printStaff();
        castMode = 0;
        QVERIFY(!rig.mgr->isPlaying());
        QCOMPARE(TransportRig::calls("SQ_Pause").size(), playing ? 1 : 0);
        int pauses = 0;
        // Messages named "Play" are what tell the clients of a pause here, so none may appear when
        // the song was already paused.
        for (const auto& sent : castSent()) pauses += sent.first == "Play" ? 1 : 0;
        QCOMPARE(pauses, playing ? 1 : 0);
    }

    void thePlayPictureChangesOnlyWithTheState() {
        TransportRig rig;
        rig.open();
        rig.mgr->playPause();
        QCOMPARE(rig.picture(rig.playButton), QString("../image/StaffMenu/pause.png"));
        QVERIFY(rig.startButton->property("bPlayState").toBool());
        // "mark" is not a real picture. It stays until the manager writes the property, so it
        // shows whether a write took place even when the new picture would equal the old one.
        rig.playButton->setProperty("imgPath", "mark");
        rig.mgr->stopTransportTimers(false);
        // The first call pauses and the second plays again; that change of state replaces the
        // mark.
        rig.mgr->playPause();
        rig.mgr->playPause();
        // Playing again after a pause shows the pause picture once more; a repeat does not.
        QCOMPARE(rig.picture(rig.playButton), QString("../image/StaffMenu/pause.png"));
        rig.playButton->setProperty("imgPath", "mark");
        // The song is already playing, so starting the count-in delay asks for the picture shown
        // last and must leave the mark alone.
        rig.mgr->startCountInDelay();
        QCOMPARE(rig.picture(rig.playButton), QString("mark"));
    }

    void pinningAndTheSectionButton() {
        TransportRig rig;
        rig.open();
        rig.mgr->pinStaffMenu();
        QVERIFY(rig.mgr->isStaffMenuFixed());
        QCOMPARE(rig.picture(rig.pinButton), QString("../image/StaffMenu/paperclip_fixed.png"));
        // The menu is already pinned, and true keeps it so. Had this call flipped the state, the
        // plain toggle after it would end on the fixed picture.
        rig.mgr->toggleStaffMenuFixed(true);
        rig.mgr->toggleStaffMenuFixed();
        QCOMPARE(rig.picture(rig.pinButton), QString("../image/StaffMenu/paperclip_unfixed.png"));
        rig.mgr->toggleSectRepeat(2, 3, 1, 4);
        QVERIFY(rig.mgr->sectRepeatState());
        rig.mgr->clearSectionRepeat();
        QVERIFY(!rig.mgr->sectRepeatState());
        // Clearing has to put the button's picture back as well as the state, since the button
        // shows only what the manager last wrote to it.
        QCOMPARE(rig.picture(rig.sectionButton), QString("../image/StaffMenu/subrepeat.png"));
    }
};

QTEST_MAIN(TransportTest)
#include "transport_test.moc"
