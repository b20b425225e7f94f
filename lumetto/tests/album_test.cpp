// The user's albums: the built-in list, the album file, names, songs and pictures, and the
// manager's album and category operations, with the local web service in-process.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QThread>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "library/album_image.h"
#include "library/album_model.h"
#include "library/download_file.h"
#include "library/picture_dialog.h"
#include "library/song_library.h"
#include "picture_makers.h"
#include "shell/pstmgr.h"
#include "sound_test_support.h"
#include "file_size_limit.h"
#include "test_files.h"
#include "test_home.h"
#include "web_test_service.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// The processor time of all this process's threads: what a busy machine does not stretch.
qint64 processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

SongItem songNo(const QString& number) {
    return SongItem(number, "", number + ".mid", "Song " + number, "Composer", "Easy", "");
}

QStringList names(const AlbumModel& model) {
    QStringList found;
    for (int row = 0; row < model.rowCount(); ++row)
        found << model.data(model.index(row, 0), AlbumModel::Name).toString();
    return found;
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void select(AlbumModel& model, const QString& name) { model.findAlbum(name)->setSelected(true); }

// A folder with "settings/" and, when given, an album file.
struct Home {
    explicit Home(const QByteArray& albumFile = QByteArray()) {
        QDir().mkpath(dir.path() + "/settings");
        if (!albumFile.isNull()) writeFile(dir.path() + "/settings/album.json", albumFile);
    }
    QString path() const { return dir.path(); }
    QString picture(const QString& file) const { return dir.path() + "/settings/AlbumImage/" + file; }
    QTemporaryDir dir;
};

QByteArray albumsWith(const QStringList& albumNames, const QString& ext = QString()) {
    QJsonArray albums;
    for (const QString& name : albumNames) albums.append(QJsonObject{{"name", name}, {"ext", ext}, {"Song", QJsonArray()}});
    return QJsonDocument(QJsonObject{{"Album", albums}}).toJson();
}

// The ext the album file holds for its first album.
QString storedExt(const Home& home) {
    const QJsonArray albums = readJson(home.path() + "/settings/album.json").value("Album").toArray();
    return albums.first().toObject().value("ext").toString();
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray filled(QSize size, const QColor& colour, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, format);
}

// A small PNG whose compressed texts, plain and international, inflate to `count` times 2 x
// `each` bytes.
QByteArray textChunksPng(int count, int each) {
    const QByteArray zeros = qCompress(QByteArray(each, '\0'), 9).mid(4);
    const QByteArray texts = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zeros) +
                             pngChunk("iTXt", QByteArray("Comment\0\1\0en\0\0", 14) + zeros);
    return withChunks(greyPng(100, 100), texts.repeated(count));
}

// The picture files of the folder, each with its bytes.
QMap<QString, QByteArray> pictureFiles(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) files[name] = readFile(folder + "/" + name);
    return files;
}

// A copy of the data folder's "settings/" as a stop at this moment leaves it.
struct Stopped {
    explicit Stopped(const Home& from) : home(QByteArray()) {
        const QString source = from.path() + "/settings/";
        for (const QString& file : QDir(source).entryList(QDir::Files | QDir::Hidden))
            writeFile(home.path() + "/settings/" + file, readFile(source + file));
        const QMap<QString, QByteArray> pictures = pictureFiles(from.picture(""));
        for (auto picture = pictures.begin(); picture != pictures.end(); ++picture)
            writeFile(home.picture(picture.key()), picture.value());
    }
    Home home;
};

// A song library on a data folder, with the notices it gives.
struct Library {
    explicit Library(const QString& home)
        : library(home, nullptr, nullptr, {},
                  [this](SavedFile, const QString& path, const QString& problem) { notices << path + ": " + problem; },
                  [this](const QString& source, const QString& problem) {
                      notices << SongLibrary::albumPictureRefusedText(source, problem, QLocale::English);
                  },
                  QLocale::English) {}
    QStringList notices;
    SongLibrary library;
};

}  // namespace

class AlbumTest : public QObject {
    Q_OBJECT

private slots:
    // The built-in albums take the interface language's names, also after a change of language;
    // an album the user named stays as it is.
    void builtInAlbumsAreNamedInTheLanguage() {
        const struct {
            int language;
            const char* names;
        } cases[] = {
            {QLocale::French, "Débutant Facile Moyen Avancé Expert"},
            {QLocale::Korean, "입문 초급 중급 고급 전문가"},
            {QLocale::Chinese, "入门 简单 中等 进阶 专家"},
        };
        for (const auto& c : cases) {
            Home home;
            {
                AlbumModel model(home.path(), c.language);
                QCOMPARE(names(model).join(' '), QString::fromUtf8(c.names));
                QCOMPARE(model.albums().at(0).songs().size(), 8);
                model.addAlbum(AlbumItem("Mine"));
            }
            {
                AlbumModel english(home.path(), QLocale::English);
                QCOMPARE(names(english).join(' '), QString("Beginner Easy Medium Advanced Expert Mine"));
            }
            AlbumModel again(home.path(), c.language);
            QCOMPARE(names(again).join(' '), QString::fromUtf8(c.names) + " Mine");
            QCOMPARE(again.albums().at(0).songs().size(), 8);
        }
    }

    // The picture dialog's own words are the interface language's.
    void thePictureDialogSpeaksTheLanguage() {
        const struct {
            int language;
            const char* title;
            const char* open;
            const char* cancel;
            const char* filter;
        } cases[] = {
            {QLocale::English, "Please choose a file", "Open", "Cancel", "Image files (*.jpg *.png *.jpeg)"},
            {QLocale::French, "Choisissez un fichier", "Ouvrir", "Annuler", "Fichiers d'image (*.jpg *.png *.jpeg)"},
            {QLocale::Korean, "파일을 선택하세요", "열기", "취소", "이미지 파일 (*.jpg *.png *.jpeg)"},
            {QLocale::Chinese, "请选择文件", "打开", "取消", "图片文件 (*.jpg *.png *.jpeg)"},
        };
        for (const auto& c : cases) {
            QFileDialog dialog;
            namePictureDialog(dialog, c.language);
            QCOMPARE(dialog.windowTitle(), QString::fromUtf8(c.title));
            QCOMPARE(dialog.labelText(QFileDialog::Accept), QString::fromUtf8(c.open));
            QCOMPARE(dialog.labelText(QFileDialog::Reject), QString::fromUtf8(c.cancel));
            QCOMPARE(dialog.nameFilters(), QStringList{QString::fromUtf8(c.filter)});
        }
    }

    void builtInAlbumsMatchTheirTable() {
        Home home;
        QJsonObject written;
        {
            AlbumModel model(home.path());
            QCOMPARE(names(model), QStringList({"Beginner", "Easy", "Medium", "Advanced", "Expert"}));
        }
        written = readJson(home.path() + "/settings/album.json");
        // album, fnum1, ftit1, ftit2, fsbj1, fnum2 of every built-in song, in order
        const QList<QStringList> table = {
            {"Beginner", "2200", "Beyer _1", "Beyer", "Very Easy", ""},
            {"Beginner", "2201", "Beyer _2", "Beyer", "Very Easy", ""},
            {"Beginner", "2202", "Beyer _3", "Beyer", "Very Easy", ""},
            {"Beginner", "1240", "Jingle bells", "Traditional", "Easy", ""},
            {"Beginner", "1242", "Joy to the world", "Traditional", "Easy", ""},
            {"Beginner", "1702", "Michael", "Traditional", "Very Easy", ""},
            {"Beginner", "1717", "Amazing Grace", "Traditional", "Very Easy", ""},
            {"Beginner", "157", "그옛날에", "외국곡", "Very Easy", ""},
            {"Easy", "1703", "Home on the range", "Traditional", "Very Easy", ""},
            {"Easy", "1707", "Katyusha", "Russian Folk song", "Very Easy", ""},
            {"Easy", "1718", "Lullaby", "J.Brahms", "Very Easy", ""},
            {"Easy", "1237", "Recuerdos de la Alhambra", "F.Tarrega", "Easy", ""},
            {"Easy", "1264", "El Condor Pasa", "Traditional", "Very Easy", "0"},
            {"Easy", "2004", "Czerny 100_5", "C.Czerny", "Easy", "0"},
            {"Easy", "2005", "Czerny 100_6", "C.Czerny", "Easy", "0"},
            {"Medium", "1203", "Inventions_4", "J.S Bach  ", "Medium", "0"},
            {"Medium", "719", "Op. 55, No.1-1", "F.D. Kuhlau", "Medium", ""},
            {"Medium", "80", "Bridal Chorus", "R.Wagner", "Medium", ""},
            {"Medium", "1500", "Frankess", "F.Burgmuller", "Easy", ""},
            {"Medium", "1300", "Sonata in C-1", "W.A.Mozart", "Medium", "0"},
            {"Medium", "1600", "Swan", "Saint-Saens", "Easy", ""},
            {"Medium", "1909", "Czerny30_10", "C.Czerny", "Medium", ""},
            {"Advanced", "1602", "Moonlight Op.27 No. 2-1", "L. V. Beethoven", "Medium", ""},
            {"Advanced", "1601", "Fur Elise", "L. V. Beethoven", "Medium", "0"},
            {"Advanced", "2525", "1.Songs Without Words Op 19 No.1 ", "F.Mendelelssohn", "Medium", "0"},
            {"Advanced", "1859", "10.Waltz in B minor(Op.69 No.2)", "F.Chopin", "Medium", "0"},
            {"Expert", "1950", "Czerny40_10", "C.Czerny", "Hard", ""},
            {"Expert", "1800", "Impromptu in C sharp minor Op.66", "Frederic Chopin ", "Hard", "0"},
            {"Expert", "1880", "01.Etude Op.10 No.1", "F.Chopin", "Hard", "0"},
            {"Expert", "1850", "01.Waltz in Eb \"Grande Valse Brillante\" Op.18", "F.Chopin", "Hard", "0"},
        };
        QList<QStringList> found;
        for (const QJsonValue& album : written.value("Album").toArray()) {
            QCOMPARE(album.toObject().keys(), QStringList({"Song", "ext", "name"}));
            QCOMPARE(album.toObject().value("ext").toString(), QString());
            for (const QJsonValue& value : album.toObject().value("Song").toArray()) {
                const QJsonObject s = value.toObject();
                QCOMPARE(s.keys().size(), 7);
                QCOMPARE(s.value("ffile1").toString(), s.value("fnum1").toString() + ".mid");
                QCOMPARE(s.value("fsbj2").toString(), QString("무"));
                found << QStringList{album.toObject().value("name").toString(), s.value("fnum1").toString(),
                                     s.value("ftit1").toString(), s.value("ftit2").toString(),
                                     s.value("fsbj1").toString(), s.value("fnum2").toString()};
            }
        }
        QCOMPARE(found, table);
    }

