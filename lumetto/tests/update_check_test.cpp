// The update check: the version decision, the reply's first row, and the check against a
// local service with the notice answered by a recording responder.
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include <memory>

#include "base/msgbox_responder.h"
#include "base/shell_launcher.h"
#include "shell/update_check.h"
#include "version_server.h"

// The tests drive the update check with both of its outward effects replaced: message boxes are
// recorded in boxes_ and answered with answer_, and URLs are recorded in opened_ instead of being
// launched. The data-driven tests call the version comparison and the XML reader directly. The
// others serve a page from a local VersionServer, run the check or the plain HTTP fetch against
// its root, and then inspect the two recordings. A test that depends on the answer sets answer_
// before the check, because the responder reads it at the moment a box is requested.
class UpdateCheckTest : public QObject {
    Q_OBJECT

    QList<MessageBoxRequest> boxes_;
    QList<QUrl> opened_;
    // Not reset by init(), so its value carries over from one test to the next.
    BoxAnswer answer_ = BoxAnswer::Reject;

private slots:
    // Qt Test runs this before each test function and each data row, so the recordings start
    // empty.
    void init() {
        boxes_.clear();
        opened_.clear();
        setMessageBoxResponder([this](const MessageBoxRequest& request) {
            boxes_.append(request);
            return answer_;
        });
        setUrlLauncher([this](const QUrl& url) {
            opened_.append(url);
            return true;
        });
    }
    void cleanup() {
        // The installed lambdas capture this, so they are removed before the object can go away.
        setMessageBoxResponder(nullptr);
        setUrlLauncher(nullptr);
    }

