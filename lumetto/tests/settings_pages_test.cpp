// The settings pages' choices that the settings file keeps: chosen in one run of the built
// program, found again by the manager and shown by the pages in a second run on the same folder.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include "drive_session.h"

namespace {

// One answer line per script line; the drive events (lines with "event") go to `events`.
QList<QJsonObject> runProgram(const QString& home, const QList<QJsonObject>& script, QList<QJsonObject>* events = nullptr) {
    // Starts the built program, feeds it the whole script at once and returns the answers it
    // printed. A failed start, a timeout or a bad exit returns an empty list, so callers must
    // compare the size before they index into it.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Two runs given the same folder share their settings through it, which is how the second can
    // find what the first one kept.
    env.insert("LUMETTO_HOME", home);
    process.setProcessEnvironment(env);
    // Error output goes straight to the test's own, which keeps it out of the answers read from
    // standard output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(LUMETTO_BINARY, {DEMO_SONG, "--drive", "-"});
    QList<QJsonObject> answers;
    if (!process.waitForStarted()) return answers;
    for (const QJsonObject& line : script) process.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // The quit line is answered too, so a good run returns one answer more than the script has
    // lines.
    process.write("{\"quit\":0}\n");
    process.closeWriteChannel();
    // Waiting on the spy runs an event loop, which lets QProcess send the buffered script and
    // collect the output meanwhile.
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    if (!finished.wait(120000)) {
        process.kill();
        return answers;
    }
    // Output printed before a crash or a non-zero exit is dropped, so such a run fails the
    // caller's size check.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return answers;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // Text that is not JSON parses to an empty object without "event". Unless skipped here, a
        // stray line or the empty piece after the last newline would count as an answer and shift
        // the indexes.
        if (!line.startsWith('{')) continue;
        if (!object.contains("event")) answers << object;
        else if (events != nullptr) *events << object;
    }
    return answers;
}

// One script line that calls `name`. Without arguments it still carries an empty "args" array.
QJsonObject call(const QString& name, const QJsonArray& args = {}) {
    return QJsonObject{{"call", name}, {"args", args}};
}

// One script line that reads a property, named as item and property with a dot between, such as
// "lyricSize.value".
QJsonObject get(const QString& path) { return QJsonObject{{"get", path}}; }

// One row of the restart test. `page` only names the row in a failure message; `set` and `check`
// are ready script lines for the two runs.
struct Kept {
    const char* page;
    QJsonObject set;    // the page's operation in the first run
    QJsonObject check;  // read in the second run
    QJsonValue expected;
};

}  // namespace