    // What is read is shown; a file not taken whole stays as it is, with a copy beside it.
    void albumFileReading_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("albums");
        QTest::addColumn<QStringList>("exts");
        QTest::addColumn<bool>("whole");
        QTest::newRow("not JSON") << QByteArray("{oops") << QStringList{} << QStringList{} << false;
        QTest::newRow("no album key") << QByteArray("{}") << QStringList{} << QStringList{} << false;
        QTest::newRow("another key") << QByteArray(R"({"album":[{"name":"A"}]})") << QStringList{} << QStringList{}
                                     << false;
        QTest::newRow("another key beside") << QByteArray(R"({"Album":[{"name":"A"}],"x":1})") << QStringList{"A"}
                                            << QStringList{""} << false;
        QTest::newRow("albums not a list") << QByteArray(R"({"Album":{"name":"A"}})") << QStringList{}
                                           << QStringList{} << false;
        QTest::newRow("an album not an object") << QByteArray(R"({"Album":["A",{"name":"B"}]})") << QStringList{"B"}
                                                << QStringList{""} << false;
        QTest::newRow("empty name dropped") << QByteArray(R"({"Album":[{"name":""},{"name":"Jazz"}]})")
                                            << QStringList{"Jazz"} << QStringList{""} << false;
        QTest::newRow("a number names no album") << QByteArray(R"({"Album":[{"name":2024,"ext":"png"},{"name":"B"}]})")
                                                 << QStringList{"B"} << QStringList{""} << false;
        QTest::newRow("a name of another kind") << QByteArray(R"({"Album":[{"name":true},{"name":"B"}]})")
                                                << QStringList{"B"} << QStringList{""} << false;
        QTest::newRow("an ext of another kind") << QByteArray(R"({"Album":[{"name":"A","ext":7}]})")
                                                << QStringList{"A"} << QStringList{""} << false;
        QTest::newRow("songs not a list") << QByteArray(R"({"Album":[{"name":"A","Song":{}}]})") << QStringList{"A"}
                                          << QStringList{""} << false;
        QTest::newRow("a song field of another kind")
            << QByteArray(R"({"Album":[{"name":"A","Song":[{"fnum1":"1","fnum2":0}]}]})") << QStringList{"A"}
            << QStringList{""} << false;
        QTest::newRow("a song without a number") << QByteArray(R"({"Album":[{"name":"A","Song":[{"ftit1":"x"}]}]})")
                                                 << QStringList{"A"} << QStringList{""} << false;
        QTest::newRow("an unknown album member") << QByteArray(R"({"Album":[{"name":"A","picture":"x"}]})")
                                                 << QStringList{"A"} << QStringList{""} << false;
        QTest::newRow("duplicates told apart, no songs, no ext")
            << QByteArray(R"({"Album":[{"name":"Jazz"},{"name":"Jazz","ext":"png","Song":[{"fnum1":"1"}]}]})")
            << QStringList{"Jazz", "Jazz (2)"} << QStringList{"", "png"} << true;
        QTest::newRow("a song without a number, as written")
            << QByteArray(R"({"Album":[{"name":"A","Song":[{"ffile1":"","fnum1":"","fnum2":"","fsbj1":"","fsbj2":"","ftit1":"x","ftit2":""}]}]})")
            << QStringList{"A"} << QStringList{""} << true;
        QTest::newRow("ext kept as it is")
            << QByteArray(R"({"Album":[{"name":"A","ext":"JPG"},{"name":"B","ext":"sh"},{"name":"C","ext":"/../x"}]})")
            << QStringList{"A", "B", "C"} << QStringList{"JPG", "sh", "/../x"} << true;
    }
    void albumFileReading() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, albums);
        QFETCH(QStringList, exts);
        QFETCH(bool, whole);
        Home home(file);
        const QString path = home.path() + "/settings/album.json";
        {
            AlbumModel model(home.path());
            QCOMPARE(names(model), albums);
            QStringList found;
            for (const AlbumItem& album : model.albums()) found << album.getExt();
            QCOMPARE(found, exts);
            QCOMPARE(model.damaged(), !whole);
            QCOMPARE(model.backupPath(), whole ? QString() : path + ".bak");
        }
        QCOMPARE(QFile::exists(path + ".bak"), !whole);
        if (whole) {
            QCOMPARE(readJson(path).value("Album").toArray().size(), albums.size());
            return;
        }
        QCOMPARE(readFile(path + ".bak"), file);
        QCOMPARE(readFile(path), file);
    }

    // An album file not taken whole, started twice, keeps every file of the picture folder and
    // itself as it was, with one backup of it; once the albums change it is written, the backup
    // stays, and the pictures the albums shown do not name go into a folder beside the backup.
    void anAlbumFileNotTakenWholeLosesNoPicture_data() {
        QTest::addColumn<QByteArray>("file");
        const QByteArray albums = albumsWith({"A", "B"}, "png");
        QTest::newRow("cut short") << albums.left(albums.size() / 2);
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("lower case key") << QByteArray(R"({"album":[{"name":"A","ext":"png"}]})");
        QTest::newRow("albums an object") << QByteArray(R"({"Album":{"name":"A","ext":"png"}})");
        QTest::newRow("ext a number") << QByteArray(R"({"Album":[{"name":"A","ext":"png"},{"name":"B","ext":1}]})");
    }
    void anAlbumFileNotTakenWholeLosesNoPicture() {
        QFETCH(QByteArray, file);
        Home home(file);
        const QString path = home.path() + "/settings/album.json";
        for (const char* picture : {"A.png", "B.png", "Gone.png", "Gone.jpg.Xq3tZk", "notes.txt"})
            writeFile(home.picture(picture), picture);
        const QMap<QString, QByteArray> pictures = pictureFiles(home.picture(""));
        for (int start = 0; start < 2; ++start) {
            AlbumModel model(home.path());
            QVERIFY(model.damaged());
        }
        QCOMPARE(pictureFiles(home.picture("")), pictures);
        QCOMPARE(readFile(path), file);
        QCOMPARE(QDir(home.path() + "/settings").entryList({"album.json.*"}), QStringList({"album.json.bak"}));
        QCOMPARE(readFile(path + ".bak"), file);
        {
            AlbumModel model(home.path());
            model.addAlbum(AlbumItem("New"));
        }
        // Then the pictures of the albums shown stay, and the others go beside the backup, once.
        QStringList shown;
        for (int start = 0; start < 2; ++start) {
            AlbumModel after(home.path());
            QVERIFY(!after.damaged());
            QVERIFY(names(after).contains("New"));
            shown = names(after);
        }
        QMap<QString, QByteArray> found = pictureFiles(home.picture(""));
        const QMap<QString, QByteArray> aside = pictureFiles(path + ".bak-pictures");
        for (auto picture = aside.begin(); picture != aside.end(); ++picture) {
            QVERIFY2(!found.contains(picture.key()), qPrintable(picture.key()));
            found.insert(picture.key(), picture.value());
        }
        QCOMPARE(found, pictures);
        QVERIFY(aside.contains("Gone.png"));
        QVERIFY(aside.contains("Gone.jpg.Xq3tZk"));
        QCOMPARE(aside.contains("A.png"), !shown.contains("A"));
        QCOMPARE(readFile(path + ".bak"), file);
    }

    // An album file that cannot be opened (a folder of its name) is damaged too: no picture goes,
    // and there is no backup to name.
    void anAlbumFileNotOpenedLosesNoPicture() {
        Home home;
        QDir().mkpath(home.path() + "/settings/album.json");
        writeFile(home.picture("A.png"), "a");
        AlbumModel model(home.path());
        QVERIFY(model.damaged());
        QCOMPARE(model.backupPath(), QString());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(readFile(home.picture("A.png")), QByteArray("a"));
    }

    // Every change of the albums writes a file not taken whole; loading alone never does, in any
    // language.
    void anyChangeWritesAFileNotTakenWhole_data() {
        QTest::addColumn<QString>("change");
        for (const char* change : {"none", "add album", "add song", "remove song", "rename", "remove", "picture"})
            QTest::newRow(change) << change;
    }
    void anyChangeWritesAFileNotTakenWhole() {
        QFETCH(QString, change);
        const QByteArray file =
            R"({"Album":[{"name":"A","ext":"png","Song":[{"fnum1":"1"}]},{"name":"B"},{"name":"Easy"}],"x":1})";
        Home home(file);
        {
            // The built-in album's name in the language is no change of the user's.
            AlbumModel model(home.path(), QLocale::French);
            QVERIFY(model.damaged());
            QVERIFY(model.findAlbum("Facile") != nullptr);
            select(model, "A");
            if (change == "add album") model.addAlbum(AlbumItem("C"));
            if (change == "add song") model.addSong(1, songNo("2"));
            if (change == "remove song") model.removeSong("A", model.findAlbum("A")->songs().first());
            if (change == "rename") model.renameSelected("C");
            if (change == "remove") model.removeSelected();
            if (change == "picture")
                model.changePicture({model.findAlbum("B")->key()}, "png", filled(QSize(225, 297), Qt::blue, "PNG"));
        }
        const QByteArray written = readFile(home.path() + "/settings/album.json");
        QCOMPARE(written == file, change == "none");
    }

    // A file not taken whole, started twice in French: each start names the built-in album
    // there, its picture with it, and the file and the old picture stay as they are.
    void aFileNotTakenWholeNamesTheBuiltInAlbumsAtEveryStart() {
        const QByteArray file = R"({"Album":[{"name":"Easy","ext":"png"}],"x":1})";
        Home home(file);
        writeFile(home.picture("Easy.png"), "easy");
        for (int start = 0; start < 2; ++start) {
            AlbumModel model(home.path(), QLocale::French);
            QCOMPARE(names(model), QStringList{"Facile"});
            QCOMPARE(readFile(model.albums().first().picturePath(model.pictureFolder())), QByteArray("easy"));
        }
        QCOMPARE(readFile(home.path() + "/settings/album.json"), file);
        QCOMPARE(readFile(home.picture("Easy.png")), QByteArray("easy"));
    }

    // A picture changed and changed back before the album file is saved stays.
    void aPictureChangedBackBeforeASaveStays() {
        Home home(albumsWith({"A"}, "jpg"));
        writeFile(home.picture("A.jpg"), filled(QSize(225, 297), Qt::red, "JPG"));
        const QByteArray green = filled(QSize(225, 297), Qt::green, "JPG");
        AlbumModel model(home.path());
        model.changePicture({model.findAlbum("A")->key()}, "png", filled(QSize(225, 297), Qt::blue, "PNG"));
        model.changePicture({model.findAlbum("A")->key()}, "jpg", green);
        QVERIFY(model.save());
        QCOMPARE(QDir(home.picture("")).entryList(QDir::Files), QStringList({"A.jpg"}));
        QCOMPARE(readFile(home.picture("A.jpg")), green);
    }

    // A backup is never written over: each other file not taken whole gets one of its own.
    void aBackupIsNeverReplaced() {
        Home home("{first");
        const QString path = home.path() + "/settings/album.json";
        { AlbumModel model(home.path()); }
        writeFile(path, "{second");
        {
            AlbumModel model(home.path());
            QCOMPARE(model.backupPath(), path + ".bak2");
        }
        QCOMPARE(readFile(path + ".bak"), QByteArray("{first"));
        QCOMPARE(readFile(path + ".bak2"), QByteArray("{second"));
    }

    // Every album reaches its picture file: one with an ext the program does not give, one whose
    // file is gone while another of its name is there. An album without an ext has never been
    // given a picture and shows the default one, a picture file of its name kept through saves.
    void everyAlbumReachesItsPicture_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("picture");  // the file of the album A's name
        QTest::addColumn<bool>("shown");       // as A's picture, else the default picture
        QTest::newRow("no ext") << albumsWith({"A"}) << "A.png" << false;
        QTest::newRow("an ext of another kind") << albumsWith({"A"}, "gif") << "A.gif" << true;
        QTest::newRow("the file of its ext gone") << albumsWith({"A"}, "jpg") << "A.JPEG" << true;
    }
    void everyAlbumReachesItsPicture() {
        QFETCH(QByteArray, file);
        QFETCH(QString, picture);
        QFETCH(bool, shown);
        Home home(file);
        writeFile(home.picture(picture), "picture");
        for (int start = 0; start < 2; ++start) {
            Library library(home.path());
            const QString expected = shown ? QUrl::fromLocalFile(home.picture(picture)).toString()
                                           : QStringLiteral("../image/defaultAlbum.png");
            QCOMPARE(library.library.getAlbumImagePath("A"), expected);
            library.library.addAlbum("Other" + QString::number(start));
        }
        QCOMPARE(readFile(home.picture(picture)), QByteArray("picture"));
    }

    // A stop at any moment of a picture change leaves the album file naming a picture that is
    // there, the old one or the new, and the starts after show it.
    void aStopDuringAPictureChangeKeepsAPicture_data() {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("new picture half written") << "half" << QColor(Qt::red);
        QTest::newRow("new picture written") << "written" << QColor(Qt::red);
        QTest::newRow("album file written") << "named" << QColor(Qt::blue);
        QTest::newRow("old picture deleted") << "done" << QColor(Qt::blue);
    }
    void aStopDuringAPictureChangeKeepsAPicture() {
        QFETCH(QString, moment);
        QFETCH(QColor, shown);
        Home home(albumsWith({"A"}, "jpg"));
        writeFile(home.picture("A.jpg"), filled(QSize(225, 297), Qt::red, "JPG"));
        const QByteArray blue = filled(QSize(225, 297), Qt::blue, "PNG");
        AlbumModel model(home.path());
        std::unique_ptr<Stopped> stopped;
        if (moment == "half") {
            stopped = std::make_unique<Stopped>(home);
            writeFile(stopped->home.picture("A.png.Ab12Cd"), blue.left(100));
        }
        QCOMPARE(model.changePicture({model.findAlbum("A")->key()}, "png", blue).written, 1);
        if (moment == "written") stopped = std::make_unique<Stopped>(home);
        if (moment == "named") {
            stopped = std::make_unique<Stopped>(home);
            QJsonObject json;
            model.write(json);
            writeFile(stopped->home.path() + "/settings/album.json", QJsonDocument(json).toJson());
        }
        QVERIFY(model.save());
        if (moment == "done") stopped = std::make_unique<Stopped>(home);
        const Home& left = stopped->home;
        QVERIFY(QFile::exists(left.picture("A." + storedExt(left))));
        for (int start = 0; start < 2; ++start) {
            AlbumModel again(left.path());
            const QString path = again.findAlbum("A")->picturePath(again.pictureFolder());
            // JPEG keeps a colour within a step or two.
            const QColor colour = QImage(path).pixelColor(100, 100);
            QVERIFY2(qAbs(colour.red() - shown.red()) + qAbs(colour.blue() - shown.blue()) < 8,
                     qPrintable(colour.name()));
            QCOMPARE(QDir(left.picture("")).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
        }
    }

    void songsAreKeptOnceInOrder() {
        Home home(albumsWith({"A", "B"}));
        {
            AlbumModel model(home.path());
            model.addSong(0, songNo("2"));
            model.addSong(0, songNo("1"));
            model.addSong(0, songNo("2"));
            model.addSong(1, songNo("2"));
            model.addSong(2, songNo("3"));
            model.addSong(-1, songNo("3"));
            QCOMPARE(model.findAlbum("A")->songs(), QList<SongItem>({songNo("2"), songNo("1")}));
            QCOMPARE(model.findAlbum("B")->songs(), QList<SongItem>({songNo("2")}));
        }
        AlbumModel again(home.path());
        QCOMPARE(again.findAlbum("A")->songs(), QList<SongItem>({songNo("2"), songNo("1")}));
    }

    void renamingTheSelectedAlbum_data() {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("albums");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("free name moves the picture") << "C" << QStringList{"C", "B"} << QStringList{"B.jpg", "C.jpg"};
        QTest::newRow("taken name changes nothing") << "B" << QStringList{"A", "B"} << QStringList{"A.jpg", "B.jpg"};
        QTest::newRow("a name the picture cannot follow changes nothing") << "../C" << QStringList{"A", "B"}
                                                                           << QStringList{"A.jpg", "B.jpg"};
    }
    void renamingTheSelectedAlbum() {
        QFETCH(QString, newName);
        QFETCH(QStringList, albums);
        QFETCH(QStringList, pictures);
        Home home(albumsWith({"A", "B"}, "jpg"));
        writeFile(home.picture("A.jpg"), "a");
        writeFile(home.picture("B.jpg"), "b");
        AlbumModel model(home.path());
        select(model, "A");
        select(model, "B");
        model.renameSelected(newName);
        QCOMPARE(names(model), albums);
        QVERIFY(model.albums().first().isSelected());
        QVERIFY(model.save());
        QCOMPARE(QDir(home.picture("")).entryList(QDir::Files, QDir::Name), pictures);
        QCOMPARE(readFile(model.albums().first().picturePath(model.pictureFolder())), QByteArray("a"));
        QVERIFY(!QFile::exists(home.path() + "/settings/C.jpg"));
    }

    // A removed album's picture goes once the album file no longer names it: a stop before
    // leaves the album with its picture.
    void removingSelectedAlbumsDeletesTheirPictures() {
        Home home(albumsWith({"A", "B", "C"}, "jpg"));
        for (const char* picture : {"A.jpg", "B.jpg", "C.jpg"}) writeFile(home.picture(picture), picture);
        AlbumModel model(home.path());
        select(model, "A");
        select(model, "C");
        model.removeSelected();
        QCOMPARE(names(model), QStringList({"B"}));
        const Stopped stopped(home);
        QVERIFY(model.save());
        QCOMPARE(QDir(home.picture("")).entryList(QDir::Files), QStringList({"B.jpg"}));
        AlbumModel again(stopped.home.path());
        QCOMPARE(names(again), QStringList({"A", "B", "C"}));
        QCOMPARE(readFile(stopped.home.picture("A.jpg")), QByteArray("A.jpg"));
    }

    // Albums of one name in the file are told apart, each with its picture, under the ext each
    // had: removing one leaves the others theirs, also after a restart.
    void albumsOfOneNameAreToldApart() {
        Home home(QByteArray(R"x({"Album":[{"name":"Mine","ext":"png"},{"name":"Mine (2)"},)x"
                             R"x({"name":"Mine","ext":"png","Song":[{"fnum1":"7"}]},{"name":"Mine","ext":"jpg"}]})x"));
        const QByteArray png = filled(QSize(225, 297), Qt::red, "PNG");
        const QByteArray jpg = filled(QSize(225, 297), Qt::blue, "JPG");
        writeFile(home.picture("Mine.png"), png);
        writeFile(home.picture("Mine.jpg"), jpg);
        {
            Library library(home.path());
            AlbumModel& model = library.library.albumViewModel();
            QCOMPARE(names(model), QStringList({"Mine", "Mine (2)", "Mine (3)", "Mine (4)"}));
            QCOMPARE(model.findAlbum("Mine (3)")->songs(), QList<SongItem>({SongItem("7", "", "", "", "", "", "")}));
            library.library.selectAlbum("Mine", true);
            library.library.removeSelectedAlbum();
        }
        Library next(home.path());
        QCOMPARE(names(next.library.albumViewModel()), QStringList({"Mine (2)", "Mine (3)", "Mine (4)"}));
        QCOMPARE(next.library.getAlbumImagePath("Mine (2)"), QString("../image/defaultAlbum.png"));
        QCOMPARE(readFile(home.picture("Mine (3).png")), png);
        QCOMPARE(readFile(home.picture("Mine (4).jpg")), jpg);
        QCOMPARE(QDir(home.picture("")).entryList(QDir::Files), QStringList({"Mine (3).png", "Mine (4).jpg"}));
        QCOMPARE(next.notices, QStringList());
    }

    void removingAnAlbumNamedOutsideTheFolderDeletesNothingThere() {
        Home home(albumsWith({"../x", "..", "."}, "png"));
        writeFile(home.path() + "/settings/x.png", "keep");
        writeFile(home.path() + "/settings/..png", "keep");
        QDir().mkpath(home.picture(""));
        AlbumModel model(home.path());
        for (const char* name : {"../x", "..", "."}) select(model, name);
        model.removeSelected();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(QFile::exists(home.path() + "/settings/x.png"));
        QVERIFY(QFile::exists(home.path() + "/settings/..png"));
    }

    // At start every file of the picture folder named as the program names pictures that is no
    // album's picture goes: one of a removed album, one of another ext, a write cut short; other
    // files stay. While the album file is damaged nothing goes, its pictures waiting for it to be
    // mended; the backup of an earlier one beside a whole file changes nothing.
    void strayPicturesGoAtStart_data() {
        QTest::addColumn<QByteArray>("albumFile");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QStringList>("kept");
        const QStringList all{".A.png.swp", "A.jpg", "A.png", "A.png.Xq3tZk", "B.png", "Gone.PNG", "Gone.gif",
                              "Gone.png.old", "notes.txt"};
        QTest::newRow("albums") << albumsWith({"A", "B", "C"}, "png") << false
                                << QStringList({".A.png.swp", "A.png", "B.png", "Gone.gif", "Gone.png.old", "notes.txt"});
        QTest::newRow("damaged album file") << QByteArray("{\"Album\": [") << false << all;
        QTest::newRow("a backup beside it")
            << albumsWith({"A", "B", "C"}, "png") << true
            << QStringList({".A.png.swp", "A.png", "B.png", "Gone.gif", "Gone.png.old", "notes.txt"});
    }
    void strayPicturesGoAtStart() {
        QFETCH(QByteArray, albumFile);
        QFETCH(bool, backup);
        QFETCH(QStringList, kept);
        Home home(albumFile);
        if (backup) writeFile(home.path() + "/settings/album.json.bak2", "{");
        for (const char* file :
             {".A.png.swp", "A.jpg", "A.png", "A.png.Xq3tZk", "B.png", "Gone.PNG", "Gone.gif", "Gone.png.old", "notes.txt"})
            writeFile(home.picture(file), file);
        QDir().mkpath(home.picture("folder"));
        AlbumModel model(home.path());
        QDir pictures(home.picture(""));
        QCOMPARE(pictures.entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
        QVERIFY(QFileInfo(home.picture("folder")).isDir());
    }

    // A picture replaced under another ext leaves no file of the old one, a removed album none
    // of any ext, and an album renamed onto a removed album's name shows its own picture, never
    // one the other left.
    void anAlbumsPictureIsItsOwn() {
        Home home(albumsWith({"A", "B"}, "jpg"));
        const QByteArray red = filled(QSize(225, 297), Qt::red, "JPG");
        const QByteArray green = filled(QSize(225, 297), Qt::green, "JPG");
        writeFile(home.picture("A.jpg"), red);
        writeFile(home.picture("B.jpg"), green);
        AlbumModel model(home.path());
        QDir pictures(home.picture(""));
        QCOMPARE(model.changePicture({model.findAlbum("A")->key()}, "png", filled(QSize(225, 297), Qt::blue, "PNG"))
                     .written,
                 1);
        // The old one goes once the album file names the new one.
        QCOMPARE(pictures.entryList(QDir::Files, QDir::Name), QStringList({"A.jpg", "A.png", "B.jpg"}));
        QVERIFY(model.save());
        QCOMPARE(pictures.entryList(QDir::Files, QDir::Name), QStringList({"A.png", "B.jpg"}));
        // Left by a run ended at the wrong moment.
        writeFile(home.picture("A.jpeg"), red);
        select(model, "A");
        model.removeSelected();
        QVERIFY(model.save());
        QCOMPARE(pictures.entryList(QDir::Files, QDir::Name), QStringList({"B.jpg"}));
        writeFile(home.picture("A.jpg"), red);
        select(model, "B");
        model.renameSelected("A");
        QVERIFY(model.save());
        QCOMPARE(pictures.entryList(QDir::Files, QDir::Name), QStringList({"A.jpg"}));
        QCOMPARE(readFile(home.picture("A.jpg")), green);
    }

    // A new name never takes another file of its name nor leaves its own picture behind. A file
    // of the name that no album has is a stray, with or without a backup beside the album file;
    // while an album file not taken whole is loaded it may be an album's, and the language's name
    // at start is not taken, whereas a rename, which writes the albums, first moves it beside the
    // backup.
    void aNewNameNeverTakesAnotherPicture_data() {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("newName");  // empty: the language's name at start
        QTest::addColumn<QString>("beside");   // "backup": a backup beside a whole file; "damaged"
        QTest::addColumn<QString>("shown");    // the album's name after
        const QString french = QString::fromUtf8("Débutant");
        QTest::newRow("renamed onto a stray") << "A" << "C" << "" << "C";
        QTest::newRow("renamed onto a stray, a backup beside") << "A" << "C" << "backup" << "C";
        QTest::newRow("renamed onto a file a damaged album file may name") << "A" << "C" << "damaged" << "C";
        QTest::newRow("named in the language onto a stray") << "Beginner" << "" << "" << french;
        QTest::newRow("named in the language onto a stray, a backup beside") << "Beginner" << "" << "backup" << french;
        QTest::newRow("named in the language onto a file a damaged album file may name")
            << "Beginner" << "" << "damaged" << "Beginner";
    }
    void aNewNameNeverTakesAnotherPicture() {
        QFETCH(QString, album);
        QFETCH(QString, newName);
        QFETCH(QString, beside);
        QFETCH(QString, shown);
        const QString other = newName.isEmpty() ? QString::fromUtf8("Débutant") : newName;
        const QString file = QStringLiteral(R"({"Album":[{"name":"%1","ext":"png"}]%2})")
                                 .arg(album, beside == "damaged" ? QStringLiteral(R"(,"x":1)") : QString());
        Home home(file.toUtf8());
        const QString settings = home.path() + "/settings/";
        if (beside == "backup") writeFile(settings + "album.json.bak", "{");
        const QByteArray own = filled(QSize(225, 297), Qt::blue, "PNG");
        const QByteArray leftover = filled(QSize(225, 297), Qt::red, "PNG");
        writeFile(home.picture(album + ".png"), own);
        writeFile(home.picture(other + ".png"), leftover);
        AlbumModel model(home.path(), newName.isEmpty() ? QLocale::French : QLocale::English);
        if (!newName.isEmpty()) {
            select(model, album);
            model.renameSelected(newName);
        }
        QCOMPARE(names(model), QStringList{shown});
        QVERIFY(model.save());
        QCOMPARE(readFile(model.albums().first().picturePath(model.pictureFolder())), own);
        const bool keptInPlace = beside == "damaged" && shown == album;
        QCOMPARE(QDir(home.picture("")).entryList(QDir::Files, QDir::Name),
                 keptInPlace ? QStringList({album + ".png", other + ".png"}) : QStringList{shown + ".png"});
        if (beside != "damaged") return;
        QCOMPARE(readFile(keptInPlace ? home.picture(other + ".png") : settings + "album.json.bak-pictures/" + other + ".png"),
                 leftover);
    }

    // Every selected album takes the picture; one whose name names no file is told.
    void aPictureForEverySelectedAlbum() {
        Home home(albumsWith({"A", "B", "C", "../x"}));
        AlbumModel model(home.path());
        select(model, "A");
        select(model, "B");
        select(model, "../x");
        const QList<quint64> keys = model.selectedKeys();
        QCOMPARE(keys, QList<quint64>({model.findAlbum("A")->key(), model.findAlbum("B")->key(),
                                       model.findAlbum("../x")->key()}));
        const QByteArray picture = filled(QSize(225, 297), Qt::darkCyan, "PNG");
        const AlbumModel::PictureSave save = model.changePicture(keys, "PNG", picture);
        QCOMPARE(save.written, 2);
        QCOMPARE(save.failed, QString("../x"));
        QCOMPARE(save.problem, QString("the album's name cannot name a file"));
        for (const QString name : {"A", "B"}) {
            QCOMPARE(model.getAlbumExt(name), QString("PNG"));
            QCOMPARE(readFile(home.picture(name + ".PNG")), picture);
        }
        QCOMPARE(model.getAlbumExt("C"), QString());
        QCOMPARE(model.getAlbumExt("../x"), QString());
        QCOMPARE(QDir(home.picture("")).entryList(QDir::Files), QStringList({"A.PNG", "B.PNG"}));
        QVERIFY(!QFile::exists(home.path() + "/settings/x.PNG"));
    }

    // A start in another language names the built-in albums there, each picture following; a
    // stop at any moment after it (the album file still holding the names of before, or holding
    // the new ones beside the files of the old) leaves every album its own picture, at the next
    // start in that language and in English, and a save leaves one file each.
    void aStartInAnyLanguageKeepsTheBuiltInPictures_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("named");  // the stop came once the album file held the new names
        for (const auto& language : {std::make_pair(QLocale::French, "French"), std::make_pair(QLocale::Korean, "Korean"),
                                     std::make_pair(QLocale::Chinese, "Chinese")}) {
            QTest::addRow("%s, stopped after the start", language.second) << int(language.first) << false;
            QTest::addRow("%s, stopped once the names were saved", language.second) << int(language.first) << true;
        }
    }
    void aStartInAnyLanguageKeepsTheBuiltInPictures() {
        QFETCH(int, language);
        QFETCH(bool, named);
        const QStringList builtIn{"Beginner", "Easy", "Medium", "Advanced", "Expert"};
        Home home(albumsWith(builtIn, "png"));
        for (const QString& name : builtIn) writeFile(home.picture(name + ".png"), name.toUtf8());
        AlbumModel model(home.path(), language);
        QVERIFY(names(model) != builtIn);
        Stopped stopped(home);
        if (named) {
            QJsonObject json;
            model.write(json);
            writeFile(stopped.home.path() + "/settings/album.json", QJsonDocument(json).toJson());
        }
        for (const int next : {language, int(QLocale::English), language}) {
            AlbumModel again(stopped.home.path(), next);
            for (int i = 0; i < builtIn.size(); ++i) {
                const AlbumItem& album = again.albums().at(i);
                QCOMPARE(readFile(album.picturePath(again.pictureFolder())), builtIn[i].toUtf8());
            }
            QVERIFY(again.save());
            QCOMPARE(QDir(again.pictureFolder()).entryList(QDir::Files).size(), builtIn.size());
        }
    }

    // An album file that did not change is not written again, however large, whatever was
    // looked at; a start in a language that renames nothing changes nothing either.
    void anUnchangedAlbumFileIsNotWritten() {
        QJsonArray albums;
        for (int a = 0; a < 20; ++a) {
            QJsonArray songs;
            for (int n = 0; n < 500; ++n) songs.append(songNo(QString::number(a * 1000 + n)).toJson());
            albums.append(QJsonObject{{"name", "Album " + QString::number(a)}, {"ext", ""}, {"Song", songs}});
        }
        // Not as the program writes it: any write shows.
        const QByteArray file = QJsonDocument(QJsonObject{{"Album", albums}}).toJson(QJsonDocument::Compact);
        Home home(file);
        {
            Library library(home.path());
            library.library.selectAlbum("Album 3", true);
            library.library.setAlbumSongListModel("Album 3");
            library.library.selectAlbum("Album 3", false);
            QCOMPARE(library.library.closeLists(QLocale::English), QStringList());
        }
        { AlbumModel french(home.path(), QLocale::French); }
        QCOMPARE(readFile(home.path() + "/settings/album.json"), file);
        {
            AlbumModel model(home.path());
            model.addSong(3, songNo("1"));
        }
        QVERIFY(readFile(home.path() + "/settings/album.json") != file);
    }

    // A song the service listed without a number is written as it is and read back whole.
    void aSongWithoutANumberIsKept() {
        Home home(albumsWith({"A"}));
        const SongItem nameless("", "", "", "Nameless", "Someone", "Easy", "");
        {
            AlbumModel model(home.path());
            model.addSong(0, songNo("5"));
            model.addSong(0, nameless);
        }
        for (int start = 0; start < 3; ++start) {
            AlbumModel model(home.path());
            QVERIFY(!model.damaged());
            QCOMPARE(model.findAlbum("A")->songs(), QList<SongItem>({songNo("5"), nameless}));
            model.addAlbum(AlbumItem("B" + QString::number(start)));
        }
        QCOMPARE(QDir(home.path() + "/settings").entryList({"album.json.*"}), QStringList());
    }

    // A full disk: the album file cannot be written, and every picture it names stays, the old
    // one of a changed picture and that of a removed or renamed album; the next start shows it.
    void aPictureStaysWhileTheAlbumFileCannotBeWritten_data() {
        QTest::addColumn<QString>("change");
        for (const char* change : {"picture", "remove", "rename"}) QTest::newRow(change) << change;
    }
    void aPictureStaysWhileTheAlbumFileCannotBeWritten() {
        QFETCH(QString, change);
        Home home(albumsWith({"A", "B"}, "jpg"));
        const QByteArray red = filled(QSize(225, 297), Qt::red, "JPG");
        writeFile(home.picture("A.jpg"), red);
        AlbumModel model(home.path());
        select(model, "A");
        if (change == "picture")
            QCOMPARE(model.changePicture({model.findAlbum("A")->key()}, "png", filled(QSize(225, 297), Qt::blue, "PNG")).written, 1);
        if (change == "remove") model.removeSelected();
        if (change == "rename") model.renameSelected("C");
        {
            const FileSizeLimit full(16);
            QString problem;
            QVERIFY(!model.save(&problem));
            QCOMPARE(problem, QString::fromLocal8Bit(std::strerror(EFBIG)));
            // Other changes, while the disk is still full.
            model.addAlbum(AlbumItem("D"));
            QVERIFY(!model.save());
            select(model, "B");
            model.renameSelected("E");
            QVERIFY(!model.save());
        }
        const Stopped stopped(home);
        QCOMPARE(readFile(home.picture("A.jpg")), red);
        AlbumModel next(stopped.home.path());
        QCOMPARE(names(next), QStringList({"A", "B"}));
        QCOMPARE(readFile(next.findAlbum("A")->picturePath(next.pictureFolder())), red);
    }

    // An album whose new picture file cannot be written keeps the picture and the ext it had;
    // the others take theirs.
    void aPictureNotWrittenLeavesItsAlbumAsItWas() {
        Home home(albumsWith({"A", "B"}, "jpg"));
        const QByteArray earlier = filled(QSize(225, 297), Qt::red, "JPG");
        writeFile(home.picture("A.jpg"), earlier);
        QDir().mkpath(home.picture("A.png"));
        AlbumModel model(home.path());
        const AlbumModel::PictureSave save = model.changePicture(
            {model.findAlbum("A")->key(), model.findAlbum("B")->key()}, "png", filled(QSize(225, 297), Qt::blue, "PNG"));
        QCOMPARE(save.written, 1);
        QCOMPARE(save.failed, home.picture("A.png"));
        QVERIFY(!save.problem.isEmpty());
        QCOMPARE(model.getAlbumExt("A"), QString("jpg"));
        QCOMPARE(readFile(home.picture("A.jpg")), earlier);
        QCOMPARE(model.getAlbumExt("B"), QString("png"));
    }
};

