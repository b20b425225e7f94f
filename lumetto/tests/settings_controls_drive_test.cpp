// The settings pages' controls clicked in the running program, each judged by what the user
// sees change: the lit keys of the keyboard, the score's bars and line space, the play cursor's
// colour and the choices a drop-down offers.
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include "drive_session.h"
#include "tests/support/demo_song.h"
#include "tests/support/long_song.h"
#include "tests/support/two_hand_song.h"

namespace {

QString writeSong(const QString& folder, const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = folder + "/" + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

// Opens the settings page of that section (6 score, 7 keyboard, 8 count-in, 9 practice).
void openSettings(DriveSession* program, int section) {
    program->set("pages.currentIndex", 1);
    program->set("settingsPage.currentSection", section);
    program->send(QJsonObject{{"wait", 300}});
}

// Picks the colour in the picker that the button opens, and presses OK.
QString pickColour(DriveSession* program, const QString& button, const QString& colour) {
    QString errors = program->click(button).value("error").toString();
    program->send(QJsonObject{{"wait", 200}});
    errors += program->set("settingsPage.colorPicker.picker.color", colour).value("error").toString();
    errors += program->click("colorPickerOk").value("error").toString();
    program->send(QJsonObject{{"wait", 200}});
    return errors;
}

// Plays from the start on the null clock, as the live reports come, for that long.
void playFor(DriveSession* program, int ms) {
    program->call("enableCountIn", {false});
    program->call("playPause");
    for (int t = 0; t < ms; t += 100) {
        program->send(QJsonObject{{"advance", 100}});
        program->send(QJsonObject{{"wait", 20}});
    }
}

// Opens the drop-down and clicks its entry of that index, as a user picks it: the entries
// stand 40 pixels high in the list, which opens below or above the box.
QString choose(DriveSession* program, const QString& box, int index) {
    QString errors = program->click(box).value("error").toString();
    program->send(QJsonObject{{"wait", 300}});
    const auto popup = [&](const char* property) {
        return program->send(QJsonObject{{"get", box + ".popup." + property}}).value("result").toDouble();
    };
    const double y = popup("y") + popup("topPadding") + 40 * index + 20;
    errors += program->send(QJsonObject{{"drag", box}, {"points", QJsonArray{QJsonArray{20, y}}}})
                  .value("error").toString();
    program->send(QJsonObject{{"wait", 300}});
    return errors;
}

QImage grab(DriveSession* program, const QString& folder, const QString& item) {
    const QString path = folder + "/" + item + ".png";
    program->send(QJsonObject{{"grab", path}, {"item", item}});
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The columns of the picture that hold a pixel within `slack` of the colour in every channel.
QList<int> columnsOf(const QImage& picture, QRgb colour, int slack = 0) {
    QList<int> columns;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb p = picture.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= slack && std::abs(qGreen(p) - qGreen(colour)) <= slack &&
                std::abs(qBlue(p) - qBlue(colour)) <= slack) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

}  // namespace

class SettingsControlsDriveTest : public QObject {
    Q_OBJECT
private slots:
    // "Left Hand" colours the lower hand's lit keys and "Right Hand" the higher's, whichever
    // hand the song file holds first.
    void handColoursLightTheHandTheyName_data() {
        QTest::addColumn<QByteArray>("song");
        QTest::newRow("right hand first") << QByteArray("demo");
        QTest::newRow("left hand first") << QByteArray("two hands");
    }
    void handColoursLightTheHandTheyName() {
        QFETCH(QByteArray, song);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        testsupport::TwoHandSong hands;
        hands.band = false;
        const QString path = song == "demo" ? writeSong(home.path(), "demo.mid", testsupport::BuildDemoSong())
                                            : writeSong(home.path(), "hands.mid", testsupport::BuildTwoHandSong(hands));
        DriveSession program(home.path(), {path});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        openSettings(&program, 7);
        QCOMPARE(program.click("keyboardShown").value("error").toString(), QString());
        const QRgb left = qRgb(0x20, 0x40, 0xff);
        const QRgb right = qRgb(0x20, 0xc0, 0x40);
        QCOMPARE(pickColour(&program, "leftHandColour", QColor(left).name()), QString());
        QCOMPARE(pickColour(&program, "rightHandColour", QColor(right).name()), QString());
        program.set("pages.currentIndex", 0);
        program.call("setHighLightMelody", {true});
        playFor(&program, 1000);
        const QImage keyboard = grab(&program, home.path(), "piano");
        QVERIFY(!keyboard.isNull());
        const QList<int> leftKeys = columnsOf(keyboard, left);
        const QList<int> rightKeys = columnsOf(keyboard, right);
        QVERIFY2(!leftKeys.isEmpty() && !rightKeys.isEmpty(),
                 qPrintable(QString("%1 left, %2 right columns").arg(leftKeys.size()).arg(rightKeys.size())));
        QVERIFY2(leftKeys.last() < rightKeys.first(),
                 qPrintable(QString("left hand's keys end at %1, right hand's start at %2")
                                .arg(leftKeys.last()).arg(rightKeys.first())));
    }

    // The hand colours picked on the page are the keyboard's at the next start, on the buttons
    // and on the lit keys.
    void handColoursAreKeptForTheNextStart() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString path = writeSong(home.path(), "demo.mid", testsupport::BuildDemoSong());
        const QRgb left = qRgb(0x20, 0x40, 0xff);
        const QRgb right = qRgb(0x20, 0xc0, 0x40);
        {
            DriveSession program(home.path(), {path});
            QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
            openSettings(&program, 7);
            QCOMPARE(pickColour(&program, "leftHandColour", QColor(left).name()), QString());
            QCOMPARE(pickColour(&program, "rightHandColour", QColor(right).name()), QString());
        }
        DriveSession program(home.path(), {path});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        openSettings(&program, 7);
        QCOMPARE(program.send(QJsonObject{{"get", "leftHandColour.swatch"}}).value("result").toString(),
                 QColor(left).name());
        QCOMPARE(program.send(QJsonObject{{"get", "rightHandColour.swatch"}}).value("result").toString(),
                 QColor(right).name());
        QCOMPARE(program.click("keyboardShown").value("error").toString(), QString());
        program.set("pages.currentIndex", 0);
        program.call("setHighLightMelody", {true});
        playFor(&program, 1000);
        const QImage keyboard = grab(&program, home.path(), "piano");
        QVERIFY(!columnsOf(keyboard, left).isEmpty());
        QVERIFY(!columnsOf(keyboard, right).isEmpty());
    }

    // "+" on Notes five times (30 to 46) gives bigger notes and fewer bars a line, also after a
    // print; the next start keeps 46 and shows the bigger layout.
    void noteSizeButtonGrowsTheNotes() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString path = writeSong(home.path(), "long.mid", testsupport::BuildLongSong(24));
        QJsonObject first;
        for (int run = 0; run < 2; ++run) {
            DriveSession program(home.path(), {path});
            QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
            program.set("main.width", 1600);
            program.set("main.height", 900);
            openSettings(&program, 6);
            const QJsonObject start = program.state();
            if (run == 1) {
                QCOMPARE(program.call("getStaffNoteSize").toInt(), 46);
                QCOMPARE(start.value("barsPerLine"), first.value("barsPerLine"));
                QCOMPARE(start.value("stavesSpace"), first.value("stavesSpace"));
                break;
            }
            QCOMPARE(program.call("getStaffNoteSize").toInt(), 30);
            for (int i = 0; i < 5; ++i) QCOMPARE(program.click("noteSizeUp").value("error").toString(), QString());
            QCOMPARE(program.call("getStaffNoteSize").toInt(), 46);
            const QJsonObject bigger = program.state();
            QVERIFY2(bigger.value("stavesSpace").toInt() > start.value("stavesSpace").toInt(),
                     qPrintable(QString("line space %1 at 30, %2 at 46").arg(start.value("stavesSpace").toInt())
                                    .arg(bigger.value("stavesSpace").toInt())));
            QVERIFY2(bigger.value("barsPerLine").toInt() < start.value("barsPerLine").toInt(),
                     qPrintable(QString("%1 bars a line at 30, %2 at 46").arg(start.value("barsPerLine").toInt())
                                    .arg(bigger.value("barsPerLine").toInt())));
            // Printing lays the song out for paper and back: the score keeps its size.
            program.call("printStaff");
            QCOMPARE(program.state().value("stavesSpace"), bigger.value("stavesSpace"));
            first = bigger;
        }
    }

