// The shared web-service requests against the local service: the song count and update date,
// the MIDI download, query values, reply reading, the loading popup's calls and the service
// addresses.
#include <QJsonArray>
#include <QTextCodec>
#include <QtTest>

#include "library/download_file.h"
#include "library/query_value.h"
#include "library/redirect_rule.h"
#include "library/service_problems.h"
#include "library/service_reply.h"
#include "library/web_requests.h"
#include "library/service_root.h"
#include "web_test_service.h"

namespace {

// Songs made without `written` carry an empty f_wd; the update date test is the one that fills it
// in.
QJsonObject song(const QString& number, const QString& written = QString()) {
    return QJsonObject{{"f_num1", number}, {"f_tit1", "Song " + number}, {"f_wd", written}};
}

// Counts logged requests by the end of their path, which lets a test tell a kept answer from a
// fresh request. The slash in front keeps a page whose longer name merely ends in the same letters
// from being counted.
int requestsTo(WebTestService& web, const QString& page) {
    int n = 0;
    for (const QJsonObject& entry : web.service().requests())
        if (entry.value("path").toString().endsWith("/" + page)) ++n;
    return n;
}

// The marker makes a file that cannot be opened differ from an empty one, so a failed comparison
// shows which of the two it was.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}


// About `bytes` of elements nested one in the next, inside a row's field.
QByteArray deeplyNested(const char* field, int bytes) {
    // One level costs 7 bytes, 3 for the opening tag and 4 for the closing one: 300 * 1024 bytes
    // give 307200 / 7 = 43885 levels.
    const int levels = bytes / 7;
    // Every opening tag is closed again, so the XML is well formed and depth is the one ground for
    // refusing it.
    return "<result total_record=\"1\"><row><" + QByteArray(field) + ">" + QByteArray("<a>").repeated(levels) +
           QByteArray("</a>").repeated(levels) + "</" + QByteArray(field) + "></row></result>";
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Tests that reach the service build their own service,
// client and requests, so request counts and faults start afresh for each row. The client is
// declared before the requests that point to it and so outlives them.
class WebRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void songCountIsKeptOnceKnown() {
        QJsonArray songs;
        for (int i = 0; i < 1234; ++i) songs.append(song(QString::number(i)));
        WebTestService web(QJsonObject{{"songs", songs}});
        QVERIFY(web.start());
        DownloadFile client;
        // The third argument is the function that receives the popup calls, as in
        // loadingPopupReasons; it is null where those calls are not looked at.
        WebRequests requests(&client, serviceRootsFor(web.root()), nullptr);
        QCOMPARE(requests.getTotalSongCnt(), 1234);
        QCOMPARE(requests.getTotalSongCnt(), 1234);
        // Both calls would return 1234 even if each asked the service, so the single request is
        // what shows that the count was kept.
        QCOMPARE(requestsTo(web, "midi.jsp"), 1);
    }

    void songCountWithoutAnAnswerAsksAgain_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("empty body") << "empty";
        QTest::newRow("no XML") << "garbage";
        QTest::newRow("server error") << "status:500";
    }
    void songCountWithoutAnAnswerAsksAgain() {
        QFETCH(QString, fault);
        WebTestService web(QJsonObject{{"songs", QJsonArray{song("1")}}});
        QVERIFY(web.start());
        // The fault stays set for both calls. The catalogue holds one song, so a result of 0 can
        // only stand for the missing answer.
        web.service().setFault("midi.jsp", fault);
        DownloadFile client;
        WebRequests requests(&client, serviceRootsFor(web.root()), nullptr);
        QCOMPARE(requests.getTotalSongCnt(), 0);
        QCOMPARE(requests.getTotalSongCnt(), 0);
        // Two requests show that the 0 was not kept as a count; if it were, one failed request
        // would hide the real count from later calls on the same object.
        QCOMPARE(requestsTo(web, "midi.jsp"), 2);
    }

