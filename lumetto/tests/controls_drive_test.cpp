// The program's controls as a user meets them, driven line by line through --drive on the null
// sound back end: a mixer knob dragged, the melody keys after a seek back, a sound library switch
// while recording, printing and the ASIO driver install, each writing only into the data folder,
// the score's staves clear of the controls along its bottom, and a file that is no song.
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>

#include "drive_session.h"

namespace {

// Every file under the folder with its size and time of last change.
std::map<QString, QPair<qint64, QDateTime>> folderState(const QString& folder) {
    std::map<QString, QPair<qint64, QDateTime>> state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        state[it.filePath()] = {it.fileInfo().size(), it.fileInfo().lastModified()};
    }
    return state;
}

// A WAV file whose header the recording's stop completed.
bool completeWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray wav = file.readAll();
    if (wav.size() <= 44 || !wav.startsWith("RIFF") || wav.mid(36, 4) != "data") return false;
    const auto le32 = [&wav](int at) {
        return quint32(quint8(wav[at])) | quint32(quint8(wav[at + 1])) << 8 | quint32(quint8(wav[at + 2])) << 16 |
               quint32(quint8(wav[at + 3])) << 24;
    };
    return le32(4) == quint32(wav.size() - 8) && le32(40) == quint32(wav.size() - 44);
}

QList<int> melodyKeys(const QJsonObject& state) {
    QList<int> keys;
    for (const QJsonValue& hand : state.value("melodyKeys").toArray())
        for (const QJsonValue& key : hand.toArray()) keys << key.toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
}

QRect itemRect(DriveSession& program, const QString& item) {
    const auto number = [&](const char* property) {
        return qRound(program.send(QJsonObject{{"get", item + "." + property}}).value("result").toDouble());
    };
    return QRect(number("x"), number("y"), number("width"), number("height"));
}

// Rows of the picture inside the area that are mostly dark: staff lines (or beams).
int darkRows(const QImage& picture, const QRect& area) {
    const QRect inside = area.intersected(picture.rect());
    int rows = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int dark = 0;
        for (int x = inside.left(); x <= inside.right(); ++x) dark += qGray(picture.pixel(x, y)) < 160;
        rows += dark * 2 > inside.width();
    }
    return rows;
}

// The score page's controls that lie over the score, in the page's coordinates.
QStringList coveringControls(DriveSession& program) {
    QStringList controls = {"practicePanel"};
    if (program.send(QJsonObject{{"get", "startButton.visible"}}).value("result").toBool()) controls << "startButton";
    return controls;
}

// The staff lines the score page's controls would cover: the page grabbed with them see-through.
QString coveredStaffLines(DriveSession& program, const QString& picturePath) {
    const QStringList controls = coveringControls(program);
    for (const QString& control : controls) program.send(QJsonObject{{"set", control + ".opacity"}, {"value", 0}});
    program.send(QJsonObject{{"wait", 300}});
    program.send(QJsonObject{{"grab", picturePath}, {"item", "scorePage"}});
    for (const QString& control : controls) program.send(QJsonObject{{"set", control + ".opacity"}, {"value", 1}});
    const QImage picture(picturePath);
    if (picture.isNull()) return "no picture of the score page";
    QStringList covered;
    for (const QString& control : controls) {
        const int rows = darkRows(picture, itemRect(program, control));
        if (rows > 0) covered << QString("%1 covers %2 staff line rows").arg(control).arg(rows);
    }
    return covered.join("; ");
}

// The folders beside the program that printing or an install could write into.
QStringList programFolders() {
    return {QFileInfo(LUMETTO_BINARY).absolutePath(), QFileInfo(NOTARIX_LIBRARY).absolutePath()};
}

}  // namespace

