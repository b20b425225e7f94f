// The catalogue against the local web service: categories, the books of a category, the songs
// of a book, the paged and cancellable search, the search by one field, what either search
// tells when it fails, the local book pictures and the search highlight.
#include <QJsonArray>
#include <QTimer>
#include <QLocale>
#include <QtTest>

#include <tuple>

#include "library/catalogue_requests.h"
#include "library/category_model.h"
#include "library/category_view_model.h"
#include "library/download_file.h"
#include "library/song_list_model.h"
#include "library/web_requests.h"
#include "library/service_problems.h"
#include "library/service_root.h"
#include "web_test_service.h"

namespace {

// Runs the catalogue client against a local web service that a test fills with JSON rows and,
// where needed, a fault. A Rig joins the download client, the web requests and the catalogue, and
// records the calls meant for the main page. Tests let the catalogue fill a model, then compare
// the model's columns, the recorded calls and the requests the service logged. A request blocks
// its caller but still handles events while it waits, so a timer set before the call can look, ask
// again or cancel from inside that wait.
QJsonObject category(const QString& gid, const QString& number, const QString& title) {
    return QJsonObject{{"f_gid", gid}, {"f_the", "00001"}, {"f_num1", number}, {"f_tit1", title}};
}

// The book goes into f_ref1, by which the songs of a book are picked, and f_ed is sent as text
// like the other fields. The defaults let a test spell out only the fields it is about.
QJsonObject song(const QString& number, const QString& title, const QString& book, const QString& level = "Easy",
                 int ed = 0, const QString& composer = "Someone") {
    return QJsonObject{{"f_num1", number}, {"f_tit1", title}, {"f_tit2", composer}, {"f_sbj1", level},
                       {"f_ref1", book},   {"f_ed", QString::number(ed)}, {"f_file1", number + ".mid"}};
}

// Gives the logged requests for one page in the order the service logged them, so the first entry
// is the first one asked. The added slash keeps a page whose name merely ends in the same letters
// from matching.
QList<QJsonObject> requestsTo(WebTestService& web, const QString& page) {
    QList<QJsonObject> found;
    for (const QJsonObject& entry : web.service().requests())
        if (entry.value("path").toString().endsWith("/" + page)) found << entry;
    return found;
}

QStringList column(const QAbstractItemModel& model, const QByteArray& role) {
    // Finds the role number by its name. A name the model does not know gives 0, which is
    // Qt::DisplayRole, and not an error, so a misspelt role shows up as wrong values.
    const int id = model.roleNames().key(role);
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row) values << model.data(model.index(row, 0), id).toString();
    return values;
}

// A catalogue client with the calls of the main page recorded as "name" or "name reason".
struct Rig {
    explicit Rig(const QString& root)
        : web(&client, serviceRootsFor(root), record()), catalogue(&client, &web, record()) {}
    // Called twice while the Rig is built, once for each request object; both invokers write to
    // the same list, so the calls of the two stay in their common order. They keep the Rig's
    // address, so a Rig must stay where it was built.
    WebRequests::MainInvoker record() {
        return [this](const char* function, QGenericArgument argument) {
            QString call = QString::fromLatin1(function);
            // A call without an argument has null data and is recorded by its name alone.
            // Otherwise the data is read as a QVariant without a check, so the caller must pass
            // one; a 0 gives "hideLoadingPopup 0".
            if (argument.data() != nullptr) call += " " + static_cast<const QVariant*>(argument.data())->toString();
            calls << call;
        };
    }
    // The order of these members matters: the web requests take the client's address and the
    // catalogue takes both, so each is built after what it uses and destroyed before it.
    DownloadFile client;
    QStringList calls;
    WebRequests web;
    CatalogueRequests catalogue;
};

}  // namespace