    void newerVersions_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.0.4") << "1.0.4" << true;
        // Parts compare as numbers: 10 is above 3, though as text "1.0.10" would sort before
        // "1.0.3".
        QTest::newRow("1.0.10") << "1.0.10" << true;
        QTest::newRow("2.0") << "2.0" << true;
        // A letter after an equal number makes the version newer than the bare number.
        QTest::newRow("1.0.3a") << "1.0.3a" << true;
        QTest::newRow("1.0.3") << "1.0.3" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("1.0.3.0") << "1.0.3.0" << false;
        QTest::newRow("1.0") << "1.0" << false;
        // The number decides before the letter: 2 is below 3 whatever follows it.
        QTest::newRow("1.0.2z") << "1.0.2z" << false;
        QTest::newRow("letter first") << "v9.0" << false;
        // The last part is too large for a 64-bit integer and must still compare as larger, not
        // wrap or fail to 0.
        QTest::newRow("long number") << "1.0.300000000000000000000" << true;
    }
    void newerVersions() {
        QFETCH(QString, server);
        QFETCH(bool, newer);
        // The rows are judged against 1.0.3. When the program's version changes this fails first,
        // as a sign that the table needs new values.
        QCOMPARE(QString::fromLatin1(kProgramVersion), QStringLiteral("1.0.3"));
        QCOMPARE(isNewerVersion(server, kProgramVersion), newer);
    }

    void replyTakesTheFirstRow_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("content");
        QTest::newRow("one row") << VersionServer::versionPage("1.0.4", "Faster songs") << "1.0.4" << "Faster songs";
        // The first row has no content, and the text of the second row must not fill the gap.
        QTest::newRow("two rows") << QByteArray("<r><row><version>2.0</version></row><row><version>3.0</version>"
                                                "<content>x</content></row></r>")
                                  << "2.0" << "";
        QTest::newRow("nested version is no child")
            << QByteArray("<r><row><a><version>9</version></a><version>1.1</version></row></r>") << "1.1" << "";
        QTest::newRow("no row") << QByteArray("<r><version>2.0</version></r>") << "" << "";
        QTest::newRow("not xml") << QByteArray("version=2.0") << "" << "";
        // The version element is complete before the document breaks off, yet a parse error
        // discards the whole reply.
        QTest::newRow("broken xml") << QByteArray("<r><row><version>2.0</version>") << "" << "";
        QTest::newRow("empty") << QByteArray() << "" << "";
    }
    void replyTakesTheFirstRow() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, version);
        QFETCH(QString, content);
        const VersionReply reply = parseVersionReply(xml);
        QCOMPARE(reply.version, version);
        QCOMPARE(reply.content, content);
    }

    void newerServerShowsTheNotice() {
        VersionServer server(VersionServer::versionPage("1.0.10", "새 기능"));
        answer_ = BoxAnswer::Reject;
        QVERIFY(!runUpdateCheck(server.root()));
        // The space at the end of the prefix closes the request target, so no further parameter
        // can follow f_typ1.
        QVERIFY(server.request().startsWith("GET /user/piano/_xml/version.jsp?f_typ1=lumetto-windows "));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].text, QStringLiteral("업데이트 알림."));
        QCOMPARE(boxes_[0].info, QStringLiteral("새 기능"));
        QCOMPARE(boxes_[0].acceptText, QStringLiteral("업데이트"));
        QCOMPARE(boxes_[0].rejectText, QStringLiteral("취소"));
        QVERIFY(opened_.isEmpty());

        answer_ = BoxAnswer::Accept;
        QVERIFY(runUpdateCheck(server.root()));
        // The page opened is the service root without its trailing slash, which chopped(1)
        // removes.
        QCOMPARE(opened_, QList<QUrl>({QUrl(server.root().chopped(1))}));
    }

    // The service's words and the program's show as letters in the box: no heading, picture or
    // live link comes of markup in them.
    void boxesShowTheirTextsAsLetters() {
        const QString markup = "<h1 style=\"color:red\">SECURITY ALERT</h1><img src=\"file:///tmp/alert.png\">"
                               "<a href=\"http://127.0.0.1:9/\">Update now</a>";
        // CDATA carries the tags through the XML parser as characters. Without it they would be
        // child elements of the content and not part of its text.
        VersionServer server(VersionServer::versionPage("2.0", "<![CDATA[" + markup + "]]>"));
        answer_ = BoxAnswer::Reject;
        QVERIFY(!runUpdateCheck(server.root()));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].info, markup);
        // This request has no info text, so it covers a box with a single text label.
        MessageBoxRequest critical;
        critical.title = "Not saved";
        critical.text = "Couldn't save the albums to /tmp/<b>x</b>.json.";
        for (const MessageBoxRequest& request : {boxes_[0], critical}) {
            const std::unique_ptr<QMessageBox> box = makeMessageBox(request);
            QStringList shown;
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;  // the icon
                shown << label->text();
                // Qt's default, AutoText, would take these tags for rich text, so the format has
                // to be set explicitly.
                QCOMPARE(label->textFormat(), Qt::PlainText);
                QVERIFY(!label->openExternalLinks());
            }
            QStringList expected{request.text};
            if (!request.info.isEmpty()) expected << request.info;
            QCOMPARE(shown, expected);
        }
    }

    void sameVersionShowsNothing() {
        VersionServer server(VersionServer::versionPage("1.0.3", "none"));
        QVERIFY(!runUpdateCheck(server.root()));
        // Shows that the service was really asked, so the empty box list comes from the comparison
        // and not from a failed connection.
        QVERIFY(!server.request().isEmpty());
        QVERIFY(boxes_.isEmpty());
    }

    // A version page nested past the bound is no reply: read without recursion, no notice, and
    // the program goes on.
    void deeplyNestedVersionPageShowsNothing() {
        // Each level costs 7 bytes, 3 for the opening tag and 4 for the closing one, so 307200 / 7
        // gives 43885 levels in about 300 KB.
        const int levels = 300 * 1024 / 7;
        const QByteArray deep = "<result><row><version>9.0</version><content>" + QByteArray("<a>").repeated(levels) +
                                QByteArray("</a>").repeated(levels) + "</content></row></result>";
        const VersionReply parsed = parseVersionReply(deep);
        QVERIFY(parsed.version.isEmpty());
        // Shallow nesting is still read: "2." and the child's "0" join to "2.0".
        QCOMPARE(parseVersionReply("<result><row><version>2.<b>0</b></version></row></result>").version, QString("2.0"));
        VersionServer server(deep);
        answer_ = BoxAnswer::Accept;
        QVERIFY(!runUpdateCheck(server.root()));
        QVERIFY(boxes_.isEmpty());
    }

    // A reply longer than its limit is dropped as soon as its length shows.
    void oversizedVersionPageIsDropped() {
        VersionServer server(VersionServer::versionPage("2.0", QString(4096, 'x')));
        // The page holds 4096 characters of content against a limit of 1000. The same fetch
        // without that argument succeeds below, so the limit is what emptied this one.
        QVERIFY(httpGetSync(server.root(), 2000, 1000).isEmpty());
        QVERIFY(!httpGetSync(server.root(), 2000).isEmpty());
    }

    void slowOrMissingServerShowsNothing() {
        VersionServer slow(VersionServer::versionPage("2.0", "late"), 2500);
        // With Accept, a notice shown by mistake would also open a URL and turn the result true.
        answer_ = BoxAnswer::Accept;
        QVERIFY(!runUpdateCheck(slow.root()));
        VersionServer gone(VersionServer::versionPage("2.0", "gone"));
        // The address is taken while the server still listens; after close() nothing answers
        // there.
        const QString root = gone.root();
        gone.close();
        QVERIFY(!runUpdateCheck(root));
        QVERIFY(boxes_.isEmpty());
        QVERIFY(opened_.isEmpty());
    }
};

// QTEST_MAIN creates a QApplication when Qt Widgets is linked, and the QMessageBox built above
// cannot exist without one.
QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
