// Opening a song by path, by file URL and from the library's lists, on the sound engine's null
// back end and the recording engine fake.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryFile>

#include <unistd.h>

#include "audio/audio_setting.h"
#include "cast/cast_manager.h"
#include "cast/cast_message.h"
#include "cast/process_command.h"
#include "cast_sent_log.h"
#include "fake_notarix.h"
#include "shell/app_start.h"
#include "shell/drive_script.h"
#include "shell/pstmgr.h"
#include "sound_log.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_files.h"
#include "test_home.h"
#include "views/staff_setting.h"
#include "views/staff_view.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// Builds the shape in which the sound log lists a call: the name first, then the arguments, so an
// expected call can be compared with a logged one as a whole.
QJsonArray call(std::initializer_list<QJsonValue> parts) { return QJsonArray(parts); }

}  // namespace

// The main page's popup functions, as QML declares them.
class PopupRecorder : public QObject {
    Q_OBJECT
public:
    // Both functions write to one list, so a test checks their order as well as their number;
    // init() empties it before each test.
    QStringList calls;
    Q_INVOKABLE void showLoadingPopup() { calls << "show"; }
    // The reason is kept as text. In these tests "hide 0" follows a song that opened and "hide 1"
    // one that could not be opened.
    Q_INVOKABLE void hideLoadingPopup(QVariant reason) { calls << "hide " + reason.toString(); }
};

// Opens songs through one PstMgr that lives for the whole run. init() resets the logs, the engine
// fake and the cast mode, but not the manager: key shift, staff values and the open song carry
// over to the next test, so a test that changes such a value either puts it back or is followed by
// tests that do not depend on it.
class OpenSongTest : public QObject {
    Q_OBJECT
private:
    // Created before the manager and deleted after it, so the test's own folder exists for as long
    // as the manager does.
    TestHome* home_ = nullptr;
    PstMgr* mgr_ = nullptr;
    // A plain object with the two dynamic properties "value" and "enabled", which the manager
    // writes as it would those of the QML slider.
    QObject* seekBar_ = nullptr;
    PopupRecorder* main_ = nullptr;
    // Full paths of the two test songs. They differ, so a test can tell which of them the player
    // was given.
    QString four_;
    QString eight_;

    // A song as the library lists it, downloaded as a copy of `file` (none: the download fails).
    int openFromList(const QString& title, const QString& file) {
        // The hook takes the place of the web download: it gets the song number and the path to
        // write, and its result tells the manager whether the download worked. QFile::copy does
        // not overwrite, so it succeeds only where nothing exists at the target.
        mgr_->setSongDownloadHook([file](const QString&, const QString& target) {
            if (file.isEmpty()) {
                QFile partial(target);  // a broken-off download leaves part of a file
                // The closing "&& false" makes the hook report failure even though the four bytes
                // were written, which is the case of a transfer that breaks off midway.
                return partial.open(QIODevice::WriteOnly) && partial.write("MThd") > 0 && false;
            }
            return QFile::copy(file, target);
        });
        const int opened = mgr_->openSongRecord(SongItem("2200", "", "x.mid", title, "Composer", "", ""));
        // Removed at once, so that no later opening in another test is served by this song's file.
        mgr_->setSongDownloadHook(nullptr);
        // Runs what the opening left in the event queue, so the caller sees the finished state and
        // the complete list of popup calls.
        QCoreApplication::processEvents();
        return opened;
    }

private slots:
    void initTestCase() {
        startSoundTest();
        home_ = new TestHome;
        mgr_ = new PstMgr;
        seekBar_ = new QObject;
        // Both start values are the opposite of what an open song needs (0 and true), so the first
        // test can see that the manager really wrote them.
        seekBar_->setProperty("value", 700);
        seekBar_->setProperty("enabled", false);
        mgr_->setTimeSeekBar(seekBar_);
        main_ = new PopupRecorder;
        mgr_->setMainObject(main_);
        mgr_->staffSetting().mCountInEnabled = false;
        four_ = QFINDTESTDATA("data/four.mid");
        eight_ = QFINDTESTDATA("data/eight.mid");
    }
    void cleanupTestCase() {
        // The manager goes first because it holds pointers to the popup object and the seek bar;
        // the folder goes last.
        delete mgr_;
        delete main_;
        delete seekBar_;
        delete home_;
    }
    void init() {
        // Comes before the resets, so that whatever the previous test left waiting is logged there
        // and not counted to the coming test.
        deliverEngineMessages();
        fakenx::reset();
        // These four measures come out as 8000 ms in the tests below, 2000 ms each.
        fakenx::setMeasures(4, 4);
        clearSqCalls();
        main_->calls.clear();
        // A failed check leaves its test function at once, so the cast test may end with the mode
        // still at 1; this puts it back for the others.
        castMode = 0;
    }

