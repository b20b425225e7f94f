// Practice history: keeping a result as a track and an info file in "RTPlay/", reading the
// folder back, selecting and removing entries, and discarding an unkept result.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "shell/rt_info_file.h"
#include "shell/rt_info_model.h"
#include "test_files.h"
#include "transport_rig.h"

namespace {

const QString kFour = QStringLiteral(LUMETTO_TEST_DATA "/four.mid");

// The counts add up, 9 + 2 + 1 = 12. The path stays empty, so a caller that needs one sets it.
RtInfo result(int score, const QString& title) {
    RtInfo info;
    info.score = score;
    info.total = 12;
    info.matched = 9;
    info.wrongPitch = 2;
    info.wrongRhythm = 1;
    info.tempo = 96;
    info.tempoDelta = -4;
    info.level = 1;
    info.keyDelta = 2;
    info.title = title;
    info.composer = "Czerny";
    info.time = "2026-12-13 20:00";
    info.mode = 21;
    return info;
}

// An entry written as the history writes it, with the given "Path" text.
void writeEntry(const QString& folder, const QString& base, int score, const QString& pathText = {}) {
    // The base name doubles as the title, so a test can read the order of the files from the title
    // column. A failed QVERIFY here leaves only this helper, though the test is still marked as
    // failed.
    RtInfo info = result(score, base);
    info.path = pathText;
    writeFile(folder + base + ".rtm", readFile(kFour));
    QVERIFY(saveRtInfoFile(info, folder + base + ".rti"));
}

// Numbers come out as text too, so a score of 87 is compared as "87".
QStringList column(const RTInfoModel& model, int role) {
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row) values << model.data(model.index(row), role).toString();
    return values;
}

class HistoryRig : public TransportRig {
public:
    HistoryRig() { open(); }
    QString folder() const { return home.path() + "/RTPlay/"; }
    // A finished run of the song titled `title`: its practice track beside the song.
    QString run(const QString& title, int score) {
        // Keeps the song's path and changes only its title, which the kept files are named after.
        mgr->setOpenSong(mgr->songPath(), title);
        // Each run uses this same path, so a track left by an earlier run that was not kept is
        // removed first.
        const QString track = home.path() + "/midi/temp._rt.rtm";
        QFile::remove(track);
        writeFile(track, readFile(kFour));
        mgr->setPracticeResult(result(score, title), track);
        return track;
    }
};

}  // namespace

class PracticeHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // The first run is kept under the plain name, the second under the next free number. Keeping
    // moves the track: it is gone from beside the song, and the manager's track path then points
    // into the history folder.
    void keepingTwoRunsGivesNumberedPairs() {
        HistoryRig rig;
        const QString track = rig.run("Etude", 87);
        rig.mgr->addCurRtHistory();
        QVERIFY(!QFileInfo::exists(track));
        rig.run("Etude", 64);
        rig.mgr->addCurRtHistory();

        const QString first = rig.folder() + "Etude_rt.rtm";
        const QString second = rig.folder() + "Etude_rt_1.rtm";
        QCOMPARE(QDir(rig.folder()).entryList(QDir::Files),
                 QStringList({"Etude_rt.rti", "Etude_rt.rtm", "Etude_rt_1.rti", "Etude_rt_1.rtm"}));
        QCOMPARE(readFile(second), readFile(kFour));
        QCOMPARE(rig.mgr->practiceTrackPath(), second);
        QCOMPARE(rig.mgr->currentRtInfo().path, second);

        const QJsonObject info = QJsonDocument::fromJson(readFile(rig.folder() + "Etude_rt.rti")).object();
        QCOMPARE(info.keys(), QStringList({"RtInfo"}));
        const QJsonObject values = info.value("RtInfo").toObject();
        // QJsonObject returns its keys sorted, hence the alphabetical list. The total and the
        // selection are not among them, so neither survives a restart.
        QCOMPARE(values.keys(), QStringList({"Composer", "KeyDelta", "Level", "MatchedCnt", "Path", "PlayMode", "Score",
                                             "Tempo", "TempoDelta", "Time", "Title", "WrongCnt", "WrongDurCnt"}));
        QCOMPARE(values.value("Score").toInt(), 87);
        QCOMPARE(values.value("Path").toString(), first);
        // WrongDurCnt holds the wrong rhythm count, which result() sets to 1.
        QCOMPARE(values.value("WrongDurCnt").toInt(), 1);

        const RTInfoModel& model = rig.mgr->rtInfoModel();
        QCOMPARE(column(model, RTInfoModel::ScoreRole), QStringList({"87", "64"}));
        QCOMPARE(column(model, RTInfoModel::PathRole), QStringList({first, second}));
        QCOMPARE(rig.mgr->driveState().value("historyRows").toList().size(), 2);
    }

    // A history folder where nothing can be written: the user reads which file was not kept.
    void aResultThatCannotBeKeptSaysWhere() {
        HistoryRig rig;
        const QString track = rig.run("Etude", 87);
        QDir(rig.folder()).removeRecursively();
        // A plain file now has the folder's name, so the folder can't be created again and the
        // save has to fail.
        writeFile(rig.home.path() + "/RTPlay", "a file where the folder was");
        rig.mgr->addCurRtHistory();
        const QString notice = rig.main->property("noticeString").toString();
        // Only the text around the parentheses is checked, because the reason inside them is left
        // open. The track must stay where it was, so the result is not lost.
        QVERIFY2(notice.startsWith("Couldn't save the practice result to " + rig.folder() + "Etude_rt.rti (") &&
                     notice.endsWith(")."),
                 qPrintable(notice));
        QVERIFY(QFileInfo::exists(track));
    }

    // After the first keep the current result counts as kept: a second keep adds no "_1" pair, and
    // a discard leaves the track alone even though the manager's track path now points at it.
    void aResultIsKeptOnce() {
        HistoryRig rig;
        rig.run("Etude", 87);
        rig.mgr->addCurRtHistory();
        rig.mgr->addCurRtHistory();
        rig.mgr->deleteCurRtFile();
        QCOMPARE(rig.mgr->rtInfoModel().rowCount(), 1);
        QVERIFY(QFileInfo::exists(rig.folder() + "Etude_rt.rtm"));
        QVERIFY(!QFileInfo::exists(rig.folder() + "Etude_rt_1.rtm"));
    }

    void titlesStayInTheHistoryFolder_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kept");
        // Each slash becomes an underscore, so "../a/b" gives ".._a_b" plus "_rt.rtm" and can't
        // lead out of the folder. An empty title leaves just the suffix.
        QTest::newRow("separators") << "../a/b" << ".._a_b_rt.rtm";
        QTest::newRow("no title") << "" << "_rt.rtm";
    }
    void titlesStayInTheHistoryFolder() {
        QFETCH(QString, title);
        QFETCH(QString, kept);
        HistoryRig rig;
        rig.run(title, 50);
        rig.mgr->addCurRtHistory();
        QCOMPARE(rig.mgr->practiceTrackPath(), rig.folder() + kept);
        QVERIFY(QFileInfo(rig.folder() + kept).isFile());
    }

    // The second run is never kept, so its track still lies beside the song. Discarding removes
    // that file and leaves the pair and the row of the first run.
    void discardingDeletesOnlyThePracticeTrack() {
        HistoryRig rig;
        rig.run("Etude", 87);
        rig.mgr->addCurRtHistory();
        const QString track = rig.run("Etude", 40);
        rig.mgr->deleteCurRtFile();
        QVERIFY(!QFileInfo::exists(track));
        QCOMPARE(QDir(rig.folder()).entryList(QDir::Files), QStringList({"Etude_rt.rti", "Etude_rt.rtm"}));
        QCOMPARE(rig.mgr->rtInfoModel().rowCount(), 1);
    }

    void aRestartReadsTheFolder() {
        QString folder;
        auto rig = std::make_unique<HistoryRig>();
        folder = rig->folder();
        rig->run("Etude", 87);
        rig->mgr->addCurRtHistory();
        // Two half entries: a track without its info file, which loading deletes, and an info file
        // without its track, which stays on disk but gets no row.
        writeFile(folder + "Orphan_rt.rtm", "track without info");
        writeEntry(folder, "Lone_rt", 10);
        QFile::remove(folder + "Lone_rt.rtm");
        // The old manager is destroyed before the new one is built, so the two never exist
        // together and the new one knows only what is on disk.
        rig->mgr.reset();
        rig->mgr = std::make_unique<PstMgr>();
        const RTInfoModel& model = rig->mgr->rtInfoModel();
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!QFileInfo::exists(folder + "Orphan_rt.rtm"));
        QVERIFY(QFileInfo::exists(folder + "Lone_rt.rti"));
        const RtInfo& info = model.infoAt(0);
        QCOMPARE(info.score, 87);
        // The total was 12 when the result was kept, but it is not stored, so it reads back as 0.
        QCOMPARE(info.total, 0);
        QCOMPARE(info.selected, false);
        QCOMPARE(info.composer, QString("Czerny"));
        QCOMPARE(info.mode, 21);
    }

    void rowsComeInNameOrderRegardlessOfCase() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        // Written out of order on purpose. Names compare character by character, so "_rt_10" comes
        // before "_rt_2". Ignoring case puts "A_rt" after the underscore names; by plain character
        // codes "A" (65) would come before "_" (95).
        for (const char* base : {"_rt_2", "b_rt", "_rt_10", "A_rt", "_rt", "_rt_1"}) writeEntry(folder, base, 1);
        RTInfoModel model;
        model.loadFolder(folder);
        QCOMPARE(column(model, RTInfoModel::TitleRole), QStringList({"_rt", "_rt_1", "_rt_10", "_rt_2", "A_rt", "b_rt"}));
    }

    // The entry with the broken info file still gets a row. It repeats the values of the row
    // before it, here the score 70, but has the path of its own track.
    void anUnreadableInfoFileShowsTheEntryBeforeIt() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        writeEntry(folder, "a_rt", 70);
        writeFile(folder + "b_rt.rtm", "track");
        writeFile(folder + "b_rt.rti", "{ not json");
        RTInfoModel model;
        model.loadFolder(folder);
        QCOMPARE(column(model, RTInfoModel::ScoreRole), QStringList({"70", "70"}));
        QCOMPARE(column(model, RTInfoModel::PathRole), QStringList({folder + "a_rt.rtm", folder + "b_rt.rtm"}));
    }

    // Numbers outside the int range and text in place of a number read as 0, and a number in place
    // of a title reads as empty. A fraction is cut, so 7.9 gives 7, where QJsonValue::toInt()
    // would give its default.
    void hostileValuesReadAsZero() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        writeFile(folder + "x_rt.rtm", "track");
        writeFile(folder + "x_rt.rti",
                  R"({"RtInfo": {"Score": 1e300, "Tempo": "fast", "Level": -1e30, "MatchedCnt": 7.9, "Title": 5}})");
        RTInfoModel model;
        model.loadFolder(folder);
        const RtInfo& info = model.infoAt(0);
        QCOMPARE(info.score, 0);
        QCOMPARE(info.tempo, 0);
        QCOMPARE(info.level, 0);
        QCOMPARE(info.matched, 7);
        QCOMPARE(info.title, QString());
    }

    // The time a result was kept, in each interface language's own short form and whole; old
    // entries' English clock texts too. A text that is no time shows as it is.
    void keptTimesShowInTheLanguagesForm_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shown");
        // The stored seconds are dropped in the shown form: 09:05:07 becomes 09:05. The language
        // is passed as an int to fit the column and cast back in the test.
        QTest::newRow("French") << "2026-12-15T09:05:07" << int(QLocale::French) << "15/12/2026 09:05";
        QTest::newRow("Korean") << "2026-12-15T09:05:07" << int(QLocale::Korean) << QString::fromUtf8("26. 12. 15. 오전 9:05");
        QTest::newRow("Chinese") << "2026-12-15T21:05:07" << int(QLocale::Chinese) << QString::fromUtf8("2026/12/15 下午9:05");
        QTest::newRow("English") << "2026-12-15T09:05:07" << int(QLocale::English) << "12/15/26 9:05 AM";
        QTest::newRow("an older clock text") << "Tue Dec 15 09:05:07 2026" << int(QLocale::French) << "15/12/2026 09:05";
        QTest::newRow("minutes only") << "2026-12-13 20:00" << int(QLocale::French) << "13/12/2026 20:00";
        QTest::newRow("no time") << "sometime" << int(QLocale::French) << "sometime";
    }
    void keptTimesShowInTheLanguagesForm() {
        QFETCH(QString, stored);
        QFETCH(int, language);
        QFETCH(QString, shown);
        const QLocale locale(static_cast<QLocale::Language>(language));
        QCOMPARE(RTInfoModel::shownTime(stored, locale), shown);
        RTInfoModel model;
        model.setLocale(locale);
        RtInfo info = result(5, "Etude");
        info.time = stored;
        model.addInfo(info, "/h/Etude_rt.rtm");
        // The model must give the same text through its time role as the static function does,
        // using the locale set on it.
        QCOMPARE(model.data(model.index(0), RTInfoModel::TimeRole).toString(), shown);
    }

    void rolesAndEmptyValues() {
        RTInfoModel model;
        const QHash<int, QByteArray> names = model.roleNames();
        const QList<QByteArray> expected = {"score", "match", "pitch", "rhythm", "tempo", "tempodelta", "keydelta",
                                            "level", "title", "composer", "time", "mode", "path", "selected"};
        // Role numbers start at 257, one past Qt::UserRole, and follow the order of this list, so
        // moving a name shifts the numbers checked below.
        for (int i = 0; i < expected.size(); ++i) QCOMPARE(names.value(257 + i), expected[i]);
        QCOMPARE(names.size(), expected.size());
        model.addInfo(result(5, "Etude"), "/h/Etude_rt.rtm");
        QCOMPARE(model.data(model.index(0), 257).toInt(), 5);
        // 264 is 257 + 7, the level, which result() sets to 1. The 14 roles end at 270, so 271
        // gives an invalid value, as does row 1 of a model with one row.
        QCOMPARE(model.data(model.index(0), 264).toInt(), 1);
        QVERIFY(!model.data(model.index(0), 271).isValid());
        QVERIFY(!model.data(model.index(1), 257).isValid());
    }

    // The stored paths all name a file outside the folder. Removal must go by the files found
    // while loading, so that an edited info file can't get another file deleted.
    void removingTouchesOnlyTheFoundFiles() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/RTPlay/";
        const QString outside = dir.path() + "/precious.mid";
        writeFile(outside, readFile(kFour));
        writeEntry(folder, "a_rt", 1, outside);
        writeEntry(folder, "b_rt", 2, outside);
        writeEntry(folder, "c_rt", 3, outside);
        RTInfoModel model;
        model.loadFolder(folder);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Selects "b_rt"; rows 7 and -1 don't exist and are ignored. Selecting sends neither
        // dataChanged nor modelReset, so a view isn't told of it by these signals.
        model.switchSelection(1);
        model.switchSelection(7);
        model.switchSelection(-1);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(reset.size(), 0);
        model.removeSelected();
        QCOMPARE(reset.size(), 1);
        QCOMPARE(column(model, RTInfoModel::TitleRole), QStringList({"a_rt", "c_rt"}));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"a_rt.rti", "a_rt.rtm", "c_rt.rti", "c_rt.rtm"}));

        model.switchSelection(0);
        model.setAllUnselected();
        // Unselecting all does send a reset, the second after the one from removeSelected(). With
        // nothing selected, the next removal leaves both rows.
        QCOMPARE(reset.size(), 2);
        model.removeSelected();
        QCOMPARE(model.rowCount(), 2);
        model.removeAll();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QCOMPARE(readFile(outside), readFile(kFour));
    }
};

QTEST_MAIN(PracticeHistoryTest)
#include "practice_history_test.moc"
