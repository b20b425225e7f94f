// Song records, their JSON form, the song list model and the recently played list with its file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "library/play_list_model.h"
#include "library/song_list_model.h"

namespace {

// The records differ only in what n gives them: numbered(3) has fnum1 "3", file "3.mid" and title
// "Title 3", and fnum2 is empty in each. So a test can tell rows apart by fnum1 alone.
SongItem numbered(int n) {
    return SongItem(QString::number(n), "", QString::number(n) + ".mid", "Title " + QString::number(n), "Composer",
                    "Easy", "무");
}

// A file that cannot be opened reads as "<missing>", so a failed comparison shows that it was not
// there instead of looking like an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // QFile makes no folders, so the list's folder has to exist before the file can be opened for
    // writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The records are numbered from 0 in file order, so the last one is count - 1: a file of 30 ends
// with "29".
QByteArray listFile(int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i) array.append(numbered(i).toJson());
    return QJsonDocument(QJsonObject{{"PlayLists", array}}).toJson();
}

QStringList numbers(const PlayListModel& model) {
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row) list << model.getSongAt(row)->getFnum1();
    return list;
}

}  // namespace

class SongListsTest : public QObject {
    Q_OBJECT

private slots:
    void recordsDifferingInOneFieldAreUnequal() {
        const SongItem base("1", "2", "1.mid", "T", "C", "Easy", "무");
        SongItem other = base;
        QVERIFY(other == SongItem("1", "2", "1.mid", "T", "C", "Easy", "무"));
        other.setFnum2("3");
        QVERIFY(!(other == base));
        other = base;
        // Starts again from an equal copy, so that fsbj2 is the one field that differs and the
        // change to fnum2 cannot hide a comparison that passes over it.
        other.setFsbj2("유");
        QVERIFY(!(other == base));
    }

