// Starting, restarting and closing the sound engine from the manager, on the null back end.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QtTest>

#include "audio/audio_setting.h"
#include "audio/channel_table.h"
#include "audio/piano_setting.h"
#include "audio/sound_download.h"
#include "audio/sound_engine_control.h"
#include "stub_sound_download.h"
#include "audio/sound_lib.h"
#include "audio/sq_msg_event.h"
#include "shell/pstmgr.h"
#include "sound_test_support.h"
#include "test_files.h"
#include "test_home.h"

namespace {

// Builds the expected form of one recorded engine call, the function's name first and its
// arguments after it in order, so that a whole array can be compared with one entry of sqCalls().
QJsonArray call(std::initializer_list<QJsonValue> parts) { return QJsonArray(parts); }

// Puts the high-quality library in place: the map's SoundFont is the general one.
void installHighLibrary(const QString& home) {
    const QString folder = home + "/soundlib/Sound/Halvorn_Volume";
    QDir().mkpath(folder);
    // A symbolic link can be made even when its target is absent, so a machine without this
    // SoundFont fails later, when the library is loaded. QVERIFY returns from this helper alone:
    // the calling test is marked as failed but runs on.
    QVERIFY(QFile::link("/usr/share/sounds/sf2/TimGM6mb.sf2", folder + "/Halvorn.sf2"));
}

}  // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the one it is
// named after. The settings, the call log, the shown boxes and the download belong to the process,
// not to a test, so init() has to bring them back to a known state. Tests declare TestHome before
// the manager or engine, so the folder outlives the object that works in it.
class SoundEngineTest : public QObject {
    Q_OBJECT
    // The process's download while a test runs (the manager's teardown deletes it).
    StubSoundDownload* stub_ = nullptr;

private slots:
    // QtTest runs this before every test and again before every data row. The call log is cleared
    // last, so that whatever the lines above it sent to the engine does not count as part of the
    // test.
    void init() {
        startSoundTest();
        AudioSetting::instance()->setHalvorn(false);
        PianoSetting::instance()->setInstrumentNo(0);
        stub_ = StubSoundDownload::install();
        clearSqCalls();
    }

    // Constructing the manager is what starts the engine; no restart is asked for. The log is read
    // once afterwards and the whole start sequence is checked against it.
    void freshHomeStartsTheGeneralLibrary() {
        TestHome home;
        PstMgr mgr;
        const QString root = home.path() + "/soundlib";
        QCOMPARE(mgr.getSoundRootDir(), root);
        const QJsonArray calls = sqCalls();
        QString missing;
        // The order matters: the old device is closed and the engine terminated before anything is
        // set, the library is loaded before the device is opened, and channel programs follow the
        // device. On a mismatch, missing goes into the failure message.
        QVERIFY2(containsInOrder(calls,
                                 {call({"SQ_CloseAudioDevice"}), call({"SQ_Terminate"}), call({"OBAPI_Command", 33, 1}),
                                  call({"OBAPI_Command", 14, 3}), call({"SQ_SetDbFile", root + "/obfont.dat"}),
                                  call({"SQ_Init", 512, 8, 7, 0, 0, 0, 0, 0, 0, 48000}), call({"SQ_TceUIInit", 0}),
                                  call({"SQ_SetCallback", true}), call({"SQ_LoadSoundLib", "Halvorn_Volume"}),
                                  call({"SQ_SetAudioDevice", 1, 0, 2, -1, -1}), call({"SQ_NotifyMidiInMsg", 0, 0}),
                                  call({"SQ_SetAudioDevice", -1, 0, 2, 0, -1}),
                                  call({"SQ_SetChannelProgram", 0, 0, 1, 14, 128}),
                                  call({"SQ_SetChannelProgram", 0, 0, 1, 0, 128}),
                                  call({"SQ_SetChannelProgram", 1, 0, 1, 15, 128})},
                                 &missing),
                 qPrintable(missing));
        // The first OBAPI command comes right after the close that every restart begins with.
        QCOMPARE(calls.at(2).toArray(), call({"OBAPI_Command", 33, 1}));
        QVERIFY(shownBoxes().empty());
        QVERIFY(!AudioSetting::instance()->isHalvorn());
        // A count well above zero shows that the library's instruments were really read, which a
        // start without any shown box would not prove by itself.
        QVERIFY(soundLibInstrumentCount() > 100);

        // The values handed to SQ_Init on a home without settings are also stored: 512, 8 and
        // 48000 in the call above are FrameLen, NumPreBuffer and SamplingRate here.
        QSettings ini(home.path() + "/Sonteq.ini", QSettings::IniFormat);
        QCOMPARE(ini.value("Setting/FrameLen").toString(), QString("512"));
        QCOMPARE(ini.value("Setting/SamplingRate").toString(), QString("48000"));
        QCOMPARE(ini.value("Setting/NumPreBuffer").toString(), QString("8"));
        QCOMPARE(ini.value("Setting/SoundLib").toString(), QString("Halvorn_Volume"));
        QVERIFY(QFileInfo(home.path() + "/Orbisyn.ini").isFile());
        QVERIFY(QFileInfo(root + "/obmap.db").isFile());
    }

