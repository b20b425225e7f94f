// The practice, play and edit modes, the level table and the practice sound, as the score
// engine and the sound engine receive them.
#include <QtTest>

#include "shell/rt_setting.h"
#include "transport_rig.h"

namespace {

// The engine calls of practice settings and song loads, in order.
QStringList practiceCalls() {
    // "NX_SetRt" covers both the edit mode and the overwrite state calls. No prefix here begins
    // another one, so a call is listed at most once; a new prefix must keep that true.
    static const char* const kPrefixes[] = {"NX_SetRt", "NX_SetStaffViewMode", "NX_SetMidiFile", "NX_SetTimeForMatch",
                                            "NX_SetDelayForMatch", "NX_SetQuantizingUnit", "NX_SetDurationUnit"};
    QStringList out;
    for (const std::string& call : fakenx::state().calls)
        for (const char* prefix : kPrefixes)
            if (call.rfind(prefix, 0) == 0) out << QString::fromStdString(call);
    return out;
}

// True when every line of `expected` appears in `calls` in this order.
bool inOrder(const QStringList& calls, const QStringList& expected) {
    // `at` is the next expected line to be found. For the calls A, B, A, C and the expected A, C
    // it goes 1, 1, 1, 2 and the result is true. A line expected twice needs two separate calls,
    // and an empty list is always satisfied.
    int at = 0;
    for (const QString& call : calls)
        if (at < expected.size() && call == expected[at]) ++at;
    return at == expected.size();
}

// Puts the settings into one string, so a row states them in one cell and a mismatch shows all of
// them together.
QString getters(const PstMgr& mgr) {
    return QString("mode %1 play %2 edit %3 level %4 time %5 sound %6")
        .arg(mgr.getRtMode())
        .arg(mgr.getPlayMode())
        .arg(mgr.getRtEditMode())
        .arg(mgr.getRTLevel())
        .arg(mgr.getTimeForMatch())
        .arg(mgr.getRTSound());
}

// The flags of SQ_SetChannelMute for channels 0 and 1 since the logs were cleared.
QString muteCalls() {
    // The channel is the third element of a logged call and the flag the second; they are printed
    // as channel:flag, so "0:1 1:1" means both channels muted.
    QStringList out;
    for (const QJsonValue& call : TransportRig::calls("SQ_SetChannelMute"))
        out << QString("%1:%2").arg(call.toArray().at(2).toInt()).arg(call.toArray().at(1).toInt());
    return out.join(' ');
}

}  // namespace