// A picture file chosen for the albums, made off the window's thread.
class AlbumPictureTest : public QObject {
    Q_OBJECT

private slots:
    // Refused pictures are told with their reason, and every selected album keeps its picture
    // byte for byte.
    void aRefusedPictureLeavesTheAlbumsAsTheyWere_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("too many pixels") << greyPng(14000, 14000)
                                         << "14000 x 14000 pixels (196.0 megapixels) is more than the 50 megapixels a "
                                            "picture may have; choose a smaller picture";
        QTest::newRow("data past its size") << inflatingPng(100, 100, 8 << 20) << "it cannot be read: IDAT: Too much image data";
        QTest::newRow("a jpeg behind a hop") << hoppedJpeg(flatJpeg(16000, 16000))
                                             << "16000 x 16000 pixels (256.0 megapixels) is more than the 50 megapixels "
                                                "a picture may have; choose a smaller picture";
        QTest::newRow("a gif") << screenGif(16000, 16000) << "it is not a PNG or JPEG picture";
        QByteArray icon("\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x01\x00\x20\x00", 14);
        const QByteArray png = greyPng(16, 16);
        for (const quint32 value : {quint32(png.size()), quint32(22)})
            for (int shift = 0; shift <= 24; shift += 8) icon.append(static_cast<char>((value >> shift) & 0xff));
        QTest::newRow("an icon") << icon + png << "it is not a PNG or JPEG picture";
        QTest::newRow("no picture") << QByteArray(300, 'x') << "it is not a PNG or JPEG picture";
        QTest::newRow("a bitmap named .png") << filled(QSize(300, 400), Qt::green, "BMP")
                                             << "it is not a PNG or JPEG picture";
        QTest::newRow("a drawing named .png")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"400\">"
                          "<rect width=\"300\" height=\"400\" fill=\"green\"/></svg>")
            << "drawings (SVG) are not taken";
        // Within the size and byte limits, past the bound of a chunk beside the pixels.
        QTest::newRow("a png with a 2 MB colour profile")
            << withChunks(greyPng(300, 396), pngChunk("iCCP", QByteArray("icc\0\0", 5) + QByteArray(2 << 20, '\0')))
            << "it cannot be read: a side chunk (iCCP) is over 1 MB";
    }
    void aRefusedPictureLeavesTheAlbumsAsTheyWere() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Home home(albumsWith({"A", "B"}, "png"));
        QJsonObject albums = readJson(home.path() + "/settings/album.json");
        const QByteArray earlier = filled(QSize(225, 297), Qt::red, "PNG");
        writeFile(home.picture("A.png"), earlier);
        writeFile(home.picture("B.png"), earlier);
        const QString source = home.path() + "/Sky.png";
        writeFile(source, bytes);
        Library library(home.path());
        library.library.selectAlbum("A", true);
        library.library.selectAlbum("B", true);
        library.library.changeAlbumPicture(QUrl::fromLocalFile(source).toString());
        QTRY_COMPARE_WITH_TIMEOUT(library.notices.size(), 1, kCeilingMs);
        const QString notice = library.notices.first();
        // Only the limit that was met is named.
        QCOMPARE(notice, "The picture " + source + " was not taken for the album: " + reason + ".");
        for (const QString name : {"A", "B"}) {
            QCOMPARE(readFile(home.picture(name + ".png")), earlier);
            QCOMPARE(library.library.getAlbumImagePath(name),
                     QUrl::fromLocalFile(home.picture(name + ".png")).toString());
        }
        QCOMPARE(readJson(home.path() + "/settings/album.json"), albums);
    }

    // A PNG's compressed texts are never inflated: its picture is taken as if they were not there.
    void aPicturesCompressedTextsAreLeftUnread() {
        Home home(albumsWith({"A"}, "jpg"));
        writeFile(home.picture("A.jpg"), filled(QSize(225, 297), Qt::red, "JPG"));
        const QString source = home.path() + "/Sky.png";
        writeFile(source, textChunksPng(100, 8 << 20));
        Library library(home.path());
        library.library.selectAlbum("A", true);
        library.library.changeAlbumPicture(QUrl::fromLocalFile(source).toString());
        QTRY_COMPARE_WITH_TIMEOUT(library.library.albumViewModel().getAlbumExt("A"), QString("png"), kCeilingMs);
        QCOMPARE(QImage(home.picture("A.png")).width(), 225);
        QCOMPARE(library.notices, QStringList());
    }

    // The picture is made on the maker's thread: asking for it returns before its file is read
    // (a pipe, written only once the asking thread is free again), and it comes back through
    // the event loop of the thread that asked.
    void aPictureIsMadeOffTheWindowsThread() {
        QTemporaryDir dir;
        const QString source = dir.filePath("Sky.png");
        QCOMPARE(mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        std::atomic<bool> asked{false};
        std::atomic<bool> freeBeforeRead{false};
        // Writes the picture once the asking has returned; or, should the asking thread read the
        // pipe itself, after a while, so that it is not held for ever.
        std::thread writer([&] {
            for (int waited = 0; !asked && waited < 5000; waited += 10) QThread::msleep(10);
            freeBeforeRead = asked.load();
            QFile pipe(source);
            if (pipe.open(QIODevice::WriteOnly)) pipe.write(filled(QSize(1000, 1000), Qt::blue, "PNG"));
        });
        AlbumPictureMaker maker;
        QList<AlbumPicture> made;
        QThread* cameOn = nullptr;
        maker.make(source, 225, "png", [&made, &cameOn](const AlbumPicture& picture) {
            made << picture;
            cameOn = QThread::currentThread();
        });
        asked = true;
        QVERIFY(made.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(made.size(), 1, kCeilingMs);
        writer.join();
        QVERIFY(freeBeforeRead);
        QCOMPARE(cameOn, QThread::currentThread());
        const QImage stored = QImage::fromData(made[0].encoded, "png");
        QCOMPARE(stored.width(), 225);
        QCOMPARE(stored.pixelColor(100, 100), QColor(Qt::blue));
    }

    // The albums change only once the picture comes back through the event loop, and are then kept.
    void theAlbumsChangeOnceThePictureComesBack() {
        Home home(albumsWith({"A"}, "jpg"));
        writeFile(home.picture("A.jpg"), filled(QSize(225, 297), Qt::red, "JPG"));
        const QString source = home.path() + "/Sky.png";
        writeFile(source, filled(QSize(1000, 1000), Qt::blue, "PNG"));
        Library library(home.path());
        library.library.selectAlbum("A", true);
        library.library.changeAlbumPicture(QUrl::fromLocalFile(source).toString());
        QCOMPARE(library.library.albumViewModel().getAlbumExt("A"), QString("jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(library.library.albumViewModel().getAlbumExt("A"), QString("png"), kCeilingMs);
        const QImage stored(home.picture("A.png"));
        QCOMPARE(stored.width(), 225);
        QCOMPARE(stored.pixelColor(100, 100), QColor(Qt::blue));
        QCOMPARE(storedExt(home), QString("png"));
        QCOMPARE(library.notices, QStringList());
    }

    // A picture chosen while another is made stops that one, which is not told; the last one
    // chosen is the albums' picture.
    void theLastPictureChosenIsTaken() {
        Home home(albumsWith({"A"}));
        const QString first = home.path() + "/big.png";
        writeFile(first, greyPng(4096, 4096));
        const QString last = home.path() + "/small.jpg";
        writeFile(last, filled(QSize(300, 400), Qt::green, "JPG"));
        Library library(home.path());
        library.library.selectAlbum("A", true);
        library.library.changeAlbumPicture(first);
        library.library.changeAlbumPicture(last);
        QTRY_COMPARE_WITH_TIMEOUT(library.library.albumViewModel().getAlbumExt("A"), QString("jpg"), kCeilingMs);
        QVERIFY(!QFile::exists(home.picture("A.png")));
        QCOMPARE(library.notices, QStringList());
    }

    // A cancelled picture comes back stopped and made of nothing; the next one is made.
    void aCancelledPictureComesBackStopped() {
        QTemporaryDir dir;
        const QString big = dir.filePath("big.png");
        writeFile(big, greyPng(4096, 4096));
        AlbumPictureMaker maker;
        QList<AlbumPicture> made;
        const auto keep = [&made](const AlbumPicture& picture) { made << picture; };
        AlbumPictureMaker::cancel(maker.make(big, 225, "png", keep));
        maker.make(big, 225, "png", keep);
        // However long a busy machine takes to decode it: its time is its own processor time.
        QTRY_COMPARE_WITH_TIMEOUT(made.size(), 2, kCeilingMs);
        QVERIFY(made[0].stopped);
        QVERIFY(made[0].encoded.isEmpty());
        QVERIFY(!made[1].stopped);
        QCOMPARE(QImage::fromData(made[1].encoded, "png").width(), 225);
    }

    // A picture made but not yet handed over when the maker stops never comes back.
    void nothingComesBackAfterStop() {
        QTemporaryDir dir;
        const QString small = dir.filePath("small.jpg");
        writeFile(small, filled(QSize(300, 400), Qt::green, "JPG"));
        AlbumPictureMaker maker;
        int made = 0;
        maker.make(small, 225, "jpeg", [&made](const AlbumPicture&) { ++made; });
        // Time for the thread to hand it over, with the event loop held.
        QThread::msleep(1000);
        maker.stop();
        QTest::qWait(50);
        QCOMPARE(made, 0);
    }

    // Closed once a picture was made but before it came back (the program quits): the picture
    // is written before the albums close, and kept for the next run.
    void closingWritesThePictureMade() {
        Home home(albumsWith({"A"}, "jpg"));
        writeFile(home.picture("A.jpg"), filled(QSize(225, 297), Qt::red, "JPG"));
        const QString source = home.path() + "/small.png";
        writeFile(source, filled(QSize(300, 400), Qt::blue, "PNG"));
        {
            Library library(home.path());
            library.library.selectAlbum("A", true);
            library.library.changeAlbumPicture(source);
            // Time for the maker, with the event loop held.
            QThread::msleep(1000);
            QCOMPARE(library.library.closeLists(QLocale::English), QStringList());
            QCOMPARE(library.notices, QStringList());
        }
        QCOMPARE(QImage(home.picture("A.png")).pixelColor(100, 100), QColor(Qt::blue));
        QCOMPARE(storedExt(home), QString("png"));
        QVERIFY(!QFile::exists(home.picture("A.jpg")));
    }

    // A quit never waits on a picture: the one being made (a large picture whose data inflates
    // to gigabytes takes seconds, within the processor time its size is given) is stopped and
    // dropped at once, untold, and the album keeps the picture it had.
    void closingStopsThePictureBeingMade() {
        Home home(albumsWith({"A"}, "jpg"));
        const QByteArray earlier = filled(QSize(225, 297), Qt::red, "JPG");
        writeFile(home.picture("A.jpg"), earlier);
        const QString source = home.path() + "/slow.png";
        writeFile(source, inflatingPng(4096, 4096, qint64(7800) << 20));
        {
            Library library(home.path());
            library.library.selectAlbum("A", true);
            library.library.changeAlbumPicture(source);
            QThread::msleep(300);
            // A close that waited for the picture would spend the seconds of work it has left.
            const qint64 before = processCpuMs();
            const QStringList problems = library.library.closeLists(QLocale::English);
            const qint64 spent = processCpuMs() - before;
            QVERIFY2(spent < 1000, qPrintable(QString::number(spent)));
            QCOMPARE(problems, QStringList());
            QCOMPARE(library.notices, QStringList());
        }
        QCOMPARE(readFile(home.picture("A.jpg")), earlier);
        QCOMPARE(storedExt(home), QString("jpg"));
        QCOMPARE(QDir(home.picture("")).entryList(QDir::Files), QStringList({"A.jpg"}));
    }

    // A picture refused before the quit is told among the closing problems, with its reason.
    void aPictureRefusedAtQuitIsTold() {
        Home home(albumsWith({"A"}, "png"));
        const QByteArray earlier = filled(QSize(225, 297), Qt::red, "PNG");
        writeFile(home.picture("A.png"), earlier);
        const QString source = home.path() + "/Sky.png";
        writeFile(source, QByteArray(300, 'x'));
        Library library(home.path());
        library.library.selectAlbum("A", true);
        library.library.changeAlbumPicture(source);
        QThread::msleep(500);
        QCOMPARE(library.library.closeLists(QLocale::English),
                 QStringList({SongLibrary::albumPictureRefusedText(source, "it is not a PNG or JPEG picture",
                                                                   QLocale::English)}));
        QCOMPARE(library.notices, QStringList());
        QCOMPARE(readFile(home.picture("A.png")), earlier);
    }

    // The albums change while the picture is made: it stays with the album it was chosen for,
    // under that album's name of the moment, and after a restart; an album that is gone is told.
    void aPictureFollowsItsAlbum_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("holder");  // the album that shows the picture, if any
        QTest::addColumn<QString>("reason");  // what is told, if anything
        QTest::newRow("renamed") << "rename" << "B" << "";
        QTest::newRow("an album before it removed") << "remove first" << "A" << "";
        QTest::newRow("an album added") << "add" << "A" << "";
        QTest::newRow("removed, another of its name made")
            << "remove and make again" << "" << "its albums were removed before it was made";
    }
    void aPictureFollowsItsAlbum() {
        QFETCH(QString, change);
        QFETCH(QString, holder);
        QFETCH(QString, reason);
        Home home(albumsWith({"First", "A"}));
        const QString source = home.path() + "/Sky.png";
        writeFile(source, filled(QSize(1000, 1000), Qt::blue, "PNG"));
        {
            Library library(home.path());
            SongLibrary& albums = library.library;
            albums.selectAlbum("A", true);
            albums.changeAlbumPicture(source);
            // The picture comes back through the event loop: every change here is made before it.
            if (change == "rename") {
                albums.changeAlbumName("B");
            } else if (change == "remove first") {
                albums.selectAlbum("A", false);
                albums.selectAlbum("First", true);
                albums.removeSelectedAlbum();
            } else if (change == "add") {
                albums.addAlbum("C");
            } else {
                albums.removeSelectedAlbum();
                albums.addAlbum("A");
            }
            if (reason.isEmpty()) {
                QTRY_COMPARE_WITH_TIMEOUT(albums.albumViewModel().getAlbumExt(holder), QString("png"), kCeilingMs);
                QCOMPARE(library.notices, QStringList());
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(library.notices.size(), 1, kCeilingMs);
                QCOMPARE(library.notices.first(), SongLibrary::albumPictureRefusedText(source, reason, QLocale::English));
                QCOMPARE(albums.albumViewModel().getAlbumExt("A"), QString());
            }
            QCOMPARE(albums.closeLists(QLocale::English), QStringList());
        }
        // As the next run finds them.
        Library next(home.path());
        const QStringList files = QDir(home.picture("")).entryList(QDir::Files);
        if (holder.isEmpty()) {
            QCOMPARE(files, QStringList());
            return;
        }
        QCOMPARE(files, QStringList({holder + ".png"}));
        QCOMPARE(next.library.getAlbumImagePath(holder), QUrl::fromLocalFile(home.picture(holder + ".png")).toString());
        QCOMPARE(QImage(home.picture(holder + ".png")).pixelColor(100, 100), QColor(Qt::blue));
    }

    // A picture chosen for other albums while one is made does not stop it: both are written.
    void picturesForOtherAlbumsAreAllWritten() {
        Home home(albumsWith({"A", "B"}));
        const QString blue = home.path() + "/blue.png";
        writeFile(blue, filled(QSize(1000, 1000), Qt::blue, "PNG"));
        const QString green = home.path() + "/green.jpg";
        writeFile(green, filled(QSize(300, 400), Qt::green, "JPG"));
        Library library(home.path());
        library.library.selectAlbum("A", true);
        library.library.changeAlbumPicture(blue);
        library.library.selectAlbum("A", false);
        library.library.selectAlbum("B", true);
        library.library.changeAlbumPicture(green);
        QTRY_COMPARE_WITH_TIMEOUT(library.library.albumViewModel().getAlbumExt("B"), QString("jpg"), kCeilingMs);
        QTRY_COMPARE_WITH_TIMEOUT(library.library.albumViewModel().getAlbumExt("A"), QString("png"), kCeilingMs);
        QCOMPARE(QImage(home.picture("A.png")).pixelColor(100, 100), QColor(Qt::blue));
        QCOMPARE(library.notices, QStringList());
    }

    // Each album picture saved leaves its trace line in the debug sink, "true" or "false".
    void aSavedPictureLeavesItsTraceLine() {
        Home home(albumsWith({"A", "B"}));
        QDir().mkpath(home.picture("B.png"));
        const QString sink = home.path() + "/debug.txt";
        qputenv("NOTARIX_DEBUG", sink.toUtf8());
        AlbumModel model(home.path());
        model.changePicture({model.findAlbum("A")->key(), model.findAlbum("B")->key()}, "png",
                            filled(QSize(225, 297), Qt::blue, "PNG"));
        qunsetenv("NOTARIX_DEBUG");
        QCOMPARE(readFile(sink), QByteArray("AlbumImageSave true\nAlbumImageSave false\n"));
    }
};

// The manager's album and category operations.
class AlbumManagerTest : public QObject {
    Q_OBJECT
private:
    TestHome* home_ = nullptr;

    QString picture(const QString& file) const { return home_->path() + "/settings/AlbumImage/" + file; }

private slots:
    void initTestCase() {
        startSoundTest();
        home_ = new TestHome;
    }
    void cleanupTestCase() { delete home_; }
    void init() {
        const QDir settings(home_->path() + "/settings");
        for (const QString& file : settings.entryList({"album.json*"}, QDir::Files)) QFile::remove(settings.filePath(file));
        QDir(home_->path() + "/settings/AlbumImage").removeRecursively();
    }

    void categoriesAtStartSetTheConnection_data() {
        QTest::addColumn<bool>("up");
        QTest::newRow("service up") << true;
        QTest::newRow("service down") << false;
    }
    void categoriesAtStartSetTheConnection() {
        QFETCH(bool, up);
        WebTestService web(QJsonObject{{"categories", QJsonArray{QJsonObject{{"f_gid", "1"}, {"f_the", "00001"}, {"f_tit1", "A"}, {"f_num1", "1"}},
                                                                 QJsonObject{{"f_gid", "2"}, {"f_the", "00001"}, {"f_tit1", "B"}, {"f_num1", "2"}},
                                                                 QJsonObject{{"f_gid", "3"}, {"f_the", "00001"}, {"f_tit1", "C"}, {"f_num1", "3"}}}}});
        QVERIFY(web.start());
        qputenv("LUMETTO_SERVICE_ROOT", (up ? web.root() : WebTestService::closedRoot()).toUtf8());
        PstMgr mgr;
        qunsetenv("LUMETTO_SERVICE_ROOT");
        QCOMPARE(mgr.netConnectionState(), up);
        QCOMPARE(mgr.categoryListModel().rowCount(), up ? 3 : 0);
    }

    void albumOperationsThroughTheManager() {
        qputenv("LUMETTO_SERVICE_ROOT", WebTestService::closedRoot().toUtf8());
        {
            PstMgr mgr;
            QCOMPARE(mgr.albumViewModel().rowCount(), 5);
            mgr.addAlbum("Jazz");
            mgr.addAlbum("Jazz");
            mgr.addAlbum("jazz");
            mgr.addAlbum("");
            QCOMPARE(mgr.albumViewModel().rowCount(), 7);
            QCOMPARE(mgr.getAlbumImagePath("Jazz"), QString("../image/defaultAlbum.png"));
            QCOMPARE(mgr.getAlbumImagePath("nobody"), QString("../image/defaultAlbum.png"));

            // The songs of a book, then of the search, go to the album.
            mgr.smallSonglistModel().setSongs({songNo("1"), songNo("2")});
            mgr.searchSonglistModel().setSongs({songNo("9")});
            mgr.addSongToAlbum(1, 5, false);
            mgr.addSongToAlbum(0, 5, true);
            mgr.addSongToAlbum(1, 5, false);
            mgr.addSongToAlbum(7, 5, false);
            mgr.setAlbumSongListModel("Jazz");
            QCOMPARE(mgr.getCurAlbumName(), QString("Jazz"));
            QCOMPARE(*mgr.listSongAt(0, 0), songNo("2"));
            QCOMPARE(*mgr.listSongAt(0, 1), songNo("9"));
            QCOMPARE(mgr.smallSonglistModel().rowCount(), 2);

            // Removing a song shows what is left.
            mgr.removeSongFromAlbum(0, "Jazz");
            QCOMPARE(mgr.smallSonglistModel().rowCount(), 1);
            QCOMPARE(*mgr.listSongAt(0, 0), songNo("9"));

            // A picture through a file URL; a picture of another kind is refused.
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::red);
            const QString source = home_->path() + "/my pictures/pic.jpg";
            QDir().mkpath(home_->path() + "/my pictures");
            QVERIFY(image.save(source, "JPG"));
            QVERIFY(QFile::copy(source, home_->path() + "/my pictures/pic.gif"));
            QVERIFY(QFile::copy(source, home_->path() + "/my pictures/pic.ico"));
            mgr.selectAlbum("Jazz", true);
            QCOMPARE(mgr.getSelectedAlbumCount(), 1);
            for (const char* other : {"pic.gif", "pic.ico"}) {
                mgr.changeAlbumPicture(QUrl::fromLocalFile(home_->path() + "/my pictures/" + other).toString());
                QCOMPARE(mgr.getAlbumImagePath("Jazz"), QString("../image/defaultAlbum.png"));
            }
            mgr.changeAlbumPicture(QUrl::fromLocalFile(source).toString());
            QTRY_COMPARE_WITH_TIMEOUT(mgr.getAlbumImagePath("Jazz"), QUrl::fromLocalFile(picture("Jazz.jpg")).toString(), kCeilingMs);
            mgr.changeAlbumName("Blues");
            QCOMPARE(mgr.getAlbumImagePath("Blues"), QUrl::fromLocalFile(picture("Blues.jpg")).toString());
            QCOMPARE(mgr.getCurAlbumName(), QString("Jazz"));
        }
        {
            PstMgr mgr;
            QCOMPARE(names(mgr.albumViewModel()),
                     QStringList({"Beginner", "Easy", "Medium", "Advanced", "Expert", "Blues", "jazz"}));
            mgr.setAlbumSongListModel("Blues");
            QCOMPARE(mgr.smallSonglistModel().rowCount(), 1);
            QCOMPARE(*mgr.listSongAt(0, 0), songNo("9"));
            mgr.selectAlbum("Blues", true);
            mgr.removeSelectedAlbum();
            QVERIFY(!QFile::exists(picture("Blues.jpg")));
            QCOMPARE(mgr.albumViewModel().rowCount(), 6);
        }
        qunsetenv("LUMETTO_SERVICE_ROOT");
    }

    // A book row of the service without a number, added to an album: every start after reads
    // the album file whole, the song in it, and keeps no backup.
    void aServiceRowWithoutANumberAddedToAnAlbum() {
        const auto row = [](const QString& number, const QString& title) {
            return QJsonObject{{"f_num1", number}, {"f_tit1", title}, {"f_tit2", "Someone"}, {"f_sbj1", "Easy"},
                               {"f_ref1", "30"},   {"f_ed", "0"},      {"f_file1", number + ".mid"}};
        };
        WebTestService web(QJsonObject{{"songs", QJsonArray{row("5", "Five"), row("", "Nameless")}}});
        QVERIFY(web.start());
        qputenv("LUMETTO_SERVICE_ROOT", web.root().toUtf8());
        SongItem nameless;
        {
            PstMgr mgr;
            mgr.setSmallSongListModel("30");
            QCOMPARE(mgr.smallSonglistModel().rowCount(), 2);
            QCOMPARE(mgr.listSongAt(0, 1)->getFnum1(), QString());
            nameless = *mgr.listSongAt(0, 1);
            mgr.addSongToAlbum(1, 0, false);
        }
        for (int start = 0; start < 3; ++start) {
            PstMgr mgr;
            QVERIFY(!mgr.albumViewModel().damaged());
            mgr.setAlbumSongListModel("Beginner");
            QCOMPARE(*mgr.listSongAt(0, mgr.smallSonglistModel().rowCount() - 1), nameless);
            QCOMPARE(QDir(home_->path() + "/settings").entryList({"album.json.*"}), QStringList());
            mgr.addAlbum("Start " + QString::number(start));
        }
        qunsetenv("LUMETTO_SERVICE_ROOT");
    }

    // Every song that the preset albums name opens from the demo catalogue of the local service.
    void presetAlbumSongsAreOnTheDemoService() {
        QFile presets(":/svresources/setting/defaultAlbum.json");
        QVERIFY(presets.open(QIODevice::ReadOnly));
        FakeWebService web(DEMO_CATALOG);
        QVERIFY(web.start());
        DownloadFile client;
        int songs = 0;
        for (const QJsonValue& album : QJsonDocument::fromJson(presets.readAll()).object().value("Album").toArray()) {
            for (const QJsonValue& song : album.toObject().value("Song").toArray()) {
                const QString number = song.toObject().value("fnum1").toString();
                QByteArray body;
                const int rc = client.getSync(web.root() + "user/piano/_xml/midi_file.jsp?f_num1=" + number, body, 5000);
                QVERIFY2(rc == 0 && body.startsWith("MThd"), qPrintable(number));
                ++songs;
            }
        }
        QCOMPARE(songs, 30);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // the picture dialog is a widget
    AlbumTest albums;
    AlbumPictureTest pictures;
    AlbumManagerTest manager;
    return QTest::qExec(&albums, argc, argv) | QTest::qExec(&pictures, argc, argv) |
           QTest::qExec(&manager, argc, argv);
}

#include "album_test.moc"