class ControlsDriveTest : public QObject {
    Q_OBJECT
private slots:
    // Space starts and stops a run and Escape leaves practice without a click on the score
    // first, whichever way the practice screen came: its button, after the left menu, after a
    // print from the settings, and the result's Replay. The keys go to the score page.
    void spaceAndEscapeReachThePracticeScreen_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("practice button") << "button";
        QTest::newRow("after the left menu") << "menu";
        QTest::newRow("after a print") << "print";
        QTest::newRow("after the keyboard button") << "keyboard";
        QTest::newRow("after typing in the section popup") << "field";
    }
    void spaceAndEscapeReachThePracticeScreen() {
        QFETCH(QString, way);
        QTemporaryDir home;
        DriveSession program(home.path(), {DEMO_SONG});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        program.call("enableCountIn", {false});
        const auto property = [&](const QString& path) { return program.send(QJsonObject{{"get", path}}).value("result"); };
        const auto key = [&](const char* name) {
            return program.send(QJsonObject{{"key", name}}).value("result").toObject().value("holder").toString();
        };
        // The keys are the score's from the start.
        QCOMPARE(key("A"), QString("scorePage"));
        if (way == "keyboard") {
            QCOMPARE(program.click("keyboardButton").value("error").toString(), QString());
        } else if (way == "menu") {
            QCOMPARE(program.click("menuButton").value("error").toString(), QString());
            QVERIFY(program.waitFor([&] { return property("leftMenu.opened").toBool(); }));
            // A press beside the menu closes it.
            program.send(QJsonObject{{"drag", "staffTopMenu"}, {"points", QJsonArray{QJsonArray{700, 30}}}});
            QVERIFY(program.waitFor([&] { return !property("leftMenu.visible").toBool(); }));
        } else if (way == "print") {
            program.set("pages.currentIndex", 1);
            program.set("settingsPage.currentSection", 10);
            QVERIFY(program.waitFor([&] { return property("printButton.visible").toBool(); }));
            QCOMPARE(program.click("printButton").value("error").toString(), QString());
            QVERIFY(program.waitFor([&] { return property("printedFile.visible").toBool(); }));
            QCOMPARE(program.click("pageButton0").value("error").toString(), QString());
        }
        QVERIFY(program.waitFor([&] { return property("practiceButton.visible").toBool(); }));
        // Back on the score, the keys are the score's again.
        QCOMPARE(key("A"), QString("scorePage"));
        QCOMPARE(program.click("practiceButton").value("error").toString(), QString());
        // Without a MIDI keyboard a notice comes first; Escape closes it.
        QVERIFY(program.waitFor([&] { return property("noDeviceNotice.opened").toBool(); }));
        key("Escape");
        QVERIFY(program.waitFor([&] { return !property("noDeviceNotice.visible").toBool(); }));
        QCOMPARE(property("practicePanel.screenMode").toInt(), 1);
        if (way == "field") {
            // A text field keeps the keys typed into it; closed, its popup gives them back.
            QCOMPARE(program.click("subRepeatButton").value("error").toString(), QString());
            QVERIFY(program.waitFor([&] { return property("sectionRepeatPopup.opened").toBool(); }));
            const double width = property("sectionFirstBar.width").toDouble();
            program.send(QJsonObject{{"drag", "sectionFirstBar"}, {"points", QJsonArray{QJsonArray{width / 2, 10}}}});
            QVERIFY(key("Space") != QString("scorePage"));
            QVERIFY(!program.state().value("playing").toBool());
            key("Escape");
            QVERIFY(program.waitFor([&] { return !property("sectionRepeatPopup.visible").toBool(); }));
            QCOMPARE(property("practicePanel.screenMode").toInt(), 1);
        }

        const auto screen = [&] { return property("practicePanel.screenMode").toInt(); };
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(key("Space"), QString("scorePage"));
            QVERIFY(program.waitFor([&] { return program.state().value("playing").toBool(); }));
            QCOMPARE(key("Space"), QString("scorePage"));
            QVERIFY(program.waitFor([&] { return screen() == 2; }));
            // The result's Replay: the practice screen again, the keys still the score's.
            if (pass == 0) {
                QCOMPARE(program.click("replayButton").value("error").toString(), QString());
                QVERIFY(program.waitFor([&] { return screen() == 1; }));
            }
        }
        // Escape on the result goes back to practice, and on practice leaves it.
        QCOMPARE(key("Escape"), QString("scorePage"));
        QVERIFY(program.waitFor([&] { return screen() == 1; }));
        QCOMPARE(key("Escape"), QString("scorePage"));
        QVERIFY(program.waitFor([&] { return screen() == 0; }));
        QCOMPARE(program.state().value("screenMode").toInt(), 0);
    }

    // A mixer knob dragged through eight positions sets eight volumes: the engine's answer
    // between two moves leaves the knob in the user's hand.
    void aKnobDraggedThroughEightPositionsSetsEightVolumes() {
        QTemporaryDir home;
        DriveSession program(home.path(), {DEMO_SONG});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        program.send(QJsonObject{{"set", "pages.currentIndex"}, {"value", 1}});
        program.send(QJsonObject{{"set", "settingSections.currentIndex"}, {"value", 1}});
        QVERIFY(program.waitFor([&] { return !program.send(QJsonObject{{"drag", "volumeKnob0"}, {"points", QJsonArray{}}})
                                                   .value("error").toString().contains("no such item"); }));
        program.soundCalls("SQ_SetChannelVolume");
        // Round the 44-pixel dial from near its left end to near its right end: pressed at the
        // first point, moved through eight positions (the release repeats the last).
        QJsonArray points;
        for (int i = 0; i < 9; ++i) {
            const double angle = (-80 + i * 20) * M_PI / 180;
            points.append(QJsonArray{22 + 18 * std::sin(angle), 22 - 18 * std::cos(angle)});
        }
        QCOMPARE(program.send(QJsonObject{{"drag", "volumeKnob0"}, {"points", points}}).value("error").toString(),
                 QString());
        const QJsonArray sets = program.soundCalls("SQ_SetChannelVolume");
        // Each position sets its volume, rising with the knob (the release may repeat the last).
        QList<int> volumes;
        for (const QJsonValue& set : sets) {
            QCOMPARE(set.toArray().at(2).toInt(), 0);  // channel 0
            const int volume = set.toArray().at(1).toInt();
            if (volumes.isEmpty() || volumes.last() != volume) volumes << volume;
        }
        QVERIFY2(volumes.size() >= 8, QJsonDocument(sets).toJson(QJsonDocument::Compact).constData());
        QVERIFY(std::is_sorted(volumes.begin(), volumes.end()));
        const QJsonArray rows = program.send(QJsonObject{{"model", "instrumentModel"}}).value("result").toArray();
        QCOMPARE(rows.at(0).toObject().value("volume").toInt(), sets.last().toArray().at(1).toInt());
    }

    // After a seek back during play the melody key at the new time is lit again.
    void aSeekBackLightsTheMelodyKeyAtTheNewTime() {
        QTemporaryDir home;
        DriveSession program(home.path(), {DEMO_SONG});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        program.call("setKeyboardVisible", {true});
        program.call("playPause");
        // A count-in, when one is set, runs first.
        QVERIFY(program.waitFor([&] { return program.state().value("playing").toBool(); }));
        program.send(QJsonObject{{"advance", 100}});
        const QList<int> first = melodyKeys(program.state());
        QVERIFY(!first.isEmpty());
        program.send(QJsonObject{{"advance", 6000}});
        QVERIFY(program.state().value("currentTime").toInt() >= 6000);
        program.call("timeChanged", {0});  // the seek bar dragged to its start
        program.send(QJsonObject{{"advance", 100}});
        QVERIFY(program.state().value("currentTime").toInt() < 1000);
        QCOMPARE(melodyKeys(program.state()), first);
    }

    // A sound library switch while recording ends the recording with its file complete, and
    // the manager no longer records; the take is offered in its dialog.
    void aLibrarySwitchWhileRecordingEndsTheRecording() {
        QTemporaryDir home;
        DriveSession program(home.path(), {DEMO_SONG});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        program.call("record");
        QVERIFY(program.state().value("recording").toBool());
        program.send(QJsonObject{{"advance", 1000}});
        program.call("onGeneralSoundSelected");
        const QJsonObject after = program.state();
        QCOMPARE(after.value("recording").toBool(), false);
        QVERIFY(completeWav(home.path() + "/record/PST_temp.wav"));
        bool offered = false;
        for (const QJsonObject& event : program.events) offered |= event.value("function") == "showRecordDialog";
        QVERIFY(offered);
    }

    // Print writes Print/<title>.pdf under the data folder and nothing beside the program.
    void printWritesOnlyIntoTheDataFolder() {
        QTemporaryDir home;
        std::map<QString, QPair<qint64, QDateTime>> before;
        for (const QString& folder : programFolders()) {
            const auto state = folderState(folder);
            before.insert(state.begin(), state.end());
        }
        QString title;
        {
            DriveSession program(home.path(), {DEMO_SONG});
            QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
            title = program.call("getCurSongLabel").toString();
            QVERIFY(!title.isEmpty());
            QCOMPARE(program.call("printStaff").toBool(), false);
            QCOMPARE(program.call("getPrintFilePath").toString(), home.path() + "/Print/" + title + ".pdf");
        }
        QFile pdf(home.path() + "/Print/" + title + ".pdf");
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        std::map<QString, QPair<qint64, QDateTime>> after;
        for (const QString& folder : programFolders()) {
            const auto state = folderState(folder);
            after.insert(state.begin(), state.end());
        }
        for (const auto& [path, file] : after) {
            // The test programs of this folder write their own files as they run.
            if (path.contains("/tests/")) continue;
            QVERIFY2(before.count(path) == 1, qPrintable("written: " + path));
            QVERIFY2(before.at(path) == file, qPrintable("changed: " + path));
        }
    }

    // With the keyboard shown, neither the start button nor the practice controls cover a staff
    // in the song view, during a practice run in "Both" or on its result page; the score has the
    // same room on all three.
    void noControlCoversAStaff_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1366x768") << "1366x768";
        QTest::newRow("1600x900") << "1600x900";
    }
    void noControlCoversAStaff() {
        QFETCH(QString, screen);
        if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) QSKIP("no xvfb-run");
        QTemporaryDir home;
        DriveSession(home.path(), {}, {}, screen).call("setKeyboardVisible", {true});
        DriveSession program(home.path(), {HANDS_SONG}, {}, screen);
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        program.send(QJsonObject{{"wait", 1500}});
        const auto scoreHeight = [&] { return program.send(QJsonObject{{"get", "StaffImage.height"}}).value("result").toInt(); };
        const auto advance = [&](int ms, int step) {
            for (int i = 0; i < ms / step; ++i) {
                program.send(QJsonObject{{"advance", step}});
                program.send(QJsonObject{{"wait", 10}});
            }
        };
        QStringList covered;
        const auto look = [&](const QString& page) {
            const QString why = coveredStaffLines(program, home.filePath(page + ".png"));
            if (!why.isEmpty()) covered << page + ": " + why;
        };
        look("song view");
        const int songHeight = scoreHeight();
        QVERIFY(songHeight > 0);

        program.call("enableCountIn", {false});
        program.call("setScreenMode", {1});
        program.call("setRtMode", {21});
        program.send(QJsonObject{{"set", "practicePanel.screenMode"}, {"value", 1}});
        program.send(QJsonObject{{"set", "practicePanel.rtMode"}, {"value", 21}});
        program.send(QJsonObject{{"wait", 800}});
        program.call("playPause");
        advance(3000, 100);
        QVERIFY(program.state().value("playing").toBool());
        look("practice");
        QCOMPARE(scoreHeight(), songHeight);

        advance(12000, 1000);
        QVERIFY(program.waitFor([&] { return program.state().value("screenMode").toInt() == 2; }));
        program.send(QJsonObject{{"wait", 1000}});
        look("result page");
        QCOMPARE(scoreHeight(), songHeight);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(" | ")));
    }

    // A file given at the start that is no MIDI file is named in a notice, and no song is open.
    void aFileThatIsNoSongIsToldAndLeavesNoSongOpen() {
        QTemporaryDir home;
        QTemporaryFile garbage(QDir::tempPath() + "/not_a_song_XXXXXX.mid");
        QVERIFY(garbage.open());
        garbage.write(QByteArray("MThd not a MIDI file at all"));
        garbage.close();
        DriveSession program(home.path(), {garbage.fileName()});
        QVERIFY(program.waitFor(
            [&] { return program.send(QJsonObject{{"get", "main.mustNotice"}}).value("result").toInt() != 0; }));
        const QString notice = program.send(QJsonObject{{"get", "main.noticeString"}}).value("result").toString();
        QVERIFY2(notice.contains(garbage.fileName()) && notice.contains("could not be opened"), qPrintable(notice));
        QCOMPARE(program.state().value("songOpen").toBool(), false);
    }

    // A song named at the start that is not there, or is a folder, is told in the window as what
    // it is, with what to do, not only on the terminal.
    void aSongPathThatNamesNoFileIsToldInTheWindow() {
        QTemporaryDir home;
        QTemporaryDir songs;
        const QString folder = songs.filePath("folder.mid");
        QVERIFY(QDir().mkdir(folder));
        const QString gone = songs.filePath("gone.mid");
        for (const QString& path : {gone, folder}) {
            DriveSession program(home.path(), {path});
            QVERIFY2(program.waitFor([&] {
                return program.send(QJsonObject{{"get", "main.mustNotice"}}).value("result").toInt() != 0;
            }),
                     qPrintable(path));
            const QString notice = program.send(QJsonObject{{"get", "main.noticeString"}}).value("result").toString();
            const QString reason = path == gone ? "file not found" : "it is a folder, not a file";
            QVERIFY2(notice.contains(path) && notice.contains(reason) &&
                         notice.contains("Choose a song on the Songs page, or start the program with another MIDI file"),
                     qPrintable(notice));
            QCOMPARE(program.state().value("songOpen").toBool(), false);
        }
    }

    // "Install ASIO driver" installs under the data folder and says so in the user's language.
    void theDriverInstallsUnderTheDataFolderWithANotice() {
        QTemporaryDir home;
        QTemporaryDir registry;
        const auto before = folderState(QFileInfo(LUMETTO_BINARY).absolutePath());
        {
            DriveSession program(home.path(), {}, {{"WINPLAT_ROOT", registry.path()}});
            program.call("setLanguage", {3});  // French
            program.call("setupBrannick");
            QVERIFY(program.waitFor(
                [&] { return program.send(QJsonObject{{"get", "main.mustNotice"}}).value("result").toInt() != 0; }));
            QCOMPARE(program.send(QJsonObject{{"get", "main.noticeString"}}).value("result").toString(),
                     QString::fromUtf8("Le pilote ASIO est installé. Choisissez « ASIO (Dravik) » comme périphérique "
                                       "audio pour l'utiliser."));
        }
        QVERIFY(QFileInfo(home.path() + "/Brannick/Dravik v1").isDir());
        for (const auto& [path, file] : folderState(QFileInfo(LUMETTO_BINARY).absolutePath())) {
            if (path.contains("/tests/")) continue;
            QVERIFY2(before.count(path) == 1, qPrintable("written: " + path));
        }
    }
};

QTEST_MAIN(ControlsDriveTest)
#include "controls_drive_test.moc"