    // The path part is absolute, so the URL has three slashes; both engines must then be given the
    // bare path, without the scheme.
    void openingAFileUrlLoadsBothEngines() {
        mgr_->onMidiFileOpen("file://" + four_);
        // Taken once, so the checks on order, key shift and metronome below all look at the same
        // list.
        const QJsonArray calls = sqCalls();
        QString missing;
        QVERIFY2(containsInOrder(calls, {call({"SQ_OpenMidiFile", four_, 0, 0}), call({"SQ_SetScorePartInfo", 4})},
                                 &missing),
                 qPrintable(missing));
        const std::string load = "NX_SetMidiFile(" + four_.toStdString() + ", 3, 0, -1)";
        const auto& nx = fakenx::state().calls;
        const auto stop = std::find(nx.begin(), nx.end(), "NX_StopRecording()");
        QVERIFY(stop != nx.end());
        // The search starts at the stop, not at the beginning: a load that came only before the
        // recording was stopped would not be found.
        QVERIFY(std::find(stop, nx.end(), load) != nx.end());
        QVERIFY(mgr_->isMidiOpened());
        QCOMPARE(mgr_->totalTime(), 8000);
        QCOMPARE(mgr_->staffView()->measureCount, 4);
        QCOMPARE(mgr_->staffView()->songEndMs, 8000);
        QCOMPARE(mgr_->songPath(), four_);
        QCOMPARE(seekBar_->property("value").toInt(), 0);
        QVERIFY(seekBar_->property("enabled").toBool());
        // No shift was chosen: the first song is not transposed.
        QCOMPARE(mgr_->driveState().value("keyShift").toInt(), 0);
        // Passes when no shift was sent at all, but every one that was sent must be 0.
        for (const QJsonValue& shift : callsNamed(calls, "SQ_SetKeyShift")) QCOMPARE(shift.toArray().at(1).toInt(), 0);
        // The metronome record goes to the player after the measures, with its note.
        const QJsonArray metronome = calls.last().toArray();
        // Taken from the end of the list, so this also shows that no player call follows it.
        // Element 0 is the name and element 1 a nested array, whose second value is the note.
        QCOMPARE(metronome.at(0).toString(), QString("SQ_SetMetronomeInfo"));
        QCOMPARE(metronome.at(1).toArray().at(1).toInt(), 33);
    }