// Drives the real program from outside, by whole scripts or by a live DriveSession. Each test
// works in its own temporary folder, so settings cannot leak from one test to the next.
class SettingsPagesTest : public QObject {
    Q_OBJECT

private slots:
    void keptChoicesSurviveARestart() {
        // What is read back is not always what was sent: piano program 5 comes back as the name
        // "E.Piano 1", and cursor delay 13 comes back as 300. A new row needs the getter's form in
        // its last field.
        const QList<Kept> kept = {
            {"score", call("lyricSizeChanged", {7}), call("getStaffLyricSize"), 7},
            {"score", call("codeSizeChanged", {4}), call("getStaffCodeSize"), 4},
            {"score", call("fingerSizeChanged", {6}), call("getStaffFingerSize"), 6},
            {"score", call("dynMarkSizeChanged", {3}), call("getStaffDynMarkSize"), 3},
            {"score", call("setLyricColor", {"#112233"}), call("getLyricColor"), "#112233"},
            {"score", call("setCodeColor", {"#223344"}), call("getCodeColor"), "#223344"},
            {"score", call("setFingerColor", {"#334455"}), call("getFingerColor"), "#334455"},
            {"score", call("setDynMarkColor", {"#445566"}), call("getDynMarkColor"), "#445566"},
            {"keyboard", call("setKeyboardVisible", {false}), call("isKeyboardVisible"), false},
            {"keyboard", call("setNoteNameVisible", {true}), call("noteNameVisible"), true},
            {"keyboard", call("setPianoVolume", {35}), call("getPianoVolume"), 35},
            {"keyboard", call("setPianoProgram", {5}), call("getPianoProgram"), "E.Piano 1"},
            {"count-in", call("setPlayCursorDelay", {13}), call("getPlayCursorDelay"), 300},
            {"practice", call("setCorrectColor", {"#0a0b0c"}), call("getCorrectColor"), "#0a0b0c"},
            {"practice", call("setRhythmColor", {"#0d0e0f"}), call("getRhythmColor"), "#0d0e0f"},
            {"practice", call("setPitchColor", {"#102030"}), call("getPitchColor"), "#102030"},
        };
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The wait takes index 0 in both scripts, so row i of the table is answered at index i +
        // 1.
        QList<QJsonObject> first = {QJsonObject{{"wait", 1500}}};
        for (const Kept& k : kept) first << k.set;
        const QList<QJsonObject> firstAnswers = runProgram(home.path(), first);
        QCOMPARE(firstAnswers.size(), first.size() + 1);
        for (const QJsonObject& answer : firstAnswers) QVERIFY2(!answer.contains("error"), qPrintable(QJsonDocument(answer).toJson()));

        // The pages show what the manager read: the settings page is opened on each of them.
        QList<QJsonObject> second = {QJsonObject{{"wait", 1500}}};
        for (const Kept& k : kept) second << k.check;
        // The reads follow a switch to their section and a short wait, so the page can settle
        // first. The order matters: the indexes used below count the set and wait lines too.
        const QList<QJsonObject> shown = {
            QJsonObject{{"set", "pages.currentIndex"}, {"value", 1}},
            QJsonObject{{"set", "settingsPage.currentSection"}, {"value", 6}}, QJsonObject{{"wait", 200}},
            get("lyricSize.value"), get("fingerSize.value"), get("fingerColour.swatch"),
            QJsonObject{{"set", "settingsPage.currentSection"}, {"value", 7}}, QJsonObject{{"wait", 200}},
            get("noteNames.checked"), get("keyboardShown.checked"), get("keyboardVolume.value"),
            QJsonObject{{"set", "settingsPage.currentSection"}, {"value", 8}}, QJsonObject{{"wait", 200}},
            get("cursorDelay.editText"),
            QJsonObject{{"set", "settingsPage.currentSection"}, {"value", 9}}, QJsonObject{{"wait", 200}},
            get("pitchColour.swatch")};
        second << shown;
        const QList<QJsonObject> answers = runProgram(home.path(), second);
        QCOMPARE(answers.size(), second.size() + 1);
        // The getters are checked before the pages, so a value lost between the runs is reported
        // by its row and not as a wrong display.
        for (int i = 0; i < kept.size(); ++i)
            QVERIFY2(answers.at(i + 1).value("result") == kept.at(i).expected,
                     qPrintable(QStringLiteral("%1 page: %2 gave %3").arg(kept.at(i).page, kept.at(i).check.value("call").toString(),
                                QString::fromUtf8(QJsonDocument(answers.at(i + 1)).toJson(QJsonDocument::Compact)))));
        // Index of the first answer to `shown`: one wait and 16 rows come before it, so 17. The
        // lyric size is the fourth line of `shown`, hence at + 3, index 20.
        const int at = kept.size() + 1;
        const QJsonValue pageValues[] = {answers.at(at + 3).value("result"), answers.at(at + 4).value("result"),
                                         answers.at(at + 5).value("result"), answers.at(at + 8).value("result"),
                                         answers.at(at + 9).value("result"), answers.at(at + 10).value("result"),
                                         answers.at(at + 13).value("result"), answers.at(at + 16).value("result")};
        QCOMPARE(pageValues[0].toDouble(), 7.0);
        QCOMPARE(pageValues[1].toDouble(), 6.0);
        QCOMPARE(pageValues[2].toString(), QStringLiteral("#334455"));
        // Note names were switched on and the keyboard off, so mixing up the two boxes would fail
        // here.
        QCOMPARE(pageValues[3].toBool(), true);
        QCOMPARE(pageValues[4].toBool(), false);
        QCOMPARE(pageValues[5].toDouble(), 35.0);
        // The page adds the unit to the 300 that the getter gives for choice 13.
        QCOMPARE(pageValues[6].toString(), QStringLiteral("300 ms"));
        QCOMPARE(pageValues[7].toString(), QStringLiteral("#102030"));
    }

