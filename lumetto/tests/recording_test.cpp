// Output recording: the record button and seek bar, the temporary WAV the engine writes, saving
// it as numbered MP3 files named after the song, and the playback of the recording.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cmath>

#include "cast/cast_manager.h"
#include "file_size_limit.h"
#include "base/shell_launcher.h"
#include "shell/title_file_name.h"
#include "sonteq_encode.h"
#include "test_files.h"
#include "transport_rig.h"

namespace {

// An ID3 tag or an MPEG audio frame sync at the start.
bool isMpegAudio(const QByteArray& bytes) {
    if (bytes.startsWith("ID3")) return true;
    // The sync is eleven set bits: the whole first byte and the top three of the second, so FF FB
    // passes because FB & E0 is E0. The size test comes first, since a file of one byte has no
    // second one to read.
    return bytes.size() > 1 && uchar(bytes[0]) == 0xFF && (uchar(bytes[1]) & 0xE0) == 0xE0;
}

// Set in a child run: the WAV to save as an MP3 of the song "Long"; the child prints its record
// folder and then saves.
const char* const kSaveChildVariable = "RECORDING_TEST_SAVE_WAV";

// Appends the low `size` bytes, lowest first: 44100 is 0xAC44, so size 4 gives 44 AC 00 00 and
// size 2 gives 44 AC. Size must not exceed 4, as a shift of 32 bits or more is undefined for this
// type.
void putLe(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit stereo WAV at 44100 Hz holding a 440 Hz tone.
QByteArray toneWav(int seconds) {
    // A frame is one sample for each of two channels, two bytes each, hence the factor 4 below.
    // The 120 seconds used further down make 5,292,000 frames and 21,168,000 bytes of sound.
    const quint32 frames = 44100u * static_cast<quint32>(seconds);
    QByteArray bytes("RIFF");
    // The RIFF size leaves out its own first eight bytes: a 44-byte header minus 8 is 36, plus the
    // sound. One second gives 36 + 176400 = 176436.
    putLe(bytes, 36 + frames * 4, 4);
    bytes.append("WAVEfmt ");
    putLe(bytes, 16, 4);
    // The format fields in their fixed order: 1 for plain PCM, two channels, the sample rate,
    // bytes per second, bytes per frame, bits per sample. The rate, frame size and sample width
    // must agree with the loop below.
    putLe(bytes, 1, 2);
    putLe(bytes, 2, 2);
    putLe(bytes, 44100, 4);
    putLe(bytes, 44100 * 4, 4);
    putLe(bytes, 4, 2);
    putLe(bytes, 16, 2);
    bytes.append("data");
    putLe(bytes, frames * 4, 4);
    bytes.reserve(bytes.size() + static_cast<int>(frames) * 4);
    for (quint32 f = 0; f < frames; ++f) {
        const auto v = static_cast<qint16>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * f / 44100)));
        // The cast keeps the bit pattern of a negative sample, so -2 is written as FE FF. The same
        // value goes to the left and right channel.
        putLe(bytes, static_cast<quint16>(v), 2);
        putLe(bytes, static_cast<quint16>(v), 2);
    }
    return bytes;
}