    void songPaths_data() {
        QTest::addColumn<QString>("given");     // relative to the test folder, "@" for its path
        QTest::addColumn<QString>("expected");  // what the player opens
        QTest::newRow("file URL") << "file://@/my songs/four.mid" << "@/my songs/four.mid";
        // Only a URL is decoded: "%20" becomes a blank here, while in the last row the same three
        // characters belong to the folder's real name and must stay.
        QTest::newRow("file URL with %20") << "file://@/my%20songs/four.mid" << "@/my songs/four.mid";
        QTest::newRow("plain path with a blank") << "@/my songs/four.mid" << "@/my songs/four.mid";
        QTest::newRow("plain path keeps %20") << "@/my%20songs/four.mid" << "@/my%20songs/four.mid";
    }
    void songPaths() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const QString folder = home_->path();
        // Both folders exist for every row, so decoding a path wrongly would open the other,
        // existing file and be seen in the comparison. From the second row on the copy is refused
        // because the file is already there, which does no harm, so its result is not checked.
        for (const char* sub : {"/my songs", "/my%20songs"}) {
            QDir().mkpath(folder + sub);
            QFile::copy(four_, folder + sub + QString("/four.mid"));
        }
        // replace() changes the string in place and returns it, so the "@" is filled in before the
        // call.
        mgr_->onMidiFileOpen(given.replace('@', folder));
        expected.replace('@', folder);
        QCOMPARE(callsNamed(sqCalls(), "SQ_OpenMidiFile").at(0).toArray().at(1).toString(), expected);
        QCOMPARE(mgr_->songPath(), expected);
        QVERIFY(QDir::isAbsolutePath(mgr_->songPath()));
    }

    void openingByPathKeepsTheKeyShift() {
        mgr_->setKeyShift(3);
        // Setting the shift may itself reach the player; clearing the log leaves only what the
        // opening sends.
        clearSqCalls();
        mgr_->onMidiFileOpen(eight_);
        QString missing;
        // The order counts: the shift has to follow the opening so that it applies to the new
        // song.
        QVERIFY2(containsInOrder(sqCalls(), {call({"SQ_OpenMidiFile", eight_, 0, 0}), call({"SQ_SetKeyShift", 3})},
                                 &missing),
                 qPrintable(missing));
        // The manager is shared, so the shift would otherwise go on into the following tests.
        mgr_->setKeyShift(0);
    }

    void openingKeepsTheMasterVolume() {
        AudioSetting::instance()->mMasterVolume = 100;
        // Opened three times because a volume altered a little by each load would show only after
        // repeated openings.
        for (int i = 0; i < 3; ++i) mgr_->onMidiFileOpen(four_);
        QCOMPARE(AudioSetting::instance()->mMasterVolume, 100);
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetMasterVolume").last().toArray(), call({"SQ_SetMasterVolume", 100}));
    }

    void songWithoutMeasuresHasNoLength() {
        // With no measure records there is no bar line to take the length from: the length, the
        // staff's measure count and the count sent to the player must all be 0.
        fakenx::state().measures.clear();
        mgr_->onMidiFileOpen(four_);
        QCOMPARE(mgr_->totalTime(), 0);
        QCOMPARE(mgr_->staffView()->measureCount, 0);
        QVERIFY(callsNamed(sqCalls(), "SQ_SetScorePartInfo").contains(call({"SQ_SetScorePartInfo", 0})));
        // More visible measures than records: only the records count.
        fakenx::setMeasures(4, 4);
        // Nine against four records: counting nine would give 18000 ms at 2000 ms a measure, but
        // the length must stay 8000.
        fakenx::state().visibleParts = 9;
        mgr_->onMidiFileOpen(four_);
        QCOMPARE(mgr_->totalTime(), 8000);
    }

    void songEndingBeforeItsLastBarLineLastsToTheBarLine() {
        // A measure has 1920 clocks, so the last bar line is at 7680 and the song ends at 7670.
        // Taken literally, that is about 7990 ms; the expected 8000 shows that the end is moved on
        // to the bar line.
        fakenx::state().songEndClock = 4 * 1920 - 10;
        mgr_->onMidiFileOpen(four_);
        QCOMPARE(mgr_->totalTime(), 8000);
        QCOMPARE(mgr_->staffView()->songEndMs, 8000);
    }

    void engineRestartRewindsAndReopensTheSong() {
        mgr_->onMidiFileOpen(four_);
        // Gives the manager a time other than 0, so that the 0 checked at the end comes from the
        // rewind.
        mgr_->timeChanged(500);
        clearSqCalls();
        mgr_->restartSoundEngine(false);
        QString missing;
        // The rewind has to reach the player before it is shut down, and the song can be opened
        // again only after that.
        QVERIFY2(containsInOrder(sqCalls(), {call({"SQ_Seek", 0}), call({"SQ_Terminate"}), call({"SQ_OpenMidiFile", four_, 0, 0})},
                                 &missing),
                 qPrintable(missing));
        QCOMPARE(mgr_->currentTime(), 0);
        QVERIFY(mgr_->isMidiOpened());
    }

    void closeMidiOnlyClosesAnOpenSong() {
        mgr_->onMidiFileOpen(four_);
        mgr_->seek(3000, false);
        clearSqCalls();
        mgr_->closeMidi();
        // The second call finds no open song and must do nothing; the last check compares the
        // whole list of close calls, so a second one would fail it.
        mgr_->closeMidi();
        QVERIFY(!mgr_->isMidiOpened());
        QCOMPARE(mgr_->staffView()->songLoaded, 0);
        QCOMPARE(seekBar_->property("value").toInt(), 0);
        QCOMPARE(seekBar_->property("enabled").toBool(), false);
        QCOMPARE(mgr_->currentTime(), 0);
        QCOMPARE(callsNamed(sqCalls(), "SQ_CloseMidiFile"), QJsonArray({call({"SQ_CloseMidiFile", 0})}));
    }

    // Each row opens songs in turn: "list:TITLE" from the library, "file" by path; the engine
    // reports `fileTitle` for every song it loads.
    void barLabelFollowsTheOpenSong_data() {
        QTest::addColumn<QStringList>("opens");
        QTest::addColumn<QString>("fileTitle");
        QTest::addColumn<QString>("label");
        QTest::newRow("a file without a title") << QStringList{"file"} << "" << "four";
        // White space at the ends is dropped, and the line break with its blank becomes a single
        // blank, so the label fits on one line.
        QTest::newRow("a file's title") << QStringList{"file"} << "  Gymnop\u00e9die\n No. 1 " << "Gymnop\u00e9die No. 1";
        QTest::newRow("a list song's own title") << QStringList{"list:Moon River"} << "Track 1" << "Moon River";
        // With an empty title in the list, the label falls back to the title the engine reports.
        QTest::newRow("an untitled list song") << QStringList{"list:"} << "Track 1" << "Track 1";
        // The list song's title must not outlive it: the file has no title, so its base name is
        // shown and not "Moon River".
        QTest::newRow("a file after a list song") << QStringList{"list:Moon River", "file"} << "" << "four";
    }
    void barLabelFollowsTheOpenSong() {
        QFETCH(QStringList, opens);
        QFETCH(QString, fileTitle);
        QFETCH(QString, label);
        // Set before any opening, because the engine reports this title while it loads the song.
        fakenx::state().midiTitle = fileTitle.toStdString();
        QSignalSpy changed(mgr_, &PstMgr::songChanged);
        for (const QString& open : opens) {
            // "list:" has five characters, so mid(5) leaves the title, which is empty for the
            // untitled row.
            if (open == "file") mgr_->onMidiFileOpen(four_);
            else QCOMPARE(openFromList(open.mid(5), eight_), 1);
        }
        QCOMPARE(mgr_->getCurSongLabel(), label);
        mgr_->closeMidi();
        QCOMPARE(mgr_->getCurSongLabel(), QString());
        // One signal for each opening and one for closing: the row with two songs expects 3.
        QCOMPARE(changed.count(), opens.size() + 1);
    }

    void playlistRowDownloadsAndMovesFirst() {
        PlayListModel& recent = mgr_->playlistModel();
        // A song added later stands further up, so "First" ends up in row 0 and "Second" in row 1.
        recent.addRecentSong(SongItem("2300", "", "b.mid", "Second", "", "", ""));
        recent.addRecentSong(SongItem("2400", "", "c.mid", "First", "", "", ""));
        QStringList asked;
        // Captures the local list by reference, so the hook has to be removed before this function
        // returns.
        mgr_->setSongDownloadHook([&](const QString& songNo, const QString& target) {
            asked << songNo;
            return QFile::copy(four_, target);
        });
        // rowCount() is one past the last row, whatever earlier tests added to the list. The click
        // is turned down with 0 and downloads nothing, yet its popup is still shown and hidden.
        QCOMPARE(mgr_->onPlaylistClicked(recent.rowCount()), 0);
        QCOMPARE(mgr_->onPlaylistClicked(1), 1);
        mgr_->setSongDownloadHook(nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(asked, QStringList({"2300"}));
        QCOMPARE(mgr_->getCurSongTitle(), QString("Second"));
        // Opening the song from row 1 has moved it to the top.
        QCOMPARE(recent.getSongAt(0)->getFnum1(), QString("2300"));
        QCOMPARE(main_->calls, QStringList({"show", "hide 1", "show", "hide 0"}));
    }

    void songLevelIsLimited_data() {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        // The level is held to -1..3: 7 is stored as 3 and -5 as -1, while 2 passes unchanged.
        QTest::newRow("above") << 7 << 3;
        QTest::newRow("below") << -5 << -1;
        QTest::newRow("inside") << 2 << 2;
    }
    void songLevelIsLimited() {
        QFETCH(int, given);
        QFETCH(int, stored);
        mgr_->setCurSongLevel(given);
        QCOMPARE(mgr_->curSongLevel(), stored);
    }

    void listSongOpensTheDownloadUnderItsRecord() {
        // Tempo and key shift are set so that they can be seen to go back to 0: a song from the
        // list starts afresh, whereas opening by path keeps the shift.
        mgr_->setBpmDelta(7);
        mgr_->setKeyShift(5);
        clearSqCalls();
        QCOMPARE(openFromList("Moon River", four_), 1);
        const QString temp = home_->path() + "/midi/temp.mid";
        // The song must be there byte for byte under its final name, with no ".part" file left
        // beside it.
        QCOMPARE(readFile(temp), readFile(four_));
        QVERIFY(!QFileInfo::exists(temp + ".part"));
        QCOMPARE(mgr_->songPath(), temp);
        QCOMPARE(mgr_->getCurSongTitle(), QString("Moon River"));
        QCOMPARE(mgr_->getCurComposerArtist(), QString("Composer"));
        QCOMPARE(mgr_->getCurSongNo(), 2200);
        QCOMPARE(main_->calls, QStringList({"show", "hide 0"}));
        QCOMPARE(mgr_->driveState().value("tempoChange").toInt(), 0);
        QCOMPARE(mgr_->driveState().value("keyShift").toInt(), 0);
        QVERIFY(callsNamed(sqCalls(), "SQ_OpenMidiFile").contains(call({"SQ_OpenMidiFile", temp, 0, 0})));
    }

    void failedDownloadKeepsTheLastSong() {
        QCOMPARE(openFromList("Moon River", eight_), 1);
        const QString temp = home_->path() + "/midi/temp.mid";
        // The bytes of the good download, to compare with after two failures.
        const QByteArray before = readFile(temp);
        main_->calls.clear();
        clearSqCalls();
        QCOMPARE(openFromList("Other", QString()), 0);
        mgr_->setSongDownloadHook(nullptr);
        QCOMPARE(mgr_->downloadSongMidi("2300"), 0);  // the web download without a reply
        QCOMPARE(readFile(temp), before);
        QVERIFY(!QFileInfo::exists(temp + ".part"));
        // Only the pair from the failed list song: the direct call to downloadSongMidi() recorded
        // no popup.
        QCOMPARE(main_->calls, QStringList({"show", "hide 1"}));
        QCOMPARE(mgr_->getCurSongTitle(), QString("Moon River"));
        QVERIFY(mgr_->isMidiOpened());
        // Checked before the direct call below, which opens a file in the player itself.
        QVERIFY(callsNamed(sqCalls(), "SQ_OpenMidiFile").isEmpty());
        // Still playable: the player opens the kept file.
        QCOMPARE(SQ_OpenMidiFile(reinterpret_cast<const char16_t*>(temp.utf16()), 0, 0), 0);
    }

    void listOpeningDuringPlayPausesFirst() {
        mgr_->onMidiFileOpen(four_);
        mgr_->playPause();
        // Makes sure the song is really playing; otherwise the expected pause would prove nothing.
        QVERIFY(mgr_->isPlayingNow());
        clearSqCalls();
        QCOMPARE(openFromList("Moon River", four_), 1);
        QString missing;
        QVERIFY2(containsInOrder(sqCalls(), {call({"SQ_Pause", 0}), call({"SQ_OpenMidiFile", home_->path() + "/midi/temp.mid", 0, 0})},
                                 &missing),
                 qPrintable(missing));
        QVERIFY(!mgr_->isPlayingNow());
    }

    void castHostAnnouncesTheSongBeforeLoadingIt() {
        castMode = 1;
        // This log is not emptied by init(), so the test does it before counting the messages.
        castSent().clear();
        QCOMPARE(openFromList("Moon River", four_), 1);
        castMode = 0;
        const auto& sent = castSent();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].first, std::string("OpenMidi"));
        // Number, title and composer, parted by tabs, in one message.
        QCOMPARE(sent[0].second, std::string("2200\tMoon River\tComposer"));
    }

    // The staff values a host sends are held to the page's choices: the next song opens with
    // them, computing nothing out of range.
    void aHostsStaffValuesOpenTheNextSong() {
        // The largest int there is: adding to it or multiplying it would overflow, so the value
        // has to be brought into range before anything is computed from it.
        for (const char* name : {"mStaffStyle", "mPartNoType"})
            ProcessCommand::instance()->onCommandReceive(writeSimpleSetting(name, 2147483647), std::string(),
                                                         CastOrigin::ChosenHost);
        mgr_->onMidiFileOpen(four_);
        QVERIFY(mgr_->isMidiOpened());
        QCOMPARE(mgr_->getPartType(), 1);
        QCOMPARE(mgr_->getPartNoType(), 2);
        // Put back by hand, since the shared manager keeps its staff settings from test to test.
        mgr_->staffSetting().mStaffStyle = 0;
        mgr_->staffSetting().mPartNoType = 1;
    }

    void songArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("song");
        QTest::newRow("none") << QStringList{"lumetto"} << "";
        // Resolved against the current folder, so the path still holds if that folder changes
        // later. A URL is passed on undecoded, since the opening step decodes it.
        QTest::newRow("relative path") << QStringList{"lumetto", "a b.mid"} << QDir::current().absoluteFilePath("a b.mid");
        QTest::newRow("file URL as given") << QStringList{"lumetto", "file:///s/a%20b.mid"} << "file:///s/a%20b.mid";
        // "--drive" takes "x.txt" as its value, so that is not the song; the unknown "--other" is
        // passed over; of the two files left, the first is taken.
        QTest::newRow("the first of several, beside the script")
            << QStringList{"lumetto", "--drive", "x.txt", "--other", "/s/a.mid", "/s/b.mid"} << "/s/a.mid";
    }
    void songArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, song);
        StartOptions options;
        QString error;
        QVERIFY(parseStartOptions(arguments, &options, &error));
        QCOMPARE(options.songFile, song);
        // "--drive" as the last argument has no value, which makes parsing fail even though a song
        // was given.
        QVERIFY(!parseStartOptions({"lumetto", "a.mid", "--drive"}, &options, &error));
    }

    void driveCommandsOpenPlayAndReport() {
        QTemporaryFile script;
        QVERIFY(script.open());
        const QString missing = home_->path() + "/none.mid";
        // One JSON command a line: a song that opens, one whose file does not exist, a valid key,
        // a key number beyond MIDI's 127, and a query of the state. The two-argument arg() fills
        // both places in one pass, so a "%2" inside the first path would not be replaced.
        script.write(QString("{\"listSong\": {\"fnum1\": \"7\", \"ftit1\": \"Four\", \"ftit2\": \"Me\", "
                             "\"file\": \"%1\"}}\n"
                             "{\"listSong\": {\"fnum1\": \"8\", \"ftit1\": \"None\", \"file\": \"%2\"}}\n"
                             "{\"midi\": [144, 60, 100]}\n{\"midi\": [144, 300, 1]}\n{\"state\": true}\n")
                         .arg(four_, missing)
                         .toUtf8());
        // The script is read again by its name, so buffered text has to be in the file first.
        script.flush();
        QTemporaryFile output;
        QVERIFY(output.open());
        // Text already buffered belongs to the real output; without the flush it would end up in
        // the file.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        // Redirects the descriptor itself, so that everything written to standard output reaches
        // the file, however it is written.
        dup2(output.handle(), STDOUT_FILENO);
        {
            // The block ends the script object while the output still goes to the file, so
            // anything it writes on the way out is caught too.
            DriveScript drive(mgr_, nullptr, nullptr);
            QSignalSpy finished(&drive, &DriveScript::finished);
            QVERIFY(drive.open(script.fileName()));
            drive.start();
            QVERIFY(finished.wait(kCeilingMs));
        }
        // Empties the buffer into the file before the old output is put back; later the text would
        // go to the terminal.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        // The duplicated descriptor shares its position with this file, so the writing has moved
        // it to the end.
        output.seek(0);
        QList<QJsonObject> answers;
        // Other output may stand between the answers, so only lines that begin like an answer are
        // parsed.
        for (const QByteArray& line : output.readAll().split('\n'))
            if (line.startsWith("{\"result\"") || line.startsWith("{\"error\""))
                answers << QJsonDocument::fromJson(line).object();
        // One answer for each command, failed ones included, so the indexes below match the
        // script's lines.
        QCOMPARE(answers.size(), 5);
        QCOMPARE(answers[0].value("result").toInt(), 1);
        QCOMPARE(answers[1].value("result").toInt(), 0);  // a missing file fails the download
        QVERIFY(answers[2].contains("result"));
        // 300 is not a valid data byte, so the command is answered with an error; the script still
        // goes on to the next one.
        QVERIFY(answers[3].contains("error"));
        // The state is asked for after the failed second song, so it also shows that the first one
        // stayed open.
        const QJsonObject state = answers[4].value("result").toObject();
        QCOMPARE(state.value("songPath").toString(), home_->path() + "/midi/temp.mid");
        QCOMPARE(state.value("totalTime").toInt(), 8000);
        QCOMPARE(state.value("songOpen").toBool(), true);
        QCOMPARE(state.value("playing").toBool(), false);
        QCOMPARE(state.value("keyShift").toInt(), 0);
        QCOMPARE(state.value("timers").toArray(), QJsonArray());
        QCOMPARE(mgr_->getCurSongTitle(), QString("Four"));
        // The key went to the keyboard port as the input port delivered it.
        const auto sent = sentShortMessages();
        // 144 in the script is 0x90, a note-on on the first channel.
        QVERIFY(sent.contains(QVector<int>({0x90, 60, 100, SQ_KEYBOARD_PORT})));
    }
};

QTEST_MAIN(OpenSongTest)
#include "open_song_test.moc"
