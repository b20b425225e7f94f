// The practice mode chosen on the practice settings page, found again by a second run of the
// built program on the same data folder: by the manager, by the page and by the practice panel.
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "drive_session.h"

class PracticeModeRestartTest : public QObject {
    Q_OBJECT

private slots:
    // Edit "Off" with play "Right Hand" or "Both", picked as the page's drop-downs hand them over.
    void pageModeWithEditOffComesBack_data() {
        QTest::addColumn<int>("play");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("playText");
        QTest::addColumn<QString>("panelMode");
        QTest::newRow("Right Hand") << 1 << 12 << "Right Hand" << "Mode: Right Hand";
        QTest::newRow("Both") << 2 << 22 << "Both" << "Mode: Both";
    }
    void pageModeWithEditOffComesBack() {
        QFETCH(int, play);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const auto get = [](DriveSession* program, const QString& path) {
            return program->send(QJsonObject{{"get", path}}).value("result");
        };
        {
            DriveSession program(home.path(), {DEMO_SONG});
            QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
            program.call("setPlayMode", {play});
            program.call("setRtEditMode", {2});
            QTEST(program.state().value("practiceMode").toInt(), "mode");
        }
        DriveSession program(home.path(), {DEMO_SONG});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        QTEST(program.state().value("practiceMode").toInt(), "mode");
        program.set("pages.currentIndex", 1);
        program.set("settingsPage.currentSection", 9);
        program.send(QJsonObject{{"wait", 300}});
        QTEST(get(&program, "playMode.currentText").toString(), "playText");
        QCOMPARE(get(&program, "editMode.currentText").toString(), QString("Off"));
        program.set("pages.currentIndex", 0);
        program.send(QJsonObject{{"wait", 300}});
        QTEST(get(&program, "modeButton.text").toString(), "panelMode");
    }
};

QTEST_GUILESS_MAIN(PracticeModeRestartTest)
#include "practice_mode_restart_test.moc"