    void songObjectsAreRead_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QStringList>("fields");  // fnum1, fnum2, ftit2
        QTest::newRow("whole") << QByteArray("{\"fnum1\":\"7\",\"fnum2\":\"8\",\"ftit2\":\"C\",\"x\":1}") << true
                               << QStringList{"7", "8", "C"};
        // A JSON number is not turned into text: fnum2 comes out empty, not "0", and the record is
        // still made.
        QTest::newRow("number is no text") << QByteArray("{\"fnum1\":\"7\",\"fnum2\":0}") << true
                                           << QStringList{"7", "", ""};
        // In this and the next two rows the record is refused because fnum1 has to be a string
        // that is not empty; in the rows above, other fields may be absent or of the wrong type.
        QTest::newRow("no fnum1") << QByteArray("{\"fnum2\":\"8\"}") << false << QStringList{};
        QTest::newRow("empty fnum1") << QByteArray("{\"fnum1\":\"\"}") << false << QStringList{};
        QTest::newRow("numeric fnum1") << QByteArray("{\"fnum1\":2200}") << false << QStringList{};
    }
    void songObjectsAreRead() {
        QFETCH(QByteArray, json);
        QFETCH(bool, made);
        QFETCH(QStringList, fields);
        const auto song = SongItem::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(song.has_value(), made);
        // The fields are compared only when a record was made, as reading through an empty
        // optional is undefined.
        if (made) QCOMPARE((QStringList{song->getFnum1(), song->getFnum2(), song->getFtit2()}), fields);
    }

    void songListRolesAndBounds() {
        SongListModel model;
        model.setSongs({SongItem("1", "2", "f", "title", "composer", "Easy", "mark")});
        // The seven roles run from 257 to 263, and their order is not the constructor's: its last
        // argument, fsbj2, is role 262, while ftit2, two places before it, is role 263.
        QCOMPARE(model.roleNames().value(263), QByteArray("ftit2"));
        QCOMPARE(model.roleNames().size(), 7);
        QCOMPARE(model.data(model.index(0), 263).toString(), QStringLiteral("composer"));
        QCOMPARE(model.data(model.index(0), 262).toString(), QStringLiteral("mark"));
        // The numbers just outside the range on either side, 256 and 264, give an invalid
        // QVariant.
        for (int role : {256, 264}) QVERIFY(!model.data(model.index(0), role).isValid());
        QVERIFY(!model.data(model.index(1), 257).isValid());
        QVERIFY(!model.data(model.index(-1), 257).isValid());
        QVERIFY(model.getSongAt(1) == nullptr && model.getSongAt(-1) == nullptr);

        // The spy is made after the first setSongs, so a reset it sees can come only from emptying
        // the list.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setSongs({});
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.getSongAt(0) == nullptr);
        QVERIFY(!reset.isEmpty());
    }

    void oneSongWritesTheListFileText() {
        QTemporaryDir home;
        const QString path = PlayListModel::filePath(home.path());
        {
            // The model is gone before the file is read, so the text compared is what remains on
            // disk after its whole life.
            PlayListModel model;
            model.open(path);
            model.addRecentSong(SongItem("1240", "", "1240.mid", "Jingle bells", "Traditional", "Easy", "무"));
        }
        // The text is exact: QJsonObject keeps its keys sorted, which puts ffile1 before fnum1,
        // the indent is four spaces, and the Korean text stands as UTF-8, not as escapes.
        QCOMPARE(QString::fromUtf8(readFile(path)), QStringLiteral(
            "{\n"
            "    \"PlayLists\": [\n"
            "        {\n"
            "            \"ffile1\": \"1240.mid\",\n"
            "            \"fnum1\": \"1240\",\n"
            "            \"fnum2\": \"\",\n"
            "            \"fsbj1\": \"Easy\",\n"
            "            \"fsbj2\": \"무\",\n"
            "            \"ftit1\": \"Jingle bells\",\n"
            "            \"ftit2\": \"Traditional\"\n"
            "        }\n"
            "    ]\n"
            "}\n"));
    }

    void addingKeepsTheListShort_data() {
        QTest::addColumn<int>("inFile");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The file holds 0 to 29. Song 100 goes on top and 29 falls off the end, which leaves 30
        // rows with "28" last.
        QTest::newRow("30 and a new one") << 30 << 100 << 30 << "100" << "28";
        // A file longer than 30 is not cut down to 30: 100 goes on top, only 39 leaves, and the
        // list stays at 40 with "38" last.
        QTest::newRow("40 from the file") << 40 << 100 << 40 << "100" << "38";
        // From 0, 1, 2, 3, 4 the old 3 is taken out and put on top, giving 3, 0, 1, 2, 4, so
        // nothing falls off the end.
        QTest::newRow("one already there moves up") << 5 << 3 << 5 << "3" << "4";
    }
    void addingKeepsTheListShort() {
        QFETCH(int, inFile);
        QFETCH(int, added);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QTemporaryDir home;
        const QString path = PlayListModel::filePath(home.path());
        writeFile(path, listFile(inFile));
        PlayListModel model;
        model.open(path);
        QCOMPARE(model.rowCount(), inFile);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.addRecentSong(numbered(added));
        QCOMPARE(model.rowCount(), count);
        QCOMPARE(model.getSongAt(0)->getFnum1(), first);
        QCOMPARE(model.getSongAt(count - 1)->getFnum1(), last);
        // One removal in each case, either the last row or the song's old row. A list trimmed in
        // several steps, or a removal on top of a move up, would show here.
        QCOMPARE(removed.size(), 1);
    }

    void duplicatesInTheFileStayButOneGoes() {
        QTemporaryDir home;
        const QString path = PlayListModel::filePath(home.path());
        // The object without fnum1 is dropped on reading, so the five entries written make four
        // rows.
        QJsonArray array{numbered(1).toJson(), numbered(2).toJson(), numbered(1).toJson(),
                         QJsonObject{{"ftit1", "no number"}}};
        // Has the fnum1 of the second entry but another title, so the rows can be told apart after
        // the rereading.
        SongItem renamed = numbered(2);
        renamed.setFtit1("Other title");
        array.append(renamed.toJson());
        writeFile(path, QJsonDocument(QJsonObject{{"PlayLists", array}}).toJson());
        {
            PlayListModel model;
            model.open(path);
            QCOMPARE(numbers(model), (QStringList{"1", "2", "1", "2"}));
            model.addRecentSong(numbered(1));
            // The row that goes is the later equal one: 1, 2, 1, 2 loses its third row and gets
            // the new 1 on top. Taking out the first row instead would give 1, 2, 1, 2 again.
            QCOMPARE(numbers(model), (QStringList{"1", "1", "2", "2"}));
        }
        // A second model reads the file afresh, which shows that order, duplicates and the changed
        // title were saved and did not live only in the first model.
        PlayListModel reread;
        reread.open(path);
        QCOMPARE(numbers(reread), (QStringList{"1", "1", "2", "2"}));
        QCOMPARE(reread.getSongAt(3)->getFtit1(), QStringLiteral("Other title"));
        QCOMPARE(reread.data(reread.index(3), 257).toString(), QStringLiteral("Other title"));
        QCOMPARE(reread.data(reread.index(3), 258).toString(), QStringLiteral("2"));
        // This model's roles are not those of SongListModel: 257 is the title, 258 is fnum1, and
        // 259, which the other model has, gives nothing.
        QVERIFY(!reread.data(reread.index(3), 259).isValid());
    }

    void aFileWithoutAListIsKeptAside_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no JSON") << QByteArray("{oops");
        // Valid JSON, but without the PlayLists key it counts as no list, just like text that does
        // not parse.
        QTest::newRow("no PlayLists") << QByteArray("{\"Songs\": []}");
    }
    void aFileWithoutAListIsKeptAside() {
        QFETCH(QByteArray, text);
        QTemporaryDir home;
        const QString path = PlayListModel::filePath(home.path());
        writeFile(path, text);
        {
            PlayListModel model;
            model.open(path);
            QCOMPARE(model.rowCount(), 0);
            model.addRecentSong(numbered(1));
        }
        // The old bytes are kept unchanged beside the list, because the added song is written
        // under the original name and would otherwise replace them.
        QCOMPARE(readFile(path + ".bak"), text);
        PlayListModel reread;
        reread.open(path);
        QCOMPARE(numbers(reread), QStringList{"1"});
    }
};

QTEST_MAIN(SongListsTest)
#include "song_lists_test.moc"