    // "Cursor Colour" paints the cursor the score shows, a "Beat" box or a "Flow" bar: picked
    // before playing, or while the song stands still, where it shows at once where the cursor stands.
    void cursorColourPaintsTheShownCursor_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("alpha");  // the cursor's opacity over the white paper
        QTest::addColumn<bool>("standingStill");
        QTest::newRow("beat") << 0 << 0x6C << false;
        QTest::newRow("flow") << 1 << 0xFF << false;
        QTest::newRow("beat, standing still") << 0 << 0x6C << true;
        QTest::newRow("flow, standing still") << 1 << 0xFF << true;
    }
    void cursorColourPaintsTheShownCursor() {
        QFETCH(int, type);
        QFETCH(int, alpha);
        QFETCH(bool, standingStill);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        DriveSession program(home.path(), {writeSong(home.path(), "demo.mid", testsupport::BuildDemoSong())});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        program.call("setTickType", {type});
        if (standingStill) {
            playFor(&program, 1200);
            program.call("playPause");
            QVERIFY(!program.state().value("playing").toBool());
        }
        openSettings(&program, 8);
        const QColor colour(0x20, 0x40, 0xff);
        QCOMPARE(pickColour(&program, "tickColour", colour.name()), QString());
        program.set("pages.currentIndex", 0);
        if (standingStill) program.send(QJsonObject{{"wait", 200}});
        else playFor(&program, 1200);
        const QImage score = grab(&program, home.path(), "staffCanvas");
        QVERIFY(!score.isNull());
        const auto over = [alpha](int c) { return (c * alpha + 255 * (255 - alpha)) / 255; };
        const QRgb seen = qRgb(over(colour.red()), over(colour.green()), over(colour.blue()));
        QVERIFY2(columnsOf(score, seen, 3).size() >= 3, qPrintable(QColor(seen).name() + " not on the score"));
    }

    // The practice page's play and edit modes and a match unit, the print page's lyric and
    // repeat choices and the Score page's "Staves" are kept for the next start: the next
    // practice runs with the right hand and both hands' editing, the next song shows every
    // note track.
    void pageChoicesAreKeptForTheNextStart() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A piano over a band: the song's staves are the piano's, the note tracks more.
        const QString path =
            writeSong(home.path(), "band.mid", testsupport::BuildTwoHandSong(testsupport::TwoHandSong()));
        QJsonValue songStaves;
        QJsonValue noteTracks;
        {
            DriveSession program(home.path(), {path});
            QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
            songStaves = program.state().value("staves");
            openSettings(&program, 9);
            QCOMPARE(choose(&program, "playMode", 0), QString());
            QCOMPARE(choose(&program, "editMode", 1), QString());
            QCOMPARE(program.call("getRtMode").toInt(), 11);
            program.click("timeForMatch");
            program.send(QJsonObject{{"wait", 300}});
            QCOMPARE(program.click("timeForMatchChoice3").value("error").toString(), QString());
            program.send(QJsonObject{{"wait", 300}});
            openSettings(&program, 6);
            QCOMPARE(choose(&program, "staves", 1), QString());
            QCOMPARE(program.call("getStaffViewMode").toInt(), 21);
            noteTracks = program.state().value("staves");
            QVERIFY2(noteTracks != songStaves, qPrintable(QJsonDocument(QJsonObject{{"s", noteTracks}}).toJson()));
            openSettings(&program, 10);
            QCOMPARE(choose(&program, "printLyrics", 1), QString());
            QCOMPARE(choose(&program, "printRepeatBars", 1), QString());
        }
        DriveSession program(home.path(), {path});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        QCOMPARE(program.call("getStaffViewMode").toInt(), 21);
        QCOMPARE(program.state().value("staves"), noteTracks);
        openSettings(&program, 6);
        QCOMPARE(program.send(QJsonObject{{"get", "staves.currentIndex"}}).value("result").toInt(), 1);
        openSettings(&program, 10);
        QCOMPARE(program.send(QJsonObject{{"get", "printLyrics.currentText"}}).value("result").toString(),
                 QString("Hide"));
        QCOMPARE(program.send(QJsonObject{{"get", "printRepeatBars.currentText"}}).value("result").toString(),
                 QString("Not Use"));
        openSettings(&program, 9);
        QCOMPARE(program.send(QJsonObject{{"get", "timeForMatch.displayText"}}).value("result").toString(),
                 QString("1/32"));
        QCOMPARE(program.send(QJsonObject{{"get", "playMode.currentText"}}).value("result").toString(), QString("Right Hand"));
        QCOMPARE(program.send(QJsonObject{{"get", "editMode.currentIndex"}}).value("result").toInt(), 1);
        program.set("pages.currentIndex", 0);
        QCOMPARE(program.click("practiceButton").value("error").toString(), QString());
        program.send(QJsonObject{{"wait", 300}});
        QCOMPARE(program.state().value("practiceMode").toInt(), 11);
        QCOMPARE(program.call("getPlayMode").toInt(), 1);
        QCOMPARE(program.call("getRtEditMode").toInt(), 7);
    }

    // A match unit chosen on the page can be given back to the level: "By Level" stays offered.
    void matchChoicesOfferByLevelAgain() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        DriveSession program(home.path(), {writeSong(home.path(), "demo.mid", testsupport::BuildDemoSong())});
        QVERIFY(program.waitFor([&] { return program.state().value("songOpen").toBool(); }));
        openSettings(&program, 9);
        QCOMPARE(program.send(QJsonObject{{"get", "timeForMatch.displayText"}}).value("result").toString(),
                 QString("By Level"));
        const auto choose = [&](int choice) {
            program.click("timeForMatch");
            program.send(QJsonObject{{"wait", 300}});
            const QJsonObject clicked = program.click("timeForMatchChoice" + QString::number(choice));
            program.send(QJsonObject{{"wait", 300}});
            return clicked.value("error").toString();
        };
        QCOMPARE(choose(3), QString());
        QCOMPARE(program.send(QJsonObject{{"get", "timeForMatch.displayText"}}).value("result").toString(),
                 QString("1/32"));
        QCOMPARE(program.call("getTimeForMatch").toInt(), 2);
        QCOMPARE(choose(0), QString());
        QCOMPARE(program.send(QJsonObject{{"get", "timeForMatch.displayText"}}).value("result").toString(),
                 QString("By Level"));
        QCOMPARE(program.call("getTimeForMatch").toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(SettingsControlsDriveTest)
#include "settings_controls_drive_test.moc"