    void lastUpdateDateIsTheDatePart_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("date");
        // The date ends at the first blank; a text without one, as in the next row, is returned
        // whole.
        QTest::newRow("date and time") << "2021-03-04 10:11:12" << "2021-03-04";
        QTest::newRow("no blank") << "20210304" << "20210304";
    }
    void lastUpdateDateIsTheDatePart() {
        QFETCH(QString, written);
        QFETCH(QString, date);
        // The songs have different dates and the older comes first, so a result taken from the
        // first song would read 2001-01-01 and fail.
        WebTestService web(QJsonObject{{"songs", QJsonArray{song("1", "2001-01-01 00:00:00"), song("2", written)}}});
        QVERIFY(web.start());
        DownloadFile client;
        WebRequests requests(&client, serviceRootsFor(web.root()), nullptr);
        QCOMPARE(requests.getLastUpdateDate(), date);
        QCOMPARE(requests.getLastUpdateDate(), date);
        QCOMPARE(requestsTo(web, "midi.jsp"), 1);
    }

    void midiDownloadKeepsTheEarlierFileOnFailure_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QByteArray>("contents");
        // An empty fault means that the service answers normally: rc is 1 and the new bytes are in
        // place. In the failing rows rc is 0 and the file still reads "earlier".
        QTest::newRow("served") << "" << 1 << QByteArray("MThd-2200");
        QTest::newRow("404") << "status:404" << 0 << QByteArray("earlier");
        QTest::newRow("empty body") << "empty" << 0 << QByteArray("earlier");
        QTest::newRow("connection closed") << "close" << 0 << QByteArray("earlier");
    }
    void midiDownloadKeepsTheEarlierFileOnFailure() {
        QFETCH(QString, fault);
        QFETCH(int, rc);
        QFETCH(QByteArray, contents);
        WebTestService web;
        web.addFile("files/midi_file/2200.mid", "MThd-2200");
        QVERIFY(web.start());
        if (!fault.isEmpty()) web.service().setFault("midi_file.jsp", fault);
        QTemporaryDir home;
        const QString target = WebRequests::tempMidiPath(home.path());
        // QFile does not create folders, so the target's folder must exist before the earlier file
        // can be written.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
        // Closing writes the buffered bytes out, so that the earlier file is complete on disk
        // before the download starts.
        earlier.close();
        DownloadFile client;
        WebRequests requests(&client, serviceRootsFor(web.root()), nullptr);
        QCOMPARE(requests.downloadSongMidi("2200", target), rc);
        QCOMPARE(readFile(target), contents);
        // The folder is listed as well, because a partial download left beside temp.mid would not
        // show in the contents of the target.
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files), QStringList{"temp.mid"});
    }

    // A song's file behind a redirect the rule allows is fetched (a 302 from one song to another
    // on the same service); one the rule refuses fails, keeps the earlier file, and is reported
    // with why, in each language.
    void aSongFileFollowsTheRedirectRule_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("refusal");  // -1: none reported
        QTest::addColumn<QString>("notice");
        QTest::newRow("to another song") << "redirect:midi_file.jsp?f_num1=2201" << 1 << QByteArray("MThd-2201") << -1
                                         << QString();
        // Each redirect leads back to the address that redirects, so the chain ends only at the
        // limit on redirects.
        QTest::newRow("to itself") << "redirect:midi_file.jsp?f_num1=2200" << 0 << QByteArray("earlier")
                                   << int(RedirectStep::Refusal::TooMany)
                                   << "The web service sent the song file through more than 20 redirects; the "
                                      "request failed.";
        QTest::newRow("off the web") << "redirect:file:///etc/hostname" << 0 << QByteArray("earlier")
                                     << int(RedirectStep::Refusal::NotWeb)
                                     << "The web service sent the song file to an address that is not on the web, "
                                        "which is not followed; the request failed.";
    }
    void aSongFileFollowsTheRedirectRule() {
        QFETCH(QString, fault);
        QFETCH(int, rc);
        QFETCH(QByteArray, contents);
        QFETCH(int, refusal);
        QFETCH(QString, notice);
        WebTestService web;
        web.addFile("files/midi_file/2200.mid", "MThd-2200");
        web.addFile("files/midi_file/2201.mid", "MThd-2201");
        QVERIFY(web.start());
        // The fault is tied to the page with its query, so song 2201 is still served. Tied to the
        // page alone, it would redirect 2201 to itself as well, and the first row could not
        // succeed.
        QVERIFY(web.service().setFault("midi_file.jsp?f_num1=2200", fault));
        QTemporaryDir home;
        const QString target = WebRequests::tempMidiPath(home.path());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
        earlier.close();
        DownloadFile client;
        QList<std::pair<QString, int>> reported;
        // For a Redirect problem the `status` argument carries the refusal, a
        // RedirectStep::Refusal as a number, which is compared below. Other problems are left out,
        // so the list's size counts refused redirects alone.
        client.setProblemReport([&reported](const QString& url, DownloadFile::Problem what, int status) {
            if (what == DownloadFile::Problem::Redirect) reported.append({url, status});
        });
        WebRequests requests(&client, serviceRootsFor(web.root()), nullptr);
        QCOMPARE(requests.downloadSongMidi("2200", target), rc);
        QCOMPARE(readFile(target), contents);
        // A refused download is reported once, however many redirects came before the refusal.
        QCOMPARE(reported.size(), refusal < 0 ? 0 : 1);
        // The row that is allowed through has no report, so reading the first entry below would go
        // past the end of the list.
        if (refusal < 0) return;
        QCOMPARE(reported.at(0).second, refusal);
        // Filled in the order of the loop: English at 0, French at 1, Korean at 2, Chinese at 3.
        // The English text is compared whole, the others by the words that name the song file.
        QStringList notices;
        for (const int language : {QLocale::English, QLocale::French, QLocale::Korean, QLocale::Chinese})
            notices << serviceProblemText(DownloadFile::Problem::Redirect, reported.at(0).first, language, refusal);
        QCOMPARE(notices.at(0), notice);
        QVERIFY2(notices.at(1).contains("le fichier du morceau"), qPrintable(notices.at(1)));
        QVERIFY2(notices.at(2).contains(QString::fromUtf8("곡 파일")), qPrintable(notices.at(2)));
        QVERIFY2(notices.at(3).contains(QString::fromUtf8("曲目文件")), qPrintable(notices.at(3)));
    }

    void songNumbersReachTheServiceWhole_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("raw");
        // Characters outside ASCII go out as the percent-escaped bytes of their UTF-8 form: this
        // one is U+AC00, which is EA B0 80.
        QTest::newRow("Korean") << "가" << "f_num1=%EA%B0%80";
        // Unescaped, this would reach the service as two parameters, f_num1=1 and pt=2.
        QTest::newRow("ampersand") << "1&pt=2" << "f_num1=1%26pt%3D2";
        // Left as they are, the plus could be read as a blank, the hash would end the query and
        // the percent sign would start an escape.
        QTest::newRow("plus, hash, percent") << "a+b#c%d" << "f_num1=a%2Bb%23c%25d";
    }
    void songNumbersReachTheServiceWhole() {
        QFETCH(QString, number);
        QFETCH(QString, raw);
        WebTestService web;
        QVERIFY(web.start());
        QTemporaryDir home;
        DownloadFile client;
        WebRequests requests(&client, serviceRootsFor(web.root()), nullptr);
        // No song file was added, so the download fails with 0; the test is about the request that
        // was logged.
        QCOMPARE(requests.downloadSongMidi(number, WebRequests::tempMidiPath(home.path())), 0);
        const QList<QJsonObject> log = web.service().requests();
        QCOMPARE(log.size(), 1);
        // The raw query shows the escaping as sent, and the decoded parameters below show that the
        // service gets back one parameter with the number unchanged.
        QVERIFY2(log[0].value("raw").toString().endsWith(raw), qPrintable(log[0].value("raw").toString()));
        const QJsonObject params = log[0].value("params").toObject();
        QCOMPARE(params.keys(), QStringList{"f_num1"});
        QCOMPARE(params.value("f_num1").toString(), number);
    }

    void queryValuesAndMaskedPasswords() {
        QCOMPARE(queryValue("aZ09-._~"), QStringLiteral("aZ09-._~"));
        // Everything outside the unreserved characters of the line above is escaped, the slash and
        // question mark included, and a blank becomes %20 rather than a plus.
        QCOMPARE(queryValue("a b&c=d/e?f"), QStringLiteral("a%20b%26c%3Dd%2Fe%3Ff"));
        // The value s%26t holds an escaped ampersand, so the mask has to run to the next literal
        // one; cut at the escape, part of the password would stay readable. The user name and pt
        // are left alone.
        QCOMPARE(maskPasswords("http://h/m.jsp?pt=21115&f_usr1=me&f_pwd1_1=s%26t&f_pwd1_2=st&f_pwd1=x"),
                 QStringLiteral("http://h/m.jsp?pt=21115&f_usr1=me&f_pwd1_1=***&f_pwd1_2=***&f_pwd1=***"));
    }

    void loadingPopupReasons_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("none") << 0 << QStringList{"hideLoadingPopup(0)"};
        QTest::newRow("MIDI download") << 1 << QStringList{"hideLoadingPopup(1)", "showFailMidiDownload"};
        QTest::newRow("song list") << 2 << QStringList{"hideLoadingPopup(2)", "showFailGetSongList"};
    }
    void loadingPopupReasons() {
        QFETCH(int, reason);
        QFETCH(QStringList, calls);
        QStringList made;
        // hideLoadingPopup is expected to work through the callback alone, so the client can be
        // null.
        WebRequests requests(nullptr, serviceRootsFor("http://127.0.0.1:1/"),
                             [&](const char* function, QGenericArgument argument) {
                                 QString call = QString::fromLatin1(function);
                                 // A call without an argument has null data and is noted by its
                                 // name alone; otherwise the data points to a QVariant. Reason 1
                                 // thus gives "hideLoadingPopup(1)" and then
                                 // "showFailMidiDownload".
                                 if (argument.data() != nullptr)
                                     call += QStringLiteral("(%1)").arg(static_cast<const QVariant*>(argument.data())->toInt());
                                 made << call;
                             });
        requests.hideLoadingPopup(reason);
        // Comparing lists checks the order too: the popup is hidden before the failure is shown.
        QCOMPARE(made, calls);
    }

    void repliesAreReadWhateverTheirEncoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("titles");
        QTextCodec* korean = QTextCodec::codecForName("EUC-KR");
        // codecForName returns null for a codec it does not have, and the rows below use the
        // pointer.
        QVERIFY(korean != nullptr);
        // The codec turns the text into real EUC-KR bytes that match the declared encoding. The
        // second row has f_tit2 but no f_tit1, so its title reads as empty.
        QTest::newRow("EUC-KR") << korean->fromUnicode(QStringLiteral(
                                       "<?xml version=\"1.0\" encoding=\"EUC-KR\"?><result total_record=\"2\">"
                                       "<row><f_tit1>아리랑</f_tit1></row><row><f_tit2>x</f_tit2></row></result>"))
                                << 2 << QStringList{"아리랑", ""};
        // A total that is not a number reads as 0. Rows are found below other elements, the first
        // of two equal fields wins, and an empty row still counts.
        QTest::newRow("nested rows, first field") << QByteArray("<a total_record=\"x\"><b><row><f_tit1>one</f_tit1>"
                                                                "<f_tit1>two</f_tit1></row></b><row/></a>")
                                                  << 0 << QStringList{"one", ""};
        // The total of 5 stands before the error, yet 0 and no rows are expected: nothing is kept
        // from a reply that breaks off.
        QTest::newRow("broken") << QByteArray("<result total_record=\"5\"><row><f_tit1>a</row>") << 0 << QStringList{};
        QTest::newRow("empty") << QByteArray() << 0 << QStringList{};
    }
    void repliesAreReadWhateverTheirEncoding() {
        QFETCH(QByteArray, body);
        QFETCH(int, total);
        QFETCH(QStringList, titles);
        const ServiceReply reply(body);
        QCOMPARE(reply.totalRecord(), total);
        QStringList got;
        for (int row = 0; row < reply.rowCount(); ++row) got << reply.field(row, "f_tit1");
        QCOMPARE(got, titles);
    }

    // Elements nested past the bound make the reply unreadable, read without recursion; a field
    // with a few child elements still reads as their text.
    void deeplyNestedRepliesAreRefused() {
        const ServiceReply deep(deeplyNested("f_tit1", 300 * 1024));
        // The reply does contain one row, so a count of 0 shows that the whole reply was dropped
        // and not just the deep field.
        QCOMPARE(deep.rowCount(), 0);
        QCOMPARE(deep.problem(), ServiceReply::Problem::TooDeep);
        const ServiceReply shallow("<result><row><f_tit1>a<b>b<i>c</i></b>d</f_tit1><n>1</n></row></result>");
        QCOMPARE(shallow.problem(), ServiceReply::Problem::None);
        // Text is joined in document order across the child elements: a, then b, then c from the
        // innermost one, then d. The field n shows that reading goes on properly after them.
        QCOMPARE(shallow.field(0, "f_tit1"), QString("abcd"));
        QCOMPARE(shallow.field(0, "n"), QString("1"));
    }

    // A catalogue reply that nests too deeply or never ends fails the request, and the problem
    // report hears what was dropped.
    void unreadableRepliesAreReported_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("problem");
        // 307200 is 300 * 1024, the size used in deeplyNestedRepliesAreRefused, here sent by the
        // service so that the refusal passes through the problem report.
        QTest::newRow("nested") << "nested:307200" << int(DownloadFile::Problem::Unreadable);
        QTest::newRow("endless") << "endless" << int(DownloadFile::Problem::TooLarge);
    }
    void unreadableRepliesAreReported() {
        QFETCH(QString, fault);
        QFETCH(int, problem);
        WebTestService web;
        QVERIFY(web.start());
        web.service().setFault("midi.jsp", fault);
        DownloadFile client;
        QList<QPair<QString, int>> reported;
        client.setProblemReport([&reported](const QString& url, DownloadFile::Problem what, int) {
            reported << qMakePair(url, int(what));
        });
        WebRequests requests(&client, ServiceRoots{web.root(), web.root(), web.root()}, nullptr);
        // The failed request yields a null date, and the single report below says why.
        QCOMPARE(requests.getLastUpdateDate(), QString());
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.at(0).second, problem);
        QVERIFY(reported.at(0).first.contains("midi.jsp"));
    }

    void serviceAddresses_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QByteArray>("file");  // "-": no file
        QTest::addColumn<QStringList>("roots");
        // Appended to the service root when the file names no introPicturePrefix of its own.
        const QString prefix = "user/piano/_xml/intro_file.jsp?f_num1=";
        const QString local = "http://127.0.0.1:8470/";
        QTest::newRow("no file") << QByteArray() << QByteArray("-") << QStringList{local, local + prefix, local};
        // The environment wins over the file, and a root without a final slash is given one.
        QTest::newRow("environment") << QByteArray("https://a.test") << QByteArray("{\"serviceRoot\":\"http://b.test/\"}")
                                     << QStringList{"https://a.test/", "https://a.test/" + prefix, "https://a.test/"};
        QTest::newRow("root only") << QByteArray() << QByteArray("{\"serviceRoot\":\"http://b.test/x/\"}")
                                   << QStringList{"http://b.test/x/", "http://b.test/x/" + prefix, "http://b.test/x/"};
        // The sound server's root gains a final slash, but the picture prefix is used exactly as
        // written, since it ends in an open query value.
        QTest::newRow("all three") << QByteArray()
                                   << QByteArray("{\"serviceRoot\":\"http://b.test/\",\"introPicturePrefix\":"
                                                 "\"http://c.test/p?n=\",\"soundServerRoot\":\"http://d.test\"}")
                                   << QStringList{"http://b.test/", "http://c.test/p?n=", "http://d.test/"};
        // Neither file: nor ftp: is accepted as a root, so both settings are passed over and the
        // default remains.
        QTest::newRow("no web address") << QByteArray("file:///etc") << QByteArray("{\"serviceRoot\":\"ftp://b.test/\"}")
                                        << QStringList{local, local + prefix, local};
    }
    void serviceAddresses() {
        QFETCH(QByteArray, environment);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, roots);
        QTemporaryDir home;
        const QString path = home.path() + "/settings/service.json";
        if (file != "-") {
            QDir().mkpath(home.path() + "/settings");
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        }
        // Set in every row, even to nothing, so that a value inherited from the shell cannot
        // decide the result.
        qputenv("LUMETTO_SERVICE_ROOT", environment);
        const ServiceRoots got = loadServiceRoots(home.path());
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the variable set for the rows that follow.
        qunsetenv("LUMETTO_SERVICE_ROOT");
        QCOMPARE((QStringList{got.serviceRoot, got.introPicturePrefix, got.soundServerRoot}), roots);
        // A missing file is written with the defaults, for the user to edit.
        QVERIFY(QFileInfo::exists(path));
    }
};

// Creates the application object before the slots run. The moc output is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(WebRequestsTest)
#include "web_requests_test.moc"