// The files of the folder, hidden ones too.
QStringList filesIn(const QString& folder) {
    // Sorted by name, so that a whole listing can be compared with an expected one. A leftover of
    // a failed save shows up here even if its name starts with a dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A player that only notes what it was asked.
class FakeRecordPlayer : public RecordPlayer {
public:
    // The log belongs to the test, which can still read and clear it after the manager has taken
    // over the player.
    explicit FakeRecordPlayer(QStringList* log) : log_(log) {}
    State state() const override { return state_; }
    // An empty path is logged as "file " with the trailing space; the tests below look for exactly
    // that entry when the player has to let go of the take.
    void setFile(const QString& path) override {
        *log_ << "file " + path;
        state_ = State::Stopped;
    }
    void setVolume(int percent) override { *log_ << QString("volume %1").arg(percent); }
    void play() override {
        *log_ << "play";
        state_ = State::Playing;
    }
    void pause() override {
        *log_ << "pause";
        state_ = State::Paused;
    }
    // The state changes before the status is reported, so a listener that asks for it during the
    // report already sees Stopped. Any status other than the end of the media leaves the state
    // alone.
    void finish(int status) {
        if (status == kEndOfMedia) state_ = State::Stopped;
        reportStatus(status);
    }

private:
    QStringList* log_;
    State state_ = State::Stopped;
};

// Adds to the transport rig a stand-alone record button and a launcher that notes which folders
// would have been opened. Tests read the button's picture and the noted folders instead of a real
// page and file manager.
class RecordRig : public TransportRig {
public:
    RecordRig() {
        // The button starts with the picture "none", which lets a test tell a button that was
        // never touched from one set back to record.png.
        recordButton = makeItem();
        mgr->setRecordButton(recordButton.get());
        // The launcher captures this rig, so the destructor has to take it back; otherwise a later
        // launch would reach a destroyed object. Returning true reports the folder as opened.
        setUrlLauncher([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    ~RecordRig() { setUrlLauncher(nullptr); }

    // A short recording of the open song, stopped so that the WAV is complete.
    void recordTake(int ms = 300) {
        mgr->recordStart();
        advance(ms);
        mgr->recordStop();
    }
    QString recordPicture() const { return recordButton->property("imgPath").toString(); }

    std::unique_ptr<QObject> recordButton;
    QStringList opened;

private:
    // The component is only needed to create the object, which outlives it and belongs to the
    // caller. The engine is the base class's, so it exists before the constructor body runs.
    std::unique_ptr<QObject> makeItem() {
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.15\nQtObject { property string imgPath: \"none\" }", QUrl());
        return std::unique_ptr<QObject>(component.create());
    }
};

}  // namespace

// Qt Test runs the private slots one by one; a slot ending in _data supplies rows, and the slot of
// the same name runs once for each of them.
class RecordingTest : public QObject {
    Q_OBJECT
private slots:
    // castMode is shared by the whole process. Qt Test calls this after each test and row, also a
    // failed one, so a cast role set by one row does not leak into the next.
    void cleanup() { castMode = 0; }

    void startReplacesTheOldTakeAndLocksTheSeekBar() {
        RecordRig rig;
        rig.open();
        const QString temp = rig.home.path() + "/record/PST_temp.wav";
        QCOMPARE(rig.mgr->recordTempPath(), temp);
        // The old text does not begin with RIFF, so the check after the stop can only pass if the
        // recording has replaced it.
        writeFile(temp, "an old take");
        rig.mgr->recordStart();
        QCOMPARE(TransportRig::calls("SQ_RecordStart"), QJsonArray({QJsonArray{"SQ_RecordStart", temp, 1}}));
        QCOMPARE(TransportRig::calls("SQ_Play").size(), 1);
        QVERIFY(rig.mgr->isRecording());
        QCOMPARE(rig.recordPicture(), QString("../image/StaffMenu/recordstop.png"));
        QCOMPARE(rig.seekBar->property("enabled").toBool(), false);
        QCOMPARE(rig.mgr->driveState().value("recording").toBool(), true);

        TransportRig::advance(400);
        rig.mgr->recordStop();
        QCOMPARE(TransportRig::calls("SQ_RecordStop").size(), 1);
        QVERIFY(!rig.mgr->isRecording());
        QVERIFY(!rig.mgr->isPlaying());
        QCOMPARE(rig.recordPicture(), QString("../image/StaffMenu/record.png"));
        QCOMPARE(rig.seekBar->property("enabled").toBool(), true);
        const QByteArray wav = readFile(temp);
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));
        // The header takes 44 bytes; anything beyond that is recorded sound.
        QVERIFY(wav.size() > 44);
    }

    // A sound library switch restarts the engine: the recording stops first, so its file is
    // complete and the manager no longer says it records.
    void aLibrarySwitchEndsTheRecordingWithItsFileComplete() {
        RecordRig rig;
        rig.open();
        rig.mgr->recordStart();
        TransportRig::advance(400);
        QVERIFY(rig.mgr->isRecording());
        rig.mgr->onGeneralSoundSelected();
        QVERIFY(!rig.mgr->isRecording());
        QCOMPARE(rig.mgr->driveState().value("recording").toBool(), false);
        QCOMPARE(rig.recordPicture(), QString("../image/StaffMenu/record.png"));
        QStringList order;
        for (const QJsonValue& call : sqCalls()) {
            const QString name = call.toArray().at(0).toString();
            if (name == "SQ_RecordStop" || name == "SQ_Terminate") order << name;
        }
        // The first two entries show that the stop came before the engine went down. The count
        // then makes sure that no second stop followed.
        QCOMPARE(order.mid(0, 2), (QStringList{"SQ_RecordStop", "SQ_Terminate"}));
        QCOMPARE(order.count("SQ_RecordStop"), 1);
        const QByteArray wav = readFile(rig.mgr->recordTempPath());
        QVERIFY(wav.size() > 44);
        // Reads four bytes, lowest first. Each goes through quint8, because a plain char of 0x80
        // or more may be negative and would fill the upper bits.
        const auto le32 = [&wav](int at) {
            return quint32(quint8(wav[at])) | quint32(quint8(wav[at + 1])) << 8 | quint32(quint8(wav[at + 2])) << 16 |
                   quint32(quint8(wav[at + 3])) << 24;
        };
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // Both sizes in the header must match the file: one of 1044 bytes holds 1036 at offset 4
        // and 1000 at offset 40.
        QCOMPARE(le32(4), quint32(wav.size() - 8));  // the header was completed by the stop
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(40), quint32(wav.size() - 44));
        QVERIFY(le32(40) > 0);
    }

    void startAndStopCases_data() {
        QTest::addColumn<bool>("songOpen");
        QTest::addColumn<bool>("startPlayback");
        QTest::addColumn<int>("castRole");
        QTest::addColumn<int>("recordStarts");
        QTest::addColumn<int>("plays");
        QTest::addColumn<bool>("seekBarAfterStop");
        // Without a song nothing may change at all: no engine call, the seek bar as it was, the
        // button still at "none".
        QTest::newRow("no song") << false << true << 0 << 0 << 0 << false;
        QTest::newRow("paused, without playback") << true << false << 0 << 1 << 0 << true;
        QTest::newRow("cast client keeps the seek bar off") << true << true << 2 << 1 << 1 << false;
    }
    void startAndStopCases() {
        QFETCH(bool, songOpen);
        QFETCH(bool, startPlayback);
        QFETCH(int, castRole);
        QFETCH(int, recordStarts);
        QFETCH(int, plays);
        QFETCH(bool, seekBarAfterStop);
        RecordRig rig;
        if (songOpen) rig.open();
        // Switched off beforehand, so that an enabled seek bar at the end can only come from the
        // calls below, and a disabled one shows that they left it off.
        rig.seekBar->setProperty("enabled", false);
        // Set after the song is open, so the cast role affects only the recording calls.
        castMode = castRole;
        rig.mgr->recordStart(startPlayback);
        rig.mgr->recordStart(startPlayback);  // a second start while recording does nothing
        QCOMPARE(TransportRig::calls("SQ_RecordStart").size(), recordStarts);
        QCOMPARE(TransportRig::calls("SQ_Play").size(), plays);
        QCOMPARE(rig.mgr->isRecording(), recordStarts > 0);
        rig.mgr->recordStop();
        // The second stop must not reach the engine: the number of stops has to equal the number
        // of starts, which is zero without a song.
        rig.mgr->recordStop();
        QCOMPARE(TransportRig::calls("SQ_RecordStop").size(), recordStarts);
        QCOMPARE(rig.seekBar->property("enabled").toBool(), seekBarAfterStop);
        QCOMPARE(rig.recordPicture(), QString(recordStarts > 0 ? "../image/StaffMenu/record.png" : "none"));
    }

    void startingPlaybackFollowsThePlayButton() {
        RecordRig rig;
        rig.open();
        // At the very end of the song there is nothing left to play, so the start has to seek back
        // to 0 first, as the checks below expect.
        rig.mgr->setCurrentTime(rig.mgr->totalTime());
        rig.mgr->recordStart();
        QVERIFY(TransportRig::seekTimes().contains(0));
        QCOMPARE(TransportRig::calls("SQ_Play").size(), 1);
        rig.mgr->recordStop();

        // A count-in on its way to playback goes on.
        rig.mgr->skiptoStart();
        // With the count-in enabled, playPause starts the countIn timer. The recording started in
        // the middle of it must neither cancel that timer nor be refused.
        rig.mgr->staffSetting().mCountInEnabled = true;
        rig.mgr->playPause();
        QVERIFY(rig.mgr->runningTransportTimers().contains("countIn"));
        rig.mgr->recordStart();
        QVERIFY(rig.mgr->runningTransportTimers().contains("countIn"));
        QVERIFY(rig.mgr->isRecording());
    }

    void recordTogglesTheRecording() {
        RecordRig rig;
        rig.open();
        rig.mgr->record();
        QVERIFY(rig.mgr->isRecording());
        rig.mgr->record();
        QVERIFY(!rig.mgr->isRecording());
        QCOMPARE(TransportRig::calls("SQ_RecordStop").size(), 1);
    }

    void savesNumberedMp3sAndOpensTheFolderEachTime() {
        RecordRig rig;
        rig.open();
        // The title already ends in "_1". Numbering must add to the whole title, giving "Beyer
        // _1_1", and not count on from the number in it.
        rig.mgr->setOpenSong(rig.mgr->songPath(), "Beyer _1");
        rig.recordTake();
        const QString folder = rig.home.path() + "/record";
        const QStringList expected = {folder + "/Beyer _1.mp3", folder + "/Beyer _1_1.mp3", folder + "/Beyer _1_2.mp3"};
        // One take is saved three times, which works only if a save leaves the temporary WAV in
        // place. A taken name gets the next number instead of being overwritten.
        for (const QString& path : expected) {
            QCOMPARE(rig.mgr->saveRecordFile(), path);
            QVERIFY2(isMpegAudio(readFile(path)), qPrintable(path));
        }
        QCOMPARE(rig.opened, QStringList({folder, folder, folder}));
        QVERIFY2(readFile(folder + "/PST_temp.wav").startsWith("RIFF"), "the take stays");
    }

    void savedNamesComeFromTheTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("separators") << "a/b:c" << "a_b_c.mp3";
        // An empty title falls back to the name of the song's file without its extension.
        QTest::newRow("no title: the file's name") << "" << "four.mp3";
        QTest::newRow("control characters") << QString("x\ty\u0085z") << "x_y_z.mp3";
        // Only the slashes are replaced and the dots stay. Without a separator ".._.._etc" is one
        // plain name inside the record folder.
        QTest::newRow("climbing out") << "../../etc" << ".._.._etc.mp3";
    }
    void savedNamesComeFromTheTitle() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        RecordRig rig;
        rig.open();
        rig.mgr->setOpenSong(rig.mgr->songPath(), title);
        rig.recordTake(100);
        const QString path = rig.home.path() + "/record/" + name;
        QCOMPARE(rig.mgr->saveRecordFile(), path);
        QVERIFY(QFileInfo(path).isFile());
    }

    void longTitlesAreCutAtACharacter_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // This letter takes two bytes in UTF-8, so 150 of them are 300 bytes and the cut leaves
        // 100, which is 200 bytes.
        QTest::newRow("two-byte letters") << QString(150, QChar(0xE9)) << QString(100, QChar(0xE9));
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        QString smiles = "a";
        for (int i = 0; i < 60; ++i) smiles += smile;
        // The leading "a" puts the limit in the middle of a character: 1 + 49 * 4 is 197 bytes,
        // and a fiftieth would make 201. QString counts each of these characters as two units,
        // hence 49 * 2 in the expected length.
        QTest::newRow("four-byte letters") << smiles << smiles.left(1 + 49 * 2);
        // Half a surrogate pair is no character and has no UTF-8 form, so it is replaced by an
        // underscore.
        QTest::newRow("lone surrogate") << QString("a") + QChar(0xD800) + "b" << "a_b";
    }
    void longTitlesAreCutAtACharacter() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(titleFileName(title), name);
        QVERIFY(titleFileName(title).toUtf8().size() <= kMaxTitleFileBytes);
    }

    void aFailedEncodeLeavesNothing_data() {
        QTest::addColumn<QByteArray>("take");
        // The bytes pass a look at RIFF and WAVE but hold no format or data chunk, so the encode
        // has to fail later than at the first check.
        QTest::newRow("not a WAV") << QByteArray("RIFF0000WAVEnothing here");
        QTest::newRow("no take") << QByteArray();
    }
    void aFailedEncodeLeavesNothing() {
        QFETCH(QByteArray, take);
        RecordRig rig;
        rig.open();
        rig.mgr->setOpenSong(rig.mgr->songPath(), "Etude");
        // An empty row writes no file at all, which is a different case from an empty file.
        if (!take.isEmpty()) writeFile(rig.mgr->recordTempPath(), take);
        QCOMPARE(rig.mgr->saveRecordFile(), QString());
        QVERIFY(!QFileInfo::exists(rig.home.path() + "/record/Etude.mp3"));
        QVERIFY(rig.opened.isEmpty());
    }

    // Nothing under the song's name, and no part left behind; the notice names the file.
    void aFailedSaveSaysWhatAndWhere_data() {
        QTest::addColumn<QByteArray>("take");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a WAV") << QByteArray("RIFF0000WAVEnothing here") << "";
        // A missing take fails with a system error, whose text goes in brackets. Bytes that are no
        // WAV fail without one, so that row's reason is empty and the full stop follows the path
        // directly.
        QTest::newRow("no take") << QByteArray() << " (No such file or directory)";
    }
    void aFailedSaveSaysWhatAndWhere() {
        QFETCH(QByteArray, take);
        RecordRig rig;
        rig.open();
        rig.mgr->setOpenSong(rig.mgr->songPath(), "Etude");
        if (!take.isEmpty()) writeFile(rig.mgr->recordTempPath(), take);
        QCOMPARE(rig.mgr->saveRecordFile(), QString());
        const QString folder = rig.home.path() + "/record";
        // The whole folder is compared, so a leftover under any name fails the test, not just one
        // called Etude.mp3.
        QCOMPARE(filesIn(folder), take.isEmpty() ? QStringList() : QStringList{"PST_temp.wav"});
        QFETCH(QString, reason);
        QCOMPARE(rig.main->property("noticeString").toString(),
                 "Couldn't save the recording to " + folder + "/Etude.mp3" + reason + ".");
    }

    // A record folder where nothing can be written: no recording starts, playback does not run
    // on, and the user reads where it could not be written.
    void aRecordingThatCannotStartSaysWhy() {
        RecordRig rig;
        rig.open();
        const QString folder = rig.home.path() + "/record";
        // A plain file in place of the folder blocks writing for every user, whereas missing
        // permissions would not stop root.
        QDir(folder).removeRecursively();
        writeFile(folder, "a file where the folder was");
        rig.mgr->recordStart();
        QVERIFY(!rig.mgr->isRecording());
        QVERIFY(!rig.mgr->isPlaying());
        QCOMPARE(rig.recordPicture(), QString("none"));
        // Nor does a count-in run on to playback.
        rig.mgr->staffSetting().mCountInEnabled = true;
        rig.mgr->recordStart();
        QVERIFY(!rig.mgr->isRecording());
        // An empty timer list shows that the failed start left no count-in that would begin
        // playback later.
        QCOMPARE(rig.mgr->runningTransportTimers(), QStringList());
        QVERIFY(!rig.mgr->isPlaying());
        const QString notice = rig.main->property("noticeString").toString();
        // Only the beginning and end are fixed; the system's reason stands between the brackets.
        QVERIFY2(notice.startsWith("Couldn't save the recording to " + folder + "/PST_temp.wav (") &&
                     notice.endsWith("). Free some space on the disk or make the folder writable, then record again."),
                 qPrintable(notice));
    }

    // A disk that takes no more data: a recording does not start, or one cut short says so when
    // it stops, with the system's reason and what to do, in the user's language.
    void aFullDiskIsToldWithItsReason_data() {
        QTest::addColumn<bool>("fullAtStart");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("frame");
        // The %1 is filled in by the test, since the path depends on the rig's temporary home.
        // "File too large" is the system's text for exceeding a file size limit, which stands in
        // for the full disk here.
        const QString english =
            "Couldn't save the recording to %1 (File too large). Free some space on the disk or make the folder "
            "writable, then record again.";
        QTest::newRow("full at the start") << true << 0 << english;
        QTest::newRow("full while recording") << false << 0 << english;
        QTest::newRow("full while recording, French")
            << false << 3
            << QString::fromUtf8("Impossible d'enregistrer l'enregistrement dans %1 (File too large). Libérez de la "
                                 "place sur le disque ou rendez le dossier accessible en écriture, puis enregistrez à "
                                 "nouveau.");
    }
    void aFullDiskIsToldWithItsReason() {
        QFETCH(bool, fullAtStart);
        QFETCH(int, language);
        QFETCH(QString, frame);
        RecordRig rig;
        rig.open();
        rig.mgr->setLanguage(language);
        {
            // The limit lives in this block only, so it is gone before the checks run.
            std::unique_ptr<FileSizeLimit> full;
            if (fullAtStart) full = std::make_unique<FileSizeLimit>(0);
            rig.mgr->recordStart();
            QCOMPARE(rig.mgr->isRecording(), !fullAtStart);
            if (!fullAtStart) {
                // Set once the recording runs, so the start itself succeeds. 1000 bytes leave room
                // for the header, but not for 300 ms of sound.
                full = std::make_unique<FileSizeLimit>(1000);
                TransportRig::advance(300);
                rig.mgr->recordStop();
            }
        }
        // Exactly one notice: a write that fails many times during the take must not raise one
        // each time.
        QCOMPARE(rig.main->property("mustNotice").toInt(), 1);
        QCOMPARE(rig.main->property("noticeString").toString(), frame.arg(rig.mgr->recordTempPath()));
        QCOMPARE(rig.recordPicture(), QString(fullAtStart ? "none" : "../image/StaffMenu/record.png"));
    }

    // A save killed while it writes leaves no file under the song's name (or the whole one), and
    // the next save clears what it left.
    void aSaveKilledHalfWayLeavesNoPartialFile() {
        QTemporaryDir scratch;
        const QString wav = scratch.path() + "/take.wav";
        // Two minutes of sound keep the encoder busy long enough for the child to be caught in the
        // middle of its save.
        writeFile(wav, toneWav(120));
        const QString reference = scratch.path() + "/whole.mp3";
        // Encodes the same WAV without a kill. The result gives the full size to compare with
        // while watching, and the full content to compare with afterwards.
        QCOMPARE(SQ_EncodeMp3(reinterpret_cast<const char16_t*>(wav.utf16()),
                              reinterpret_cast<const char16_t*>(reference.utf16())),
                 0);
        const QByteArray whole = readFile(reference);
        QVERIFY(whole.size() > 100000);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child is this same program; the variable makes its main() save the WAV instead of
        // running the tests.
        env.insert(kSaveChildVariable, wav);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        QString folder;
        for (int waited = 0; waited < 60000 && folder.isEmpty(); waited += 10) {
            child.waitForReadyRead(10);
            if (child.canReadLine()) folder = QString::fromUtf8(child.readLine()).trimmed();
        }
        QVERIFY(!folder.isEmpty());
        // Killed once the MP3 has begun and before it can be whole.
        bool begun = false;
        for (int waited = 0; waited < 60000 && !begun && child.state() == QProcess::Running; ++waited) {
            // The take is already in the folder, so it is skipped. Any other file that has some
            // bytes but fewer than the whole MP3 is a save under way, whatever its name.
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                begun = begun || (file.fileName() != "PST_temp.wav" && file.size() > 0 && file.size() < whole.size());
            // The wait also processes events. Without them the child's state would stay at Running
            // even after it had ended, and the loop would run to its limit.
            if (!begun) QTest::qWait(1);
        }
        child.kill();
        // Checked before `begun`, so a failed test does not leave the child running.
        QVERIFY(child.waitForFinished());
        QVERIFY2(begun, "the save ended before it could be killed");
        const QString target = folder + "/Long.mp3";
        // The child may finish between the last look and the kill, so a complete MP3 is accepted;
        // only a partial one is wrong.
        QVERIFY2(!QFileInfo::exists(target) || readFile(target) == whole, "a partial file under the song's name");

        // The next save clears what the killed one left.
        RecordRig rig;
        const QString next = rig.home.path() + "/record";
        QStringList left;
        for (const QString& name : filesIn(folder)) {
            if (name == "PST_temp.wav") continue;
            left << name;
            // The child had a temporary home of its own, so its leftovers are copied to where the
            // next rig saves.
            QVERIFY(QFile::copy(folder + "/" + name, next + "/" + name));
        }
        // Removes the child's whole home, the parent of its record folder, because a killed
        // process does not clean up after itself.
        QDir(QFileInfo(folder).path()).removeRecursively();
        // With nothing left over, the check at the end would pass without proving anything.
        QVERIFY(!left.isEmpty());
        rig.open();
        rig.mgr->setOpenSong(rig.mgr->songPath(), "Short");
        rig.recordTake(100);
        QCOMPARE(rig.mgr->saveRecordFile(), next + "/Short.mp3");
        for (const QString& name : filesIn(next)) QVERIFY2(!name.endsWith(".part"), qPrintable(name));
    }

    // Quitting while recording ends the take whole, before the score view goes.
    void quittingWhileRecordingEndsTheTake() {
        RecordRig rig;
        rig.open();
        rig.mgr->recordStart();
        TransportRig::advance(200);
        // Asked for now, because the manager is gone after the reset while the file is still to be
        // read.
        const QString temp = rig.mgr->recordTempPath();
        rig.mgr.reset();
        const QByteArray wav = readFile(temp);
        QVERIFY(wav.startsWith("RIFF") && wav.size() > 44);
        QCOMPARE(TransportRig::calls("SQ_RecordStop").size(), 1);
    }

    void savingEndsARunningRecordingFirst() {
        RecordRig rig;
        rig.open();
        rig.mgr->setOpenSong(rig.mgr->songPath(), "Live");
        rig.mgr->recordStart();
        TransportRig::advance(200);
        QVERIFY(!rig.mgr->saveRecordFile().isEmpty());
        QVERIFY(!rig.mgr->isRecording());
        QCOMPARE(TransportRig::calls("SQ_RecordStop").size(), 1);
    }

    void playbackOfTheTake() {
        RecordRig rig;
        QStringList log;
        FakeRecordPlayer* player = nullptr;
        // The manager owns the player; the raw pointer is kept so that the test can report
        // statuses as the media backend would.
        rig.mgr->setRecordPlayerFactory([&] {
            auto made = std::make_unique<FakeRecordPlayer>(&log);
            player = made.get();
            return made;
        });
        // If this early call had reached a player, "pause" would come first in the log compared
        // below.
        rig.mgr->pauseRecordFile();  // nothing to pause yet
        auto button = std::make_unique<QObject>();
        // Starts at the pause picture, so the checks show that neither a buffered status nor
        // pauseRecordFile changes it, and that the end of the media does.
        button->setProperty("imgPath", "../image/StaffMenu/pause.png");
        const QString temp = rig.mgr->recordTempPath();
        rig.mgr->playRecordFile(button.get());
        rig.mgr->playRecordFile(button.get());
        rig.mgr->playRecordFile(button.get());
        // Three presses play, pause and resume. File and volume are set only once, so the resume
        // goes on from where it paused.
        QCOMPARE(log, QStringList({"file " + temp, "volume 100", "play", "pause", "play"}));
        player->finish(6);  // buffered: no change
        QCOMPARE(button->property("imgPath").toString(), QString("../image/StaffMenu/pause.png"));
        rig.mgr->pauseRecordFile();
        QCOMPARE(button->property("imgPath").toString(), QString("../image/StaffMenu/pause.png"));
        rig.mgr->playRecordFile(button.get());
        player->finish(RecordPlayer::kEndOfMedia);
        QCOMPARE(button->property("imgPath").toString(), QString("../image/StaffMenu/bluePlay.png"));

        log.clear();
        // Nothing was recorded in this test, so the file is made by hand for the delete to remove.
        writeFile(temp, "take");
        rig.mgr->playRecordFile(button.get());
        rig.mgr->deleteRecordTempFile();
        // After the end of the media a press loads the file again. The delete then pauses and sets
        // an empty file before removing the take, as some systems refuse to delete a file that is
        // open.
        QCOMPARE(log, QStringList({"file " + temp, "volume 100", "play", "pause", "file "}));
        QVERIFY(!QFileInfo::exists(temp));
    }

    void aNewRecordingReleasesThePlayedTake() {
        RecordRig rig;
        rig.open();
        QStringList log;
        rig.mgr->setRecordPlayerFactory([&] { return std::make_unique<FakeRecordPlayer>(&log); });
        rig.recordTake(100);
        rig.mgr->playRecordFile(nullptr);
        log.clear();
        rig.mgr->recordStart(false);
        // Setting the empty file is the only call: the player lets go of the old take, which the
        // engine is about to overwrite. The button may be null in playRecordFile.
        QCOMPARE(log, QStringList({"file "}));
    }
};

// The child of aSaveKilledHalfWayLeavesNoPartialFile, killed while it saves.
int saveInChild(int argc, char** argv, const QString& wav) {
    QGuiApplication app(argc, argv);
    auto rig = std::make_unique<RecordRig>();
    rig->open();
    rig->mgr->setOpenSong(rig->mgr->songPath(), "Long");
    // QFile::copy does not overwrite, so this relies on a fresh home without a take. On failure no
    // folder is printed, and the parent's check for one fails.
    if (!QFile::copy(wav, rig->mgr->recordTempPath())) return 1;
    std::printf("%s\n", qPrintable(rig->home.path() + "/record"));
    // Output to a pipe is buffered, so without the flush the parent would learn the folder only
    // when the save is over. Printing it before the save lets the parent watch from the start.
    std::fflush(stdout);
    rig->mgr->saveRecordFile();
    return 0;
}

int main(int argc, char** argv) {
    // Must come before the tests are run: a child that missed this branch would run the whole
    // suite and start children of its own.
    if (qEnvironmentVariableIsSet(kSaveChildVariable))
        return saveInChild(argc, argv, qEnvironmentVariable(kSaveChildVariable));
    QGuiApplication app(argc, argv);
    RecordingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "recording_test.moc"