// Most of the work is in one table: settingsReachTheEngine_data lists operations and expected
// calls, and settingsReachTheEngine plays each row on a fresh rig.
class PracticeSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // The settings object outlives each rig, so a level stored by one row would become the
    // starting level of the next.
    void init() { RtSetting::instance()->restoreDefaults(); }

    // Fixes the starting point that the rows below build on. The index 4 is not a unit: it means
    // that the value follows the level, as the rows on the match index show.
    void theManagerStartsOnTheEasyLevel() {
        TransportRig rig;
        QCOMPARE(getters(*rig.mgr), QString("mode 21 play 0 edit 1 level 0 time 4 sound 1"));
        QCOMPARE(rig.mgr->getScreenMode(), 0);
        QCOMPARE(rig.mgr->getDelayForMatch(), 4);
        QCOMPARE(rig.mgr->getQuantizing(), 4);
        QCOMPARE(rig.mgr->getDuration(), 4);
    }

    // Each row: screen mode, whether a song is open, the operations, then what the engine got
    // (in order, others may stand between), calls it must not get, the getters and the mutes.
    void settingsReachTheEngine_data() {
        // A row's `calls` are whole calls, while `absent` holds prefixes: a bare function name
        // forbids it with whatever arguments, and a name with its argument forbids just that call.
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("song");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("mutes");
        const QString four = QStringLiteral(LUMETTO_TEST_DATA "/four.mid");
        // The edit mode is expected twice, so it has to be sent both before and after the
        // overwrite state.
        QTest::newRow("right hand without a song")
            << 1 << false << QStringList{"rtMode 10"}
            << QStringList{"NX_SetRtEditMode(1)", "NX_SetRtOverWritePlayState(0)", "NX_SetRtEditMode(1)"}
            << QStringList{"NX_SetMidiFile", "NX_SetRtOverWritePlayState(1)"}
            << "mode 10 play 1 edit 1 level 0 time 4 sound 1" << "";
        // The third argument of the load is 1 in practice and 0 in normal playback. An overwrite
        // state of 2 belongs to a replay, so a freshly opened song must not get it.
        QTest::newRow("both hands in practice reopen the song")
            << 1 << true << QStringList{"rtMode 21"}
            << QStringList{"NX_SetRtOverWritePlayState(1)", "NX_SetRtEditMode(7)", "NX_SetTimeForMatch(8)",
                           "NX_SetRtOverWritePlayState(1)", "NX_SetMidiFile(" + four + ", 3, 1, -1)"}
            << QStringList{"NX_SetRtOverWritePlayState(2)"} << "mode 21 play 2 edit 7 level 0 time 4 sound 1" << "";
        // The chosen mode is kept as 21, but outside the practice screen the play and edit modes
        // end at 0.
        QTest::newRow("both hands in normal playback reopen without practice")
            << 0 << true << QStringList{"rtMode 21"}
            << QStringList{"NX_SetRtEditMode(7)", "NX_SetStaffViewMode(3, 1)", "NX_SetMidiFile(" + four + ", 3, 0, -1)"}
            << QStringList{} << "mode 21 play 0 edit 0 level 0 time 4 sound 1" << "";
        // "clear" drops the calls of the first operation, so the forbidden edit modes 1 and 7 are
        // looked for only while leaving. "keep" is why the mode still reads 10 afterwards.
        QTest::newRow("leaving practice keeps the practice mode")
            << 0 << true << QStringList{"rtMode 10", "clear", "rtMode 0 keep"}
            << QStringList{"NX_SetRtEditMode(0)", "NX_SetRtOverWritePlayState(0)", "NX_SetStaffViewMode(3, 1)",
                           "NX_SetRtEditMode(0)", "NX_SetMidiFile(" + four + ", 3, 0, -1)"}
            << QStringList{"NX_SetRtEditMode(1)", "NX_SetRtEditMode(7)"} << "mode 10 play 0 edit 0 level 0 time 4 sound 1"
            << "";
        // The levels 0, 1 and 2 stand for the units 8, 16 and 32. The match index still reads 4,
        // because it follows the level and was not itself chosen.
        QTest::newRow("expert level: all four units of 32, the indices stay")
            << 0 << false << QStringList{"level 2"}
            << QStringList{"NX_SetTimeForMatch(32)", "NX_SetDelayForMatch(32)", "NX_SetQuantizingUnit(32)",
                           "NX_SetDurationUnit(32)"}
            << QStringList{} << "mode 21 play 0 edit 1 level 2 time 4 sound 1" << "";
        // Both neighbours of the valid range 0 to 2 are tried, and neither the engine nor the
        // stored level may notice.
        QTest::newRow("a level outside the table changes nothing")
            << 0 << false << QStringList{"level 3", "level -1"} << QStringList{}
            << QStringList{"NX_SetTimeForMatch", "NX_SetDurationUnit"} << "mode 21 play 0 edit 1 level 0 time 4 sound 1"
            << "";
        // Index 3 is refused although 4 is accepted, so the valid values are not one unbroken
        // range.
        QTest::newRow("a match index outside the table calls nothing")
            << 0 << false << QStringList{"time 3", "time -1"} << QStringList{} << QStringList{"NX_SetTimeForMatch"}
            << "mode 21 play 0 edit 1 level 0 time 4 sound 1" << "";
        // Index 2 sends 32; going back to 4 sends 8, the unit of level 0.
        QTest::newRow("a match index given back to the level takes the level's unit")
            << 0 << false << QStringList{"time 2", "time 4"} << QStringList{"NX_SetTimeForMatch(32)", "NX_SetTimeForMatch(8)"}
            << QStringList{} << "mode 21 play 0 edit 1 level 0 time 4 sound 1" << "";
        // Level 1 alone would send 16. The chosen index 2 wins for the match time, so 32 is sent
        // again, while the delay still follows the level and gets 16.
        QTest::newRow("a chosen match index outlasts a new level")
            << 0 << false << QStringList{"time 2", "level 1"}
            << QStringList{"NX_SetTimeForMatch(32)", "NX_SetTimeForMatch(32)", "NX_SetDelayForMatch(16)"}
            << QStringList{"NX_SetTimeForMatch(16)"} << "mode 21 play 0 edit 1 level 1 time 2 sound 1" << "";
        QTest::newRow("a match index in the table")
            << 0 << false << QStringList{"time 1"} << QStringList{"NX_SetTimeForMatch(16)"}
            << QStringList{"NX_SetDelayForMatch"} << "mode 21 play 0 edit 1 level 0 time 1 sound 1" << "";
        // The getter returns the engine's 7, not the 1 that was passed in.
        QTest::newRow("edit choice 1 is the engine's 7")
            << 0 << false << QStringList{"edit 1"} << QStringList{"NX_SetRtEditMode(7)"} << QStringList{}
            << "mode 21 play 0 edit 7 level 0 time 4 sound 1" << "";
        // Choice 2 turns the practice mode into 22, and leaving practice with "keep" does not undo
        // that.
        QTest::newRow("the page's edit choice is also the practice mode's")
            << 0 << false << QStringList{"edit 2", "rtMode 0 keep"} << QStringList{"NX_SetRtEditMode(0)"}
            << QStringList{} << "mode 22 play 0 edit 0 level 0 time 4 sound 1" << "";
        // A choice of 5 leaves the practice mode at 21, unlike choice 2, though both give the
        // engine 0.
        QTest::newRow("another edit choice is 0")
            << 0 << false << QStringList{"edit 5"} << QStringList{"NX_SetRtEditMode(0)"} << QStringList{}
            << "mode 21 play 0 edit 0 level 0 time 4 sound 1" << "";
        QTest::newRow("keyboard sound only mutes both hands")
            << 1 << true << QStringList{"sound 0"} << QStringList{} << QStringList{"NX_SetMidiFile"}
            << "mode 21 play 0 edit 0 level 0 time 4 sound 0" << "0:1 1:1";
        // The mutes of both operations are listed in turn: two channels muted by the first, then
        // the same two released by the second.
        QTest::newRow("melody and keyboard sound unmutes them")
            << 1 << true << QStringList{"sound 0", "sound 1"} << QStringList{} << QStringList{}
            << "mode 21 play 0 edit 0 level 0 time 4 sound 1" << "0:1 1:1 0:0 1:0";
    }
    void settingsReachTheEngine() {
        QFETCH(int, screen);
        QFETCH(bool, song);
        QFETCH(QStringList, ops);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, absent);
        QFETCH(QString, state);
        QFETCH(QString, mutes);
        TransportRig rig;
        // The edit mode of a song opened in normal playback.
        if (song) rig.open();
        // Set after the song is opened, so the song opens on the starting screen 0 and its edit
        // mode is 0, as the two sound rows expect.
        rig.mgr->setScreenMode(screen);
        TransportRig::clearLogs();
        // An operation is a word, a number and perhaps "keep". value() returns an empty string for
        // a missing word, so "clear" needs no number. An unknown word fails the row instead of
        // being passed over.
        for (const QString& op : ops) {
            const QStringList words = op.split(' ');
            const int value = words.value(1).toInt();
            if (words[0] == "clear") TransportRig::clearLogs();
            else if (words[0] == "rtMode") rig.mgr->setRtMode(value, words.value(2) != "keep");
            else if (words[0] == "level") rig.mgr->setRTLevel(value);
            else if (words[0] == "time") rig.mgr->setTimeForMatch(value);
            else if (words[0] == "edit") rig.mgr->setRtEditMode(value, false);
            else if (words[0] == "sound") rig.mgr->setRTSound(value);
            else QFAIL(qPrintable("unknown operation " + op));
        }
        const QStringList got = practiceCalls();
        QVERIFY2(inOrder(got, calls), qPrintable(got.join('\n')));
        for (const QString& prefix : absent)
            for (const QString& call : got) QVERIFY2(!call.startsWith(prefix), qPrintable(call));
        // Holds for every row without a song, whether or not the row forbids the load itself.
        if (!song) QVERIFY(!got.join(' ').contains("NX_SetMidiFile"));
        QCOMPARE(getters(*rig.mgr), state);
        QCOMPARE(muteCalls(), mutes);
    }

    // A replayed practice file applies its own level without keeping it, and overwrites the
    // replay with both hands.
    void aReplayAppliesItsLevelWithoutKeepingIt() {
        // The player's own level is 1 and the replayed file's is 2. The engine must get the file's
        // unit, 32, while the getter goes on answering 1.
        TransportRig rig;
        rig.mgr->setScreenMode(1);
        rig.mgr->setRTLevel(1);
        TransportRig::clearLogs();
        rig.mgr->onMidiFileOpen(QStringLiteral(LUMETTO_TEST_DATA "/four.mid"), true, 21, 2);
        const QStringList got = practiceCalls();
        QVERIFY2(inOrder(got, {"NX_SetTimeForMatch(32)", "NX_SetRtOverWritePlayState(2)"}), qPrintable(got.join('\n')));
        QCOMPARE(rig.mgr->getRTLevel(), 1);
        QCOMPARE(rig.mgr->replayMode(), 21);
        // An ordinary open ends the replay: the unit returns to the 16 of level 1, the overwrite
        // state to 1 and the replay mode to 0.
        rig.mgr->onMidiFileOpen(QStringLiteral(LUMETTO_TEST_DATA "/four.mid"));
        QCOMPARE(fakenx::last("NX_SetTimeForMatch"), std::string("NX_SetTimeForMatch(16)"));
        QCOMPARE(fakenx::last("NX_SetRtOverWritePlayState"), std::string("NX_SetRtOverWritePlayState(1)"));
        QCOMPARE(rig.mgr->replayMode(), 0);
    }
};

// Supplies main() with an application object and the event loop; the moc file below is needed for
// the class declared in this source file.
QTEST_MAIN(PracticeSettingsTest)
#include "practice_settings_test.moc"