    // Anything below 2 is raised to 2, including zero and negative numbers; 5 lies above the limit
    // and passes unchanged.
    void preBuffersAreAtLeastTwo_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("one") << 1 << 2;
        QTest::newRow("zero") << 0 << 2;
        QTest::newRow("negative") << -4 << 2;
        QTest::newRow("five") << 5 << 5;
    }
    void preBuffersAreAtLeastTwo() {
        QFETCH(int, stored);
        QFETCH(int, used);
        TestHome home;
        // The settings have to be on disk before the manager exists, because its constructor
        // already starts the engine with them. SamplingRate is left out on purpose of the row: the
        // call below then shows 48000.
        writeFile(home.path() + "/Sonteq.ini",
                  QString("[Setting]\r\nFrameLen=256\r\nNumPreBuffer=%1\r\n").arg(stored).toUtf8());
        PstMgr mgr;
        const QJsonArray inits = callsNamed(sqCalls(), "SQ_Init");
        // One construction means one SQ_Init. A second entry would mean that the start was
        // repeated or fell back.
        QCOMPARE(inits.size(), 1);
        QCOMPARE(inits.at(0).toArray(), call({"SQ_Init", 256, used, 7, 0, 0, 0, 0, 0, 0, 48000}));
        QSettings ini(home.path() + "/Sonteq.ini", QSettings::IniFormat);
        // The corrected number is written back, not just used: a stored -4 reads as 2 after the
        // start, while the valid FrameLen of 256 stays as it was.
        QCOMPARE(ini.value("Setting/NumPreBuffer").toInt(), used);
        QCOMPARE(ini.value("Setting/FrameLen").toInt(), 256);
    }

    // A library that cannot be parsed skips loading and opening the device, yet the start runs on
    // to SQ_NotifyMidiInMsg. Exactly one box appears, so the general library does not fall back to
    // itself and complain twice.
    void damagedLibraryShowsOneBoxAndStillFinishes() {
        TestHome home;
        writeFile(home.path() + "/soundlib/obfont.dat", "not a sound font\n");
        PstMgr mgr;
        // The cast gives both sides of QCOMPARE the same type, which the macro requires.
        QCOMPARE(shownBoxes().size(), size_t(1));
        QCOMPARE(shownBoxes()[0].first, QString("오류"));
        // The title says "Error" and the text says that the obmap.db file is corrupted. Both are
        // compared literally, so a changed wording has to be changed here too.
        QCOMPARE(shownBoxes()[0].second, QString("obmap.db파일이 파괴되었습니다."));
        const QJsonArray calls = sqCalls();
        QVERIFY(callsNamed(calls, "SQ_LoadSoundLib").isEmpty());
        // indexOfCall gives a negative number for a call that is not in the log, so this line
        // demands absence and the next one presence.
        QVERIFY(indexOfCall(calls, call({"SQ_SetAudioDevice", 1, 0, 2, -1, -1})) < 0);
        QVERIFY(indexOfCall(calls, call({"SQ_NotifyMidiInMsg", 0, 0})) >= 0);
        // The file on disk is never overwritten.
        QFile font(home.path() + "/soundlib/obfont.dat");
        QVERIFY(font.open(QIODevice::ReadOnly));
        QCOMPARE(font.readAll(), QByteArray("not a sound font\n"));
    }

    // A start that a quit cut short while its engine steps ran goes no further: no device,
    // no hook, no box, no fall-back start on the general library.
    void aStartCutShortGoesNoFurther() {
        TestHome home;
        // The control is driven directly, without a manager, so that its hooks can be replaced by
        // counting ones.
        SoundEngineControl engine(home.path(), nullptr, [] { return 0; });
        int hooksCalled = 0;
        SoundEngineControl::Hooks hooks;
        hooks.loadFxPrograms = [&] { ++hooksCalled; };
        hooks.started = [&] { ++hooksCalled; };
        // Counts the call and reports success in one expression, since the incremented counter is
        // above zero. All four hooks share the counter, so a final 0 proves that none of them ran.
        hooks.startSilentOutput = [&] { return ++hooksCalled > 0; };
        hooks.criticalBox = [&](const QString&, const QString&) { ++hooksCalled; };
        // Stands for the quit: it returns false and does not run the steps it is given, which the
        // control has to take as a start cut short.
        hooks.runEngineSteps = [](const std::function<void()>&) { return false; };
        engine.setHooks(std::move(hooks));
        // The high library is asked for because that is the start with a fall-back. If the cut
        // were mistaken for a failure, a second start would follow and SQ_Terminate would be
        // logged twice.
        engine.restart(true);
        QVERIFY(engine.startCutShort());
        QCOMPARE(hooksCalled, 0);
        const QJsonArray calls = sqCalls();
        QCOMPARE(callsNamed(calls, "SQ_Terminate").size(), 1);
        QVERIFY(callsNamed(calls, "SQ_SetAudioDevice").isEmpty());
        QVERIFY(callsNamed(calls, "SQ_NotifyMidiInMsg").isEmpty());
    }

    void failedHighStartFallsBackToTheGeneralOne() {
        TestHome home;
        QDir().mkpath(home.path() + "/soundlib/obfont.dat");  // no sound font can be read there
        PstMgr mgr;
        // Constructing the manager has already tried a start on this unusable home, so its boxes
        // and calls are dropped before the restart under test.
        shownBoxes().clear();
        clearSqCalls();
        mgr.restartSoundEngine(true);
        // One box for the high start and one for the general start that follows it. Both say that
        // the Sound Library is not installed.
        QCOMPARE(shownBoxes().size(), size_t(2));
        for (const auto& box : shownBoxes()) {
            QCOMPARE(box.first, QString("오류"));
            QCOMPARE(box.second, QString("Sound Library가 설치되지 않았습니다."));
        }
        QString missing;
        // The last argument of OBAPI_Command 33 tells the two attempts apart: 0 for the high
        // library, then 1 for the general one. Each attempt initialises the engine anew with the
        // same values.
        QVERIFY2(containsInOrder(sqCalls(),
                                 {call({"OBAPI_Command", 33, 0}), call({"SQ_Init", 512, 8, 7, 0, 0, 0, 0, 0, 0, 48000}),
                                  call({"OBAPI_Command", 33, 1}), call({"SQ_Init", 512, 8, 7, 0, 0, 0, 0, 0, 0, 48000})},
                                 &missing),
                 qPrintable(missing));
        // The record follows what was finally tried, not what was asked for, so a failed high
        // start leaves the general library as the recorded choice.
        QVERIFY(!mgr.isHalvorn());
    }

    void highLibraryIsRecordedOnlyWhenLoaded_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("not installed") << false;
    }
    // Choosing the high library returns 0 in both rows, but by different ways: with the library in
    // place the engine restarts on obmap.db, without it a download starts and the engine is left
    // alone. The recorded choice turns true only in the first case.
    void highLibraryIsRecordedOnlyWhenLoaded() {
        QFETCH(bool, installed);
        TestHome home;
        if (installed) installHighLibrary(home.path());
        PstMgr mgr;
        clearSqCalls();
        QCOMPARE(mgr.isHighSoundInstall(), installed);
        QCOMPARE(mgr.onHighSoundSelected(), 0);
        const QString database = home.path() + "/soundlib/" + (installed ? "obmap.db" : "obfont.dat");
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetDbFile").size(), installed ? 1 : 0);
        if (installed) {
            QCOMPARE(callsNamed(sqCalls(), "SQ_SetDbFile").at(0).toArray(), call({"SQ_SetDbFile", database}));
            QVERIFY(shownBoxes().empty());
        } else {
            // Not installed: the download starts instead of a restart.
            QVERIFY(mgr.isSoundDownloading());
        }
        QCOMPARE(mgr.isHalvorn(), installed);

        // Asking for the library by restart alone records what was loaded.
        SoundDownload::getInstance()->stopDownload();
        // With the library absent this restart falls back to the general one, so the record must
        // still say false although true was passed.
        mgr.restartSoundEngine(true);
        QCOMPARE(mgr.isHalvorn(), installed);
        mgr.onGeneralSoundSelected();
        QVERIFY(!mgr.isHalvorn());
    }

    // Files on disk are not enough to count as installed: a running download or files still
    // waiting make isHighSoundInstall() false. The return value tells the cases apart, -1 when a
    // download already runs and 0 when the choice starts one.
    void highLibraryWhileDownloadingChangesNothing() {
        TestHome home;
        installHighLibrary(home.path());
        PstMgr mgr;
        SoundDownload::getInstance()->startDownload();
        clearSqCalls();
        QVERIFY(!mgr.isHighSoundInstall());
        QCOMPARE(mgr.onHighSoundSelected(), -1);
        QVERIFY(callsNamed(sqCalls(), "SQ_Init").isEmpty());
        // Files still waiting: the download starts again rather than a restart.
        SoundDownload::getInstance()->stopDownload();
        // The stub now reports missing files although no download runs, which is the state an
        // interrupted download leaves behind.
        stub_->setPendingFiles(true);
        QVERIFY(!mgr.isHighSoundInstall());
        QCOMPARE(mgr.onHighSoundSelected(), 0);
        QVERIFY(callsNamed(sqCalls(), "SQ_Init").isEmpty());
        QVERIFY(mgr.isSoundDownloading());
    }

    // A restart without an open song leaves playback alone. With one, playback is stopped and
    // rewound first and the file is opened again afterwards, and the keyboard's instrument is sent
    // anew, since the restarted engine has lost both.
    void restartReopensTheSongAndKeyboardSound() {
        TestHome home;
        PstMgr mgr;
        QStringList steps;
        PstMgr::PlaybackHooks hooks;
        hooks.stopAndRewind = [&] { steps << "stopAndRewind"; };
        hooks.midiFileOpen = [&](const QString& path, bool rt, int mode, int level) {
            steps << QString("open %1 %2 %3 %4").arg(path).arg(rt).arg(mode).arg(level);
        };
        mgr.setPlaybackHooks(hooks);
        mgr.restartSoundEngine(false);
        QVERIFY(steps.isEmpty());

        mgr.setOpenSong("/songs/a.mid", "a");
        // The table counts from 0 and the instrument setting from 1, so index 2 here is the
        // instrument number 3 set below.
        const SoundLibInstrument* third = soundLibInstrument(2);
        QVERIFY(third != nullptr);
        PianoSetting::instance()->setInstrumentNo(3);
        // Cleared after the instrument is set, so that the three programs counted below can come
        // from the restart alone.
        clearSqCalls();
        mgr.restartSoundEngine(false);
        QCOMPARE(steps, QStringList({"stopAndRewind", "open /songs/a.mid 0 0 -1"}));
        const QJsonArray programs = callsNamed(sqCalls(), "SQ_SetChannelProgram");
        QCOMPARE(programs.size(), 3);
        QCOMPARE(programs.at(0).toArray(), call({"SQ_SetChannelProgram", third->drumKit, third->bank, third->program, 14, 128}));
        QCOMPARE(programs.at(1).toArray(), call({"SQ_SetChannelProgram", third->drumKit, third->bank, third->program, 0, 128}));
        QCOMPARE(programs.at(2).toArray(), call({"SQ_SetChannelProgram", 1, 0, 1, 15, 128}));
    }

    // Numbers are valid up to the library's count, so count + 1 is the first one beyond it, and -1
    // lies below the range. Neither sends a program, though the setting still keeps the number it
    // was given.
    void keyboardInstrumentBeyondTheLibrarySendsNothing() {
        TestHome home;
        PstMgr mgr;
        clearSqCalls();
        PianoSetting::instance()->setInstrumentNo(soundLibInstrumentCount() + 1);
        PianoSetting::instance()->setInstrumentNo(-1);
        QVERIFY(callsNamed(sqCalls(), "SQ_SetChannelProgram").isEmpty());
        QCOMPARE(PianoSetting::instance()->instrumentNo(), -1);
        PianoSetting::instance()->setVolume(30, true);
        QVERIFY(callsNamed(sqCalls(), "SQ_SetRealtimeVolume").isEmpty());
        PianoSetting::instance()->setVolume(10, false);
        // Entry 0 is the call for volume 10, because the call before it, with true as its second
        // argument, sent nothing.
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetRealtimeVolume").at(0).toArray(), call({"SQ_SetRealtimeVolume", 0.5}));
        QCOMPARE(PianoSetting::instance()->volume(), 10);
    }

    // onEngineMessage() is static and can be called at any time. Without a manager the message is
    // lost; with one it is queued and changes the table only when posted events are delivered.
    void messagesWaitForTheReceiver() {
        TestHome home;
        // The table is global, so an earlier test may have changed it. The reverb of 40 expected
        // below is the value after this reset.
        resetChannelTable();
        PstMgr::onEngineMessage(SQ_MSG_CHANNEL_REVERB, 3, 90);  // no manager yet: dropped
        PstMgr mgr;
        // Delivers anything queued so far. Had the early message been kept for the new manager,
        // the reverb would now be 90 instead of 40.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(channelTable[0][3].reverb, 40);
        PstMgr::onEngineMessage(SQ_MSG_CHANNEL_REVERB, 3, 90);
        QCOMPARE(channelTable[0][3].reverb, 40);  // only posted
        QCoreApplication::sendPostedEvents();
        QCOMPARE(channelTable[0][3].reverb, 90);
        QCOMPARE(mgr.instrListModel().reverb(3), 90);
    }

    void closingTellsTheEngineAndTerminates() {
        TestHome home;
        {
            PstMgr mgr;
            // Clearing the log at the end of the inner block leaves only what the manager's
            // destructor sends.
            clearSqCalls();
        }
        QString missing;
        QVERIFY2(containsInOrder(sqCalls(),
                                 {call({"SQ_NotifyMidiInMsg", 2, 0}), call({"SQ_CloseAudioDevice"}), call({"SQ_Terminate"})},
                                 &missing),
                 qPrintable(missing));
    }

    // The percentage is value / (max + 1): 50 of 99 gives 50.0, 100 of 100 gives 100 / 101 and so
    // 99.0, 1 of 3 gives 25.0. An empty text with 0 and 0 clears the line. The rows past 2 and 4
    // GiB break if a byte count passes through 32 bits.
    void downloadProgressText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<QString>("shown");
        const qint64 gib = qint64(1) << 30;
        QTest::newRow("half") << "text" << qint64(50) << qint64(99) << "50.0%text";
        QTest::newRow("all of it") << "text" << qint64(100) << qint64(100) << "99.0%text";
        QTest::newRow("cleared") << "" << qint64(0) << qint64(0) << "";
        QTest::newRow("empty text") << "" << qint64(1) << qint64(3) << "25.0%";
        QTest::newRow("past 2 GiB") << "big" << 3 * gib << 4 * gib - 1 << "75.0%big";
        QTest::newRow("past 4 GiB") << "big" << 5 * gib << 8 * gib - 1 << "62.5%big";
    }
    void downloadProgressText() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QFETCH(qint64, max);
        QFETCH(QString, shown);
        TestHome home;
        PstMgr mgr;
        // Plain objects take the place of the window's controls, because the manager reaches them
        // through named properties only.
        QObject bar, log, high, general;
        // An unset property also reads as an empty string, so without this text the "cleared" row
        // would pass even if nothing were written.
        log.setProperty("text", "before");
        mgr.setSoundDownloadProgBar(&bar, &log, &high, &general);
        SoundDownload::getInstance()->listener()->onSoundDownloadProgress(text, value, max);
        QCOMPARE(log.property("text").toString(), shown);
        QCOMPARE(bar.property("to").toLongLong(), max);
        QCOMPARE(bar.property("value").toLongLong(), value);
    }

    // Language 2 is Chinese, and the notice reads "Download completed." mustNotice and mustClose
    // are counters: every request raises them, so a second close request still changes the
    // property.
    void downloadCompletionAndCloseRequestReachTheWindow() {
        TestHome home;
        PstMgr mgr;
        QObject window;
        mgr.setMainObject(&window);
        mgr.setLanguage(2);
        mgr.onSoundDownloadCompleted();
        QCOMPARE(window.property("noticeString").toString(), QString("下载完成。"));
        QCOMPARE(window.property("mustNotice").toInt(), 1);
        mgr.notifyMustClose();
        mgr.notifyMustClose();
        QCOMPARE(window.property("mustClose").toInt(), 2);
    }

    // The listener's word that the server went quiet becomes a notice saying what to do.
    void aStalledDownloadTellsWhatToDo() {
        TestHome home;
        PstMgr mgr;
        QObject window, bar, log, high, general;
        mgr.setMainObject(&window);
        mgr.setSoundDownloadProgBar(&bar, &log, &high, &general);
        SoundDownload::getInstance()->listener()->onSoundDownloadStalled();
        QCOMPARE(window.property("noticeString").toString(),
                 QString("The sound library server stopped answering. Check your network connection, then choose "
                         "\"High quality\" again to resume the download."));
        QCOMPARE(window.property("mustNotice").toInt(), 1);
    }

    void languageIndexes_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("back");
        QTest::newRow("English") << 0 << 0;
        QTest::newRow("Korean") << 1 << 1;
        QTest::newRow("Chinese") << 2 << 2;
        QTest::newRow("French") << 3 << 3;
        // An index without a language falls back to 0, English, instead of being stored.
        QTest::newRow("unknown") << 9 << 0;
    }
    void languageIndexes() {
        QFETCH(int, index);
        QFETCH(int, back);
        TestHome home;
        PstMgr mgr;
        mgr.setLanguage(index);
        QCOMPARE(mgr.getLanguage(), back);
    }
};

// Supplies main() with the application object whose event loop the tests need. The .moc file has
// to be included after the class, because a Q_OBJECT class in a source file has no header for moc
// to work from.
QTEST_MAIN(SoundEngineTest)
#include "sound_engine_test.moc"