class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void categoryListIsAskedOnceAndAppended() {
        WebTestService web(QJsonObject{{"categories", QJsonArray{category("7", "1", "Exercises"),
                                                                 category("8", "3", "Classics"),
                                                                 category("9", "2", "Children's Songs")}}});
        QVERIFY(web.start());
        Rig rig(web.root());
        CategoryModel model;
        QVERIFY(rig.catalogue.loadCategoryList(model));
        const QList<QJsonObject> asked = requestsTo(web, "category.jsp");
        // Counted before the second load further down, which sends a request of its own.
        QCOMPARE(asked.size(), 1);
        // Compares the raw text and not the parsed parameters, so the order of the parameters is
        // fixed here as well.
        QCOMPARE(asked.first().value("raw").toString(),
                 QString("/user/piano/_xml/category.jsp?pt=11113&page=1&pageSize=9999&kfield1=a1.f_the&kkey1=00001"
                         "&kfield3=a1.f_del&kkey3=1&korder=a1.f_num1&kdesc=desc"));
        // In the reply's order, which the service sorts by number, descending.
        QCOMPARE(column(model, "ftit1"), QStringList({"Classics", "Children's Songs", "Exercises"}));
        // The numbers 3, 2 and 1 belong to the groups 8, 9 and 7, which shows that each row keeps
        // its own fields together.
        QCOMPARE(column(model, "fgid"), QStringList({"8", "9", "7"}));
        QCOMPARE(column(model, "fthe"), QStringList({"00001", "00001", "00001"}));
        // Row 3 is one past the last of the three rows; it has to give an invalid value.
        QVERIFY(!model.data(model.index(3, 0), CategoryModel::Ftit1).isValid());
        // Data is offered under the model's own roles only, not under the display role.
        QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
        // A second answer is added behind the first.
        QVERIFY(rig.catalogue.loadCategoryList(model));
        QCOMPARE(model.rowCount(), 6);
    }

    void categoryListWithoutAnAnswer_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("service down") << "down";
        QTest::newRow("server error") << "status:500";
        // An answer that arrives but holds no rows counts as a failure too, just like an error
        // status.
        QTest::newRow("no rows") << "empty";
        QTest::newRow("no XML") << "garbage";
    }
    void categoryListWithoutAnAnswer() {
        QFETCH(QString, fault);
        WebTestService web(QJsonObject{{"categories", QJsonArray{category("1", "1", "A")}}});
        QVERIFY(web.start());
        if (fault != "down") web.service().setFault("category.jsp", fault);
        // A service that is down cannot be played by a fault, so the client is pointed at a root
        // where nothing answers, while the started service stays unused.
        Rig rig(fault == "down" ? WebTestService::closedRoot() : web.root());
        CategoryModel model;
        QVERIFY(!rig.catalogue.loadCategoryList(model));
        QCOMPARE(model.rowCount(), 0);
    }

    void booksOfACategory() {
        // The group "g&1" holds an ampersand, which would cut the query value short if it were
        // sent unescaped. The third book belongs to another group and must not be listed.
        WebTestService web(QJsonObject{
            {"books", QJsonArray{QJsonObject{{"f_num1", "31"}, {"f_gid", "g&1"}, {"f_the", "00001"}, {"f_tit1", "Czerny"}},
                                 QJsonObject{{"f_num1", "7"}, {"f_gid", "g&1"}, {"f_the", "00001"}, {"f_tit1", "Beyer"}},
                                 QJsonObject{{"f_num1", "8"}, {"f_gid", "other"}, {"f_the", "00001"}, {"f_tit1", "X"}}}}});
        QVERIFY(web.start());
        Rig rig(web.root());
        CategoryViewModel books;
        // A row from an earlier category, which must be gone once the new books are in.
        books.addItem(CategoryViewItem("1", "left over", "p"));
        rig.catalogue.setCategoryViewModel(books, "g&1", "00001");
        QCOMPARE(column(books, "ftit1"), QStringList({"Czerny", "Beyer"}));
        // Number 31 stands before 7, whereas a descending order by text would put 7 first.
        QCOMPARE(column(books, "fnum1"), QStringList({"31", "7"}));
        QCOMPARE(column(books, "picture"), QStringList({"", ""}));
        const QJsonObject params = requestsTo(web, "category.jsp").first().value("params").toObject();
        // The service hands back the decoded value, so the ampersand survived the trip whole.
        QCOMPARE(params.value("kkey1").toString(), QString("g&1"));
        QCOMPARE(params.value("kfield2").toString(), QString("a1.f_the"));
        QCOMPARE(params.value("pageSize").toString(), QString("1000"));
        // One popup is shown and hidden with reason 0, and no failure toast follows.
        QCOMPARE(rig.calls, QStringList({"showLoadingPopup", "hideLoadingPopup 0"}));
    }

    void booksWhenTheServiceFails() {
        Rig rig(WebTestService::closedRoot());
        CategoryViewModel books;
        books.addItem(CategoryViewItem("1", "left over", ""));
        // Set up after the old row was added, so only the resets made by the request are counted.
        QSignalSpy resets(&books, &QAbstractItemModel::modelReset);
        rig.catalogue.setCategoryViewModel(books, "1", "00001");
        QCOMPARE(books.rowCount(), 0);
        // At least one reset must tell the views that the old row is gone; how many more there are
        // is left open.
        QVERIFY(resets.count() >= 1);
        // The toast names the books, not the songs.
        QCOMPARE(rig.calls, QStringList({"showLoadingPopup", "hideLoadingPopup 0", "showFailGetBookList"}));
        QVERIFY(rig.catalogue.bookListMissing());
    }

    // The rows shown stay while a new list is asked; a list that does not come empties the page
    // and says so, and asked again it comes. Books and the songs of a book alike.
    void aListShowsItsOldRowsUntilTheNewOnesCome_data() {
        QTest::addColumn<bool>("songs");
        QTest::newRow("books of a category") << false;
        QTest::newRow("songs of a book") << true;
    }
    void aListShowsItsOldRowsUntilTheNewOnesCome() {
        QFETCH(bool, songs);
        WebTestService web(QJsonObject{
            {"books", QJsonArray{QJsonObject{{"f_num1", "31"}, {"f_gid", "2"}, {"f_the", "00001"}, {"f_tit1", "Czerny"}}}},
            {"songs", QJsonArray{song("1", "Waltz", "31")}}});
        QVERIFY(web.start());
        const QString page = songs ? "midi.jsp" : "category.jsp";
        Rig rig(web.root());
        CategoryViewModel books;
        SongListModel list;
        books.addItem(CategoryViewItem("1", "Beyer", ""));
        list.addItem(SongItem("99", "", "", "Polka", "", "", ""));
        // The cast gives both branches one common type; without it the two unrelated models could
        // not meet in a conditional expression.
        QAbstractItemModel& shown = songs ? static_cast<QAbstractItemModel&>(list) : books;
        // Both kinds are asked through this call, so the steps below are the same for books and
        // songs.
        const auto ask = [&] {
            if (songs) rig.catalogue.setSmallSongListModel(list, "31", -1);
            else rig.catalogue.setCategoryViewModel(books, "2", "00001");
        };
        const auto missing = [&] { return songs ? rig.catalogue.songListMissing() : rig.catalogue.bookListMissing(); };
        const QStringList old{songs ? "Polka" : "Beyer"};

        // Looked at from inside the wait for the answer.
        web.service().setFault(page, "status:500");
        QStringList whileAsked;
        // The timer can fire only once events are handled, which happens inside the request's
        // wait. If that wait were never entered, the list would stay empty and the comparison with
        // the old rows would fail.
        QTimer::singleShot(0, &rig.client, [&] {
            if (rig.client.syncWaiting()) whileAsked = column(shown, "ftit1");
        });
        ask();
        QCOMPARE(whileAsked, old);
        // Only now, with the failure known, are the old rows removed.
        QCOMPARE(shown.rowCount(), 0);
        QVERIFY(missing());

        // The same Rig asks again, so this also shows that a success takes back the missing mark
        // left by the failure.
        web.service().clearFaults();
        ask();
        QCOMPARE(column(shown, "ftit1"), QStringList{songs ? "Waltz" : "Czerny"});
        QVERIFY(!missing());
    }

    void defaultBookPicture_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("path");
        QTest::newRow("largest") << "33331" << "../../svresources_1/image/CateImage/33331.jpg";
        QTest::newRow("first") << "4" << "../../svresources_1/image/CateImage/4.jpg";
        QTest::newRow("without picture") << "7" << "../../svresources_1/image/CateImage/default.jpg";
        // The text is checked as a number, but the path is built from the text as given: "04"
        // passes as 4 and still names 04.jpg.
        QTest::newRow("leading zero keeps the text") << "04" << "../../svresources_1/image/CateImage/04.jpg";
        // Anything that is no number falls back to the default picture, like a number without one.
        QTest::newRow("not a number") << "x" << "../../svresources_1/image/CateImage/default.jpg";
    }
    void defaultBookPicture() {
        QFETCH(QString, number);
        QFETCH(QString, path);
        QCOMPARE(CatalogueRequests::getDefaultCateImagePath(number), path);
    }

    void songsOfABook_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QJsonArray>("songs");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("listed");  // f_num1 in list order
        QTest::addColumn<QStringList>("calls");
        // A list that came hides the popup with 0; one that did not come hides it with 2 and adds
        // a toast.
        const QStringList ok{"showLoadingPopup", "hideLoadingPopup 0"};
        const QStringList failed{"showLoadingPopup", "hideLoadingPopup 2", "showFailGetSongList"};
        // Book 31 is ordered by number: 3, 7, 12. An order by text would start with 12.
        QTest::newRow("by number") << "31"
                                   << QJsonArray{song("12", "c", "31"), song("3", "a", "31"), song("7", "b", "31")}
                                   << -1 << QStringList{"3", "7", "12"} << ok;
        // Book 30 is ordered by title. "B" has a lower code than "a", so song 2 comes first; an
        // order that ignores case would turn them round.
        QTest::newRow("by title, code units") << "30" << QJsonArray{song("1", "a", "30"), song("2", "B", "30")} << -1
                                              << QStringList{"2", "1"} << ok;
        // Level 2 keeps "Medium" only as an exact text: song 3 drops out because of its trailing
        // blank. A level of -1, as in the rows above, filters nothing.
        QTest::newRow("level filter") << "30"
                                      << QJsonArray{song("1", "a", "30", "Easy"), song("2", "b", "30", "Medium"),
                                                    song("3", "c", "30", "Medium ")}
                                      << 2 << QStringList{"2"} << ok;
        // The service sends the higher f_ed first; the row that comes later stays.
        QTest::newRow("equal titles") << "30"
                                      << QJsonArray{song("1", "same", "30", "Easy", 1), song("2", "same", "30", "Easy", 2)}
                                      << -1 << QStringList{"1"} << ok;
        // "x" and "y" share one key because neither is a number. The service sends x first, as its
        // f_ed is 2 against 1, so y replaces it, and the shared key sorts before 5.
        QTest::newRow("non-numbers collapse") << "31"
                                              << QJsonArray{song("x", "a", "31", "Easy", 2), song("y", "b", "31", "Easy", 1),
                                                            song("5", "c", "31")}
                                              << -1 << QStringList{"y", "5"} << ok;
        // Rows did arrive, so an empty list after filtering is a success and shows no toast.
        QTest::newRow("all filtered out") << "30" << QJsonArray{song("1", "a", "30", "Easy")} << 3 << QStringList{}
                                          << ok;
        // The only song belongs to book 29, so the answer for book 30 has no rows, and that is
        // treated as a failure.
        QTest::newRow("no rows") << "30" << QJsonArray{song("1", "a", "29")} << -1 << QStringList{} << failed;
    }
    void songsOfABook() {
        QFETCH(QString, book);
        QFETCH(QJsonArray, songs);
        QFETCH(int, level);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, calls);
        WebTestService web(QJsonObject{{"songs", songs}});
        QVERIFY(web.start());
        Rig rig(web.root());
        SongListModel list;
        // This row must disappear in every case, including those where the new list stays empty.
        list.addItem(SongItem("99", "", "", "old", "", "", ""));
        rig.catalogue.setSmallSongListModel(list, book, level);
        QCOMPARE(column(list, "fnum1"), listed);
        QCOMPARE(rig.calls, calls);
        const QJsonObject params = requestsTo(web, "midi.jsp").first().value("params").toObject();
        QCOMPARE(params.value("kkey1").toString(), book);
        // The order asked of the service is by f_ed, not by number or title. It decides which of
        // two rows with the same key arrives last and stays; the catalogue puts the list in its
        // final order itself.
        QCOMPARE(params.value("korder").toString(), QString("a1.f_ed"));
    }

    void songsOfABookWhenTheServiceFails() {
        WebTestService web;
        QVERIFY(web.start());
        web.service().setFault("midi.jsp", "status:500");
        Rig rig(web.root());
        SongListModel list;
        rig.catalogue.setSmallSongListModel(list, "30", -1);
        QCOMPARE(list.rowCount(), 0);
        // The popup is hidden with 2 here, while a failed book list hides it with 0 before its own
        // toast.
        QCOMPARE(rig.calls, QStringList({"showLoadingPopup", "hideLoadingPopup 2", "showFailGetSongList"}));
        QVERIFY(rig.catalogue.songListMissing());
    }

    // A click on a category or a book while the service is still answering the last one: the
    // newer request supersedes the older, so the list holds the newer rows, each once, whatever
    // order the answers come in, and the loading popup ends.
    void aNewerRequestSupersedesAWaitingOne_data() {
        QTest::addColumn<bool>("songs");     // a book's songs, else a category's books
        QTest::addColumn<QString>("first");  // the category or book asked first
        QTest::addColumn<QString>("second");  // the one clicked while the first waits
        QTest::addColumn<QStringList>("listed");
        // Asking for the same category twice must not list its books twice.
        QTest::newRow("books, the same category") << false << "1" << "1" << QStringList{"Czerny", "Beyer"};
        QTest::newRow("books, another category") << false << "1" << "2" << QStringList{"Hanon"};
        QTest::newRow("songs, the same book") << true << "30" << "30" << QStringList{"a", "b"};
        QTest::newRow("songs, another book") << true << "30" << "31" << QStringList{"c"};
    }
    void aNewerRequestSupersedesAWaitingOne() {
        QFETCH(bool, songs);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, listed);
        const auto book = [](const QString& number, const QString& group, const QString& title) {
            return QJsonObject{{"f_num1", number}, {"f_gid", group}, {"f_the", "00001"}, {"f_tit1", title}};
        };
        WebTestService web(QJsonObject{
            {"books", QJsonArray{book("31", "1", "Czerny"), book("7", "1", "Beyer"), book("8", "2", "Hanon")}},
            {"songs", QJsonArray{song("1", "a", "30"), song("2", "b", "30"), song("3", "c", "31")}}});
        QVERIFY(web.start());
        // A slow service: the first answer comes late.
        web.service().setFault(songs ? "midi.jsp" : "category.jsp", "delay:300");
        Rig rig(web.root());
        CategoryViewModel books;
        SongListModel list;
        const auto ask = [&](const QString& which) {
            if (songs) rig.catalogue.setSmallSongListModel(list, which, -1);
            else rig.catalogue.setCategoryViewModel(books, which, "00001");
        };
        // The click is handled inside the first request's wait.
        bool clicked = false;
        // The second request runs to its end nested in the first, so the outer call returns only
        // after the newer rows are in and must not overwrite or repeat them.
        QTimer::singleShot(0, &rig.client, [&] {
            // Records that the first request really was waiting; otherwise the two would merely
            // run one after the other and prove nothing.
            clicked = rig.client.syncWaiting();
            ask(second);
        });
        ask(first);
        QVERIFY(clicked);
        QCOMPARE(column(songs ? static_cast<QAbstractItemModel&>(list) : books, "ftit1"), listed);
        // Only the last call is fixed, since two overlapping requests may show and hide the popup
        // several times. It has to be a hide with 0, or the page would stay covered.
        QCOMPARE(rig.calls.last(), QString("hideLoadingPopup 0"));
        QVERIFY(!rig.calls.contains("showFailGetSongList"));
    }

    void searchPages_data() {
        QTest::addColumn<int>("matches");
        QTest::addColumn<QStringList>("pagesAsked");  // by the first call and one next-page call
        QTest::addColumn<int>("listed");
        // A page holds 50 rows. With 37 the first page is not full, so the next-page call knows
        // the end is reached and asks nothing.
        QTest::newRow("short first page") << 37 << QStringList{"1"} << 37;
        // A full page cannot tell whether more follow, so page 2 is asked and brings no rows.
        QTest::newRow("one full page") << 50 << QStringList{"1", "2"} << 50;
        // Two full pages give 100 of the 120 rows; the remaining 20 are fetched at the end of the
        // test.
        QTest::newRow("more than a page") << 120 << QStringList{"1", "2"} << 100;
    }
    void searchPages() {
        QFETCH(int, matches);
        QFETCH(QStringList, pagesAsked);
        QFETCH(int, listed);
        QJsonArray songs;
        for (int i = 0; i < matches; ++i) songs.append(song(QString::number(1000 + i), "Waltz " + QString::number(i), "1"));
        // A song that does not match, so the row counts also show that the search text was
        // applied.
        songs.append(song("5", "Polka", "1"));
        WebTestService web(QJsonObject{{"songs", songs}});
        QVERIFY(web.start());
        Rig rig(web.root());
        SongListModel list;
        // The last argument starts a new search at page 1; false in the next call asks for the
        // page after the last one. The lower-case text has to find "Waltz".
        rig.catalogue.searchSong(list, "waltz", true);
        rig.catalogue.searchSong(list, "waltz", false);
        QStringList pages;
        for (const QJsonObject& entry : requestsTo(web, "midi.jsp")) {
            const QJsonObject params = entry.value("params").toObject();
            pages << params.value("page").toString();
            QCOMPARE(params.value("pt").toString(), QString("11115"));
            QCOMPARE(params.value("pageSize").toString(), QString("50"));
            QCOMPARE(params.value("kkey2").toString(), QString("waltz"));
        }
        QCOMPARE(pages, pagesAsked);
        QCOMPARE(list.rowCount(), listed);
        QVERIFY(!rig.catalogue.searchBusy());
        // Holds only for the 120 matches: page 3 brings the last 20 and is added behind the 100
        // rows already listed.
        if (listed == 100) {
            rig.catalogue.searchSong(list, "waltz", false);
            QCOMPARE(requestsTo(web, "midi.jsp").last().value("params").toObject().value("page").toString(), QString("3"));
            QCOMPARE(list.rowCount(), 120);
        }
    }

    void aNewTextCancelsTheWaitingSearch() {
        QJsonArray songs{song("1", "a tune", "1"), song("2", "ab tune", "1"), song("3", "abc tune", "1")};
        WebTestService web(QJsonObject{{"songs", songs}});
        QVERIFY(web.start());
        // The first search gets no answer, so it is sure to be still waiting when the timer fires.
        web.service().setFault("midi.jsp", "hang");
        Rig rig(web.root());
        SongListModel list;
        bool typed = false;
        // Runs inside the wait of the search for "a", so the locals it uses by reference are still
        // alive.
        QTimer::singleShot(200, [&] {
            // A failed check in here leaves only the lambda, so the flag set at its end tells the
            // test whether all its steps were reached.
            QVERIFY(rig.catalogue.searchBusy());
            // Scrolling while the page is asked starts nothing.
            rig.catalogue.searchSong(list, "a", false);
            // The fault has to go before the new search starts, or that one would wait without an
            // answer too.
            web.service().clearFaults();
            rig.catalogue.searchSong(list, "ab", true);
            typed = true;
        });
        rig.catalogue.searchSong(list, "a", true);
        QVERIFY(typed);
        QVERIFY(!rig.catalogue.searchBusy());
        const QList<QJsonObject> asked = requestsTo(web, "midi.jsp");
        // One request for "a" and one for "ab"; the scrolling call in between sent none.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).value("params").toObject().value("kkey1").toString(), QString("a"));
        QCOMPARE(asked.at(1).value("params").toObject().value("kkey1").toString(), QString("ab"));
        // "ab" occurs in the titles of songs 2 and 3 only. Song 1 would be listed if rows of the
        // first search had slipped in.
        QCOMPARE(column(list, "fnum1"), QStringList({"2", "3"}));
    }

    void clearingTheTextEmptiesTheListWithoutAsking() {
        WebTestService web(QJsonObject{{"songs", QJsonArray{song("1", "a tune", "1")}}});
        QVERIFY(web.start());
        Rig rig(web.root());
        SongListModel list;
        rig.catalogue.searchSong(list, "tune", true);
        QCOMPARE(list.rowCount(), 1);
        rig.catalogue.searchSong(list, "", true);
        QCOMPARE(list.rowCount(), 0);
        // Still the one request of the first search: an empty text is handled without the service.
        QCOMPARE(requestsTo(web, "midi.jsp").size(), 1);
    }

    void searchTextIsOneQueryValue() {
        WebTestService web(QJsonObject{{"songs", QJsonArray{song("1", "R&B #1", "1")}}});
        QVERIFY(web.start());
        Rig rig(web.root());
        SongListModel list;
        // Unescaped, the ampersand would begin another parameter and the hash sign would cut off
        // the rest as a fragment.
        rig.catalogue.searchSong(list, "R&B #1", true);
        const QJsonObject params = requestsTo(web, "midi.jsp").first().value("params").toObject();
        QCOMPARE(params.value("kkey1").toString(), QString("R&B #1"));
        QCOMPARE(params.value("kdesc").toString(), QString("asc"));
        QCOMPARE(list.rowCount(), 1);
    }

    void searchByOneField_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("found");
        // The word stands in the title of song 1 and in the composer of song 2, so each type finds
        // exactly the song that the other one misses.
        QTest::newRow("composer") << 1 << "a1.f_tit2" << QStringList{"2"};
        QTest::newRow("title") << 0 << "a1.f_tit1" << QStringList{"1"};
    }
    void searchByOneField() {
        QFETCH(int, type);
        QFETCH(QString, field);
        QFETCH(QStringList, found);
        WebTestService web(QJsonObject{{"songs", QJsonArray{song("1", "Chopin etude", "1", "Easy", 0, "Czerny"),
                                                            song("2", "Waltz", "1", "Easy", 0, "F.Chopin")}}});
        QVERIFY(web.start());
        Rig rig(web.root());
        SongListModel list;
        list.addItem(SongItem("99", "", "", "old", "", "", ""));
        // Unlike the paged search, this one takes no page flag and replaces the whole list with
        // its answer.
        rig.catalogue.searchSongForOneType(list, "chopin", type);
        const QJsonObject params = requestsTo(web, "midi.jsp").first().value("params").toObject();
        QCOMPARE(params.value("kfield1").toString(), field);
        QCOMPARE(params.value("ksearch1").toString(), QString("like"));
        QCOMPARE(column(list, "fnum1"), found);
    }

    // A search that the service answers with an error, or not in time, ends with one notice
    // that names the search, in each of the four languages; the list keeps no rows.
    void failedSearchesAreTold_data() {
        QTest::addColumn<bool>("paged");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("status");
        // Kept as plain numbers, so they fit the int columns of the table and the tuples compared
        // below.
        const int error = int(DownloadFile::Problem::Error), late = int(DownloadFile::Problem::TimedOut);
        QTest::newRow("paged, 500") << true << "status:500" << error << 500;
        // A timeout is reported with status 0, as no reply code is available.
        QTest::newRow("paged, silent") << true << "hang" << late << 0;
        // Bytes keep coming here, so a limit on the silence between them would never strike. The
        // time limit has to cover the answer as a whole.
        QTest::newRow("paged, one byte at a time") << true << "drip:200" << late << 0;
        QTest::newRow("one field, 500") << false << "status:500" << error << 500;
        QTest::newRow("one field, silent") << false << "hang" << late << 0;
    }
    void failedSearchesAreTold() {
        QFETCH(bool, paged);
        QFETCH(QString, fault);
        QFETCH(int, problem);
        QFETCH(int, status);
        WebTestService web(QJsonObject{{"songs", QJsonArray{song("1", "a tune", "1")}}});
        QVERIFY(web.start());
        web.service().setFault("midi.jsp", fault);
        Rig rig(web.root());
        // Short enough to keep the silent cases quick.
        rig.catalogue.setSearchTimeLimit(1500);
        QList<std::tuple<QString, int, int>> reported;
        rig.client.setProblemReport([&reported](const QString& url, DownloadFile::Problem what, int code) {
            reported << std::make_tuple(url, int(what), code);
        });
        // Only if no time limit ends the search.
        QTimer::singleShot(8000, [&rig] { rig.catalogue.cancelSearch(); });
        SongListModel list;
        if (paged) rig.catalogue.searchSong(list, "tune", true);
        else rig.catalogue.searchSongForOneType(list, "tune", 0);
        // Exactly one report: neither a second notice for the same failure nor a silent end.
        QCOMPARE(reported.size(), 1);
        // The reported address is all that the notice text has to tell a song search from other
        // requests.
        const QString url = std::get<0>(reported.at(0));
        QCOMPARE(std::get<1>(reported.at(0)), problem);
        QCOMPARE(std::get<2>(reported.at(0)), status);
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(!rig.catalogue.searchBusy());
        const auto what = DownloadFile::Problem(problem);
        QStringList notices;
        // The order of the languages fixes the positions 0 to 3 checked below.
        for (const int language : {QLocale::English, QLocale::French, QLocale::Korean, QLocale::Chinese})
            notices << serviceProblemText(what, url, language, status);
        QVERIFY2(notices.at(0).contains("the song search"), qPrintable(notices.at(0)));
        QVERIFY2(notices.at(1).contains("la recherche de morceaux"), qPrintable(notices.at(1)));
        QVERIFY2(notices.at(2).contains(QString::fromUtf8("곡 검색")), qPrintable(notices.at(2)));
        QVERIFY2(notices.at(3).contains(QString::fromUtf8("曲目搜索")), qPrintable(notices.at(3)));
        // The call returns how many entries it removed, so 0 means that all four texts differ and
        // no language falls back to another.
        QCOMPARE(notices.removeDuplicates(), 0);
        // The status is named only when the service sent one; a timeout must not show a number it
        // never got.
        for (const QString& notice : notices) QCOMPARE(notice.contains("500"), status == 500);
    }

    // Closing the search ends a waiting search of either kind without a notice and without a
    // new request; the next search is answered.
    void aWaitingSearchIsCancelled_data() {
        QTest::addColumn<bool>("paged");
        QTest::newRow("paged") << true;
        QTest::newRow("one field") << false;
    }
    void aWaitingSearchIsCancelled() {
        QFETCH(bool, paged);
        WebTestService web(QJsonObject{{"songs", QJsonArray{song("1", "a tune", "1")}}});
        QVERIFY(web.start());
        web.service().setFault("midi.jsp", "hang");
        Rig rig(web.root());
        // Far later than the cancel: a search that the cancel misses ends with a notice.
        rig.catalogue.setSearchTimeLimit(8000);
        int reports = 0;
        // Counts reports of every kind, since a cancelled search must cause none.
        rig.client.setProblemReport([&reports](const QString&, DownloadFile::Problem, int) { ++reports; });
        SongListModel list;
        list.addItem(SongItem("99", "", "", "old", "", "", ""));
        // Fires while the search hangs, so the cancel comes from inside the search's own wait, as
        // a click on the page would.
        QTimer::singleShot(300, [&rig] { rig.catalogue.cancelSearch(); });
        if (paged) rig.catalogue.searchSong(list, "tune", true);
        else rig.catalogue.searchSongForOneType(list, "tune", 0);
        QCOMPARE(reports, 0);
        // A first page empties the list before it asks.
        QCOMPARE(column(list, "fnum1"), paged ? QStringList() : QStringList{"99"});
        QVERIFY(!rig.catalogue.searchBusy());
        // Ending the search must not make the client try the page again.
        QCOMPARE(requestsTo(web, "midi.jsp").size(), 1);

        // The same Rig goes on, which shows that a cancel ends one search and does not block those
        // that follow.
        web.service().clearFaults();
        if (paged) rig.catalogue.searchSong(list, "tune", true);
        else rig.catalogue.searchSongForOneType(list, "tune", 0);
        // In the one-field case this also shows that the old row 99 gives way once an answer
        // arrives.
        QCOMPARE(column(list, "fnum1"), QStringList{"1"});
    }

    void highlight_data() {
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("marked");
        // The match ignores case, but the marked part is taken from the whole text, so it stays
        // "Eli" and does not become "eli".
        QTest::newRow("other case") << "Fur Elise" << "eli" << "Fur <font color=\"red\">Eli</font>se";
        QTest::newRow("first only") << "abab" << "b" << "a<font color=\"red\">b</font>ab";
        QTest::newRow("no occurrence") << "Fur Elise" << "xyz" << "Fur Elise";
        // An empty search matches at the very start and leaves an empty mark there; the text
        // itself is unchanged.
        QTest::newRow("empty search") << "Swan" << "" << "<font color=\"red\"></font>Swan";
        // The text is shown as markup, so its own angle brackets are escaped, while the tags added
        // around the match are not.
        QTest::newRow("markup is text") << "a<b" << "b" << "a&lt;<font color=\"red\">b</font>";
        // Escaping does not depend on a match: a title without one must not be read as a tag
        // either.
        QTest::newRow("markup without match") << "<img src=x>" << "q" << "&lt;img src=x&gt;";
        // The ampersand is escaped, but double quotes are left as they are, so an escape function
        // that also replaces quotes would not fit here.
        QTest::newRow("quotes stay") << "\"Grande\" & co" << "co" << "\"Grande\" &amp; <font color=\"red\">co</font>";
    }
    void highlight() {
        QFETCH(QString, whole);
        QFETCH(QString, search);
        QFETCH(QString, marked);
        // The function is static and works on text alone, so this test needs neither a service nor
        // a Rig.
        QCOMPARE(CatalogueRequests::highLightSearchStr(whole, search), marked);
    }
};

// Runs without a GUI, yet still creates the application object that the timers and the waits for
// answers depend on.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "catalogue_test.moc"
