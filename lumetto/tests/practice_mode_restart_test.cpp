// The practice mode chosen on the practice settings page, found again by a second run of the
// built program on the same data folder: by the manager, by the page and by the practice panel;
// and the page's Play list offers only what practice plays.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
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
        QTest::newRow("Right Hand") << 1 << 12 << "Right Hand" << "Right Hand";
        QTest::newRow("Both") << 2 << 22 << "Both" << "Both";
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
        QTEST(get(&program, "modeButton.choice").toString(), "panelMode");
    }

    // Each play mode the page's Play list offers, picked from the list, shows at once, is on
    // the page after a restart, and is the mode the next practice run plays.
    void everyOfferedPlayChoiceComesBackAndIsPractised() {
        // The play modes practice runs, by the list's text.
        const QMap<QString, int> practised = {{"Right Hand", 1}, {"Both", 2}};
        QStringList offered;
        {
            QTemporaryDir home;
            QVERIFY(home.isValid());
            DriveSession program(home.path(), {DEMO_SONG});
            openPracticePage(&program);
            for (const QJsonValue& text : get(&program, "playMode.model").toArray()) offered << text.toString();
        }
        QVERIFY(!offered.isEmpty());
        for (const QString& text : offered)
            QVERIFY2(practised.contains(text), qPrintable("the Play list offers \"" + text + "\", which practice never plays"));
        for (int index = 0; index < offered.size(); ++index) {
            QTemporaryDir home;
            QVERIFY(home.isValid());
            {
                DriveSession program(home.path(), {DEMO_SONG});
                openPracticePage(&program);
                QCOMPARE(program.click("playMode").value("error").toString(), QString());
                program.send(QJsonObject{{"wait", 300}});
                QCOMPARE(program.click("playModeChoice" + QString::number(index)).value("error").toString(), QString());
                program.send(QJsonObject{{"wait", 300}});
                QCOMPARE(get(&program, "playMode.currentText").toString(), offered.at(index));
            }
            DriveSession program(home.path(), {DEMO_SONG});
            openPracticePage(&program);
            QCOMPARE(get(&program, "playMode.currentText").toString(), offered.at(index));
            program.set("pages.currentIndex", 0);
            program.send(QJsonObject{{"wait", 300}});
            QCOMPARE(program.click("practiceButton").value("error").toString(), QString());
            program.send(QJsonObject{{"wait", 300}});
            QCOMPARE(program.call("getPlayMode").toInt(), practised.value(offered.at(index)));
            QCOMPARE(get(&program, "modeButton.choice").toString(), offered.at(index));
        }
    }

private:
    static QJsonValue get(DriveSession* program, const QString& path) {
        return program->send(QJsonObject{{"get", path}}).value("result");
    }
    static void openPracticePage(DriveSession* program) {
        QVERIFY(program->waitFor([&] { return program->state().value("songOpen").toBool(); }));
        program->set("pages.currentIndex", 1);
        program->set("settingsPage.currentSection", 9);
        program->send(QJsonObject{{"wait", 300}});
    }
};

QTEST_GUILESS_MAIN(PracticeModeRestartTest)
#include "practice_mode_restart_test.moc"