    // A logout or a service stop ends the program as closing its window does: a change made
    // just before, still waiting for its burst of changes to pause, is in the next run.
    void aQuitSignalKeepsTheLastChange_data() {
        // The column is an int, so the signal constants are cast to match what QFETCH asks for.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aQuitSignalKeepsTheLastChange() {
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            // This block ends the first session before the second one starts on the same folder.
            DriveSession program(home.path(), {});
            program.send(QJsonObject{{"wait", 1000}});
            program.call("setMasterVolume", {37});
            program.send(QJsonObject{{"wait", 100}});
            // Proves the volume is still unsaved when the signal arrives. Had the pause already
            // passed, an ordinary save would let the test succeed without the signal's part being
            // tried. A longer wait above would break this.
            QVERIFY(program.state().value("settingsPending").toBool());
            QVERIFY(program.endBySignal(signal));
        }
        // A fresh process can know 37 only from what the first one wrote while ending.
        DriveSession again(home.path(), {});
        QCOMPARE(again.call("getMasterVolume").toInt(), 37);
    }

    // Print on its page: the PDF under "Print/" of the data folder, its path on the page, and
    // Open hands that file to the desktop.
    void printFromThePage() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QList<QJsonObject> events;
        // After printing, the script goes to section 9 and back to 10, so the path is read from a
        // page that has been shown again.
        const QList<QJsonObject> answers = runProgram(home.path(), {
            QJsonObject{{"wait", 1500}}, QJsonObject{{"set", "pages.currentIndex"}, {"value", 1}},
            QJsonObject{{"set", "settingsPage.currentSection"}, {"value", 10}}, QJsonObject{{"wait", 200}},
            get("printButton.enabled"), call("printStaff"), call("getPrintFilePath"),
            QJsonObject{{"set", "settingsPage.currentSection"}, {"value", 9}},
            QJsonObject{{"set", "settingsPage.currentSection"}, {"value", 10}}, QJsonObject{{"wait", 200}},
            get("printedPath.text"), call("openPrintFile")}, &events);
        // Twelve script lines and the quit. The script starts at index 0, so an answer has the
        // same index as its line.
        QCOMPARE(answers.size(), 13);
        QCOMPARE(answers.at(4).value("result").toBool(), true);
        const QString path = answers.at(6).value("result").toString();
        QVERIFY2(path.startsWith(home.path() + "/Print/") && path.endsWith(".pdf"), qPrintable(path));
        QVERIFY(QFile::exists(path));
        // The page pads the path with two spaces on both sides.
        QCOMPARE(answers.at(10).value("result").toString(), "  " + path + "  ");
        QCOMPARE(answers.at(11).value("result").toBool(), true);
        int opens = 0;
        for (const QJsonObject& event : events)
            if (event.value("event") == "open" && event.value("url") == QUrl::fromLocalFile(path).toString()) ++opens;
        // Once when printed, once from the Open button.
        QCOMPARE(opens, 2);
    }
};

// No GUI application is needed in this process, since the windows belong to the program it starts.
// The event loop is still needed for QProcess.
QTEST_GUILESS_MAIN(SettingsPagesTest)
#include "settings_pages_test.moc"
