// Every control and text of every page within a user's reach at the smallest window and at
// 1024 x 768, in English and in French (the longest words), and in Korean and Chinese at the
// smallest, and in French at the smallest screen under a window manager, whose title bar leaves
// less: the built program under Xvfb on a screen of that size, each page, tab and popup
// opened in turn, none of them cut by the window or by the page that holds it, however the page
// is scrolled, and no control over another. ctest runs each row as a test of its own, reading
// the rows from this program (qtest_add_rows in CMakeLists.txt).
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "drive_session.h"

namespace {

QJsonObject set(const QString& path, const QJsonValue& value) { return QJsonObject{{"set", path}, {"value", value}}; }
QJsonObject call(const QString& name, const QJsonArray& args = {}) { return QJsonObject{{"call", name}, {"args", args}}; }

// What a user opens to see one view, and what closes it again.
struct View {
    QString name;
    QList<QJsonObject> open;
    QList<QJsonObject> close;
};

QList<View> popupViews(const QStringList& popups) {
    QList<View> views;
    for (const QString& popup : popups) views.append({popup, {set(popup + ".visible", true)}, {set(popup + ".visible", false)}});
    return views;
}

// The score page, the practice screens and their dialogs, the pages and tabs of the settings,
// the colour and instrument pickers, the library and every popup of the main page.
QList<View> everyView() {
    QList<View> views = {{"score page", {set("pages.currentIndex", 0)}, {}},
                         {"practice screen",
                          {call("setScreenMode", {1}), call("setRtMode", {21}), set("practicePanel.screenMode", 1)},
                          {}},
                         {"result screen", {set("practicePanel.screenMode", 2)}, {}}};
    views += popupViews({"modeDialog", "levelDialog", "melodyDialog", "practicePanel.scoreDialog", "sectionRepeatPopup"});
    views.append({"score page again",
                  {call("setScreenMode", {0}), set("practicePanel.screenMode", 0)}, {}});
    const QStringList sections = {"sound", "instruments", "effects", "MIDI input", "language", "casting",
                                  "score", "keyboard", "count-in and metronome", "practice", "print"};
    for (int section = 0; section < sections.size(); ++section) {
        views.append({"settings: " + sections.at(section),
                      {set("pages.currentIndex", 1), set("settingsPage.currentSection", section)}, {}});
        if (sections.at(section) == "effects")
            views.append({"settings: reverb", {set("AudioEffectSettingTabView.currentTab", 1)},
                          {set("AudioEffectSettingTabView.currentTab", 0)}});
        if (sections.at(section) == "score")
            views.append({"colour picker", {set("settingsPage.colorPicker.visible", true)},
                          {set("settingsPage.colorPicker.visible", false)}});
        if (sections.at(section) == "keyboard")
            views += popupViews({"keyboardPicker1", "keyboardPicker2", "keyboardPicker3"});
    }
    views.append({"library", {set("pages.currentIndex", 2), set("libraryBoard.board", 0)}, {}});
    views.append({"library: albums", {set("libraryBoard.board", 2)}, {}});
    views += popupViews({"searchPage", "recordDialog", "scoreTable", "leftMenu", "loginPage", "registerPage",
                         "passwordDialog", "passwordChangePage", "profilePage", "aboutPage", "noticePopup"});
    return views;
}

// The view's cut and covered items once its layout and transitions have settled: the same
// answer on two turns of the program's loop running.
QJsonArray settledReach(DriveSession& program) {
    QJsonArray last = program.send(QJsonObject{{"reach", true}}).value("result").toArray();
    for (int turn = 0; turn < 100; ++turn) {
        program.send(QJsonObject{{"wait", DriveSession::kTurnMs}});
        const QJsonArray now = program.send(QJsonObject{{"reach", true}}).value("result").toArray();
        if (now == last) break;
        last = now;
    }
    return last;
}

}  // namespace

class WindowSizesTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsWithinReach_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("language");  // getLanguage() index
        QTest::addColumn<bool>("managed");  // under a window manager, whose title bar takes room
        QTest::newRow("800x600 English") << "800x600" << 0 << false;
        QTest::newRow("800x600 French") << "800x600" << 3 << false;
        QTest::newRow("800x600 Korean") << "800x600" << 1 << false;
        QTest::newRow("800x600 Chinese") << "800x600" << 2 << false;
        QTest::newRow("1024x768 English") << "1024x768" << 0 << false;
        QTest::newRow("1024x768 French") << "1024x768" << 3 << false;
        QTest::newRow("800x600 French, framed") << "800x600" << 3 << true;
    }
    void everyControlIsWithinReach() {
        QFETCH(QString, screen);
        QFETCH(int, language);
        QFETCH(bool, managed);
        if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) QSKIP("no xvfb-run");
        if (managed && (QStandardPaths::findExecutable("openbox").isEmpty() ||
                        QStandardPaths::findExecutable("xprop").isEmpty()))
            QSKIP("no openbox or xprop");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            // The language and the shown keyboard take effect at the next start.
            DriveSession first(home.path(), {});
            first.call("setLanguage", {language});
            first.call("setKeyboardVisible", {true});
        }
        // One kept result, so that the score table has a row.
        QVERIFY(QDir(home.path()).mkpath("RTPlay"));
        QVERIFY(QFile::copy(DEMO_SONG, home.filePath("RTPlay/demo_rt.rtm")));
        QFile info(home.filePath("RTPlay/demo_rt.rti"));
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(R"({"RtInfo": {"Score": 88, "MatchedCnt": 12, "WrongCnt": 2, "WrongDurCnt": 0, "Tempo": 120,
            "TempoDelta": 0, "KeyDelta": 0, "Level": 1, "Title": "demo", "Composer": "", "Time": "2026-12-13 10:02",
            "PlayMode": 10, "Path": ""}})");
        info.close();
        DriveSession program(home.path(), {DEMO_SONG}, {}, screen, managed);
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        const QStringList size = screen.split('x');
        if (managed) {
            // Framed, the window lies on the screen whole, its pages as large as the room left.
            QJsonObject place;
            QVERIFY(program.waitFor([&] {
                place = program.send(QJsonObject{{"window", true}}).value("result").toObject();
                return place.value("frame").toArray() != place.value("geometry").toArray();
            }));
            const auto rect = [&](const char* key) {
                const QJsonArray r = place.value(key).toArray();
                return QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
            };
            QVERIFY(program.waitFor([&] {
                place = program.send(QJsonObject{{"window", true}}).value("result").toObject();
                return rect("available").contains(rect("frame"));
            }, 5000));
            QCOMPARE(rect("frame").height(), size.at(1).toInt());
            // The smallest window gives way to the room the frame leaves, and no further.
            QCOMPARE(place.value("minimum").toArray(),
                     (QJsonArray{rect("available").width() - (rect("frame").width() - rect("geometry").width()),
                                 rect("available").height() - (rect("frame").height() - rect("geometry").height())}));
            QCOMPARE(program.send(QJsonObject{{"get", "main.width"}}).value("result").toInt(), rect("geometry").width());
            QCOMPARE(program.send(QJsonObject{{"get", "main.height"}}).value("result").toInt(), rect("geometry").height());
        } else {
            QCOMPARE(program.send(QJsonObject{{"get", "main.width"}}).value("result").toInt(), size.at(0).toInt());
            QCOMPARE(program.send(QJsonObject{{"get", "main.height"}}).value("result").toInt(), size.at(1).toInt());
            // With room enough the window cannot be made smaller than the pages are laid out for.
            QCOMPARE(program.send(QJsonObject{{"window", true}}).value("result").toObject().value("minimum").toArray(),
                     (QJsonArray{800, 600}));
        }
        QStringList faults;
        for (const View& view : everyView()) {
            for (const QJsonObject& line : view.open) {
                const QJsonObject answer = program.send(line);
                QVERIFY2(!answer.contains("error"), qPrintable(view.name + ": " + answer.value("error").toString()));
            }
            for (const QJsonValue& item : settledReach(program))
                faults << view.name + ": " + QString::fromUtf8(QJsonDocument(item.toObject()).toJson(QJsonDocument::Compact));
            for (const QJsonObject& line : view.close) program.send(line);
        }
        for (const QString& line : faults) qWarning("%s", qPrintable(line));
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QString("%1 items cut or covered, the first: %2").arg(faults.size()).arg(faults.value(0))));
    }
};

QTEST_GUILESS_MAIN(WindowSizesTest)
#include "window_sizes_test.moc"
