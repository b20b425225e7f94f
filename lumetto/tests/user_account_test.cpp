// The account operations against the local web service: login and its session, the values of
// the queries, the password change after a restart, password recovery in each language and the
// retry of a failed start-up connection.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include "library/download_file.h"
#include "library/user_account.h"
#include "shell/pstmgr.h"
#include "library/user_session.h"
#include "test_home.h"
#include "web_test_service.h"

namespace {

const QJsonObject kMember{{"f_uid", "7"},           {"f_gid", "1"},          {"f_the", "00001"},
                          {"f_usr1", "u@x.com"},    {"f_pwd1", "pw"},        {"f_typ1", "piano-android"},
                          {"f_typ2", "normal"},     {"f_tit2", "Ann Lee"},   {"f_sbj1", "010-1"},
                          {"f_del", "1"},           {"f_wd", "2024-01-01"},  {"count", "3"}};

QJsonObject catalogWith(const QJsonArray& members) { return QJsonObject{{"members", members}}; }

// What the account asked of the main page and the song lists.
struct Calls {
    QStringList invoked;
    int listResets = 0;
    QStringList notices;
    // The hooks capture this, so a Calls must stay in place and outlive the UserAccount it serves.
    // The tests declare it before the account, which makes it the later of the two to be
    // destroyed.
    UserAccount::Hooks hooks() {
        UserAccount::Hooks h;
        h.invokeMain = [this](const char* function) { invoked << QString::fromLatin1(function); };
        h.resetSongLists = [this] { ++listResets; };
        h.showNotice = [this](const QString& text) { notices << text; };
        return h;
    }
};

// An entry without "params" gives an empty object, so a later lookup yields an empty string and
// the comparison fails without a crash.
QJsonObject params(const QJsonObject& entry) { return entry.value("params").toObject(); }

// Answers every request with one fixed body.
class FixedReplyServer : public QTcpServer {
public:
    explicit FixedReplyServer(QByteArray body) : body_(std::move(body)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    // Content-Length counts the bytes of the body, not its characters, so the
                    // client knows where the reply ends.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    // disconnectFromHost() lets the written data go out before the socket closes;
                    // abort() would drop it.
                    socket->disconnectFromHost();
                });
            }
        });
        // With no port given the system picks a free one, which root() reads back through
        // serverPort().
        listen(QHostAddress::LocalHost);
    }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

private:
    QByteArray body_;
};

// The main page's functions that the manager calls, in order.
class MainPage : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    // Q_INVOKABLE makes these functions callable by name through Qt's meta-object system, so their
    // names and parameters have to match what the caller uses.
    Q_INVOKABLE void showLoadingPopup() { calls << "showLoadingPopup"; }
    Q_INVOKABLE void hideLoadingPopup(QVariant) { calls << "hideLoadingPopup"; }
    Q_INVOKABLE void networkConnected() { calls << "networkConnected"; }
    Q_INVOKABLE void showFailGetSongList() { calls << "showFailGetSongList"; }
};

}  // namespace

class UserAccountTest : public QObject {
    Q_OBJECT

private slots:
    void init() { UserSession::destroyInstance(); }
    // Runs after a failed test too. Environment variables belong to the process, so one left set
    // by a test that stopped early would reach the tests after it.
    void cleanup() {
        UserSession::destroyInstance();
        qunsetenv("NOTARIX_DEBUG");
        qunsetenv("LUMETTO_SERVICE_ROOT");
    }

    void loginOutcomes_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("withoutUid");  // the service's row lacks f_uid
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("id");  // loginID afterwards
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("invoked");
        QTest::newRow("valid pair") << "u@x.com" << "pw" << false << true << "u@x.com" << 1
                                    << QStringList{"setBtnLoginCaptionIn"};
        // A refused login leaves the earlier account signed in, and no hook is called.
        QTest::newRow("wrong password keeps the session")
            << "u@x.com" << "nope" << false << false << "earlier@x.com" << 1 << QStringList();
        QTest::newRow("empty name sends nothing") << "" << "pw" << false << false << "earlier@x.com" << 0 << QStringList();
        // The login succeeds and replaces the earlier account, but a record without f_uid does not
        // count as signed in, so loginID is empty.
        QTest::newRow("row without f_uid") << "u@x.com" << "pw" << true << true << "" << 1
                                           << QStringList{"setBtnLoginCaptionIn"};
    }
    void loginOutcomes() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, withoutUid);
        QFETCH(bool, result);
        QFETCH(QString, id);
        QFETCH(int, requests);
        QFETCH(QStringList, invoked);
        QJsonObject member = kMember;
        if (withoutUid) member.remove("f_uid");
        WebTestService web(catalogWith({member}));
        QVERIFY(web.start());
        // An account that is already signed in shows whether a login replaced the session or left
        // it alone.
        UserInfo earlier;
        earlier.f_uid = "1";
        earlier.f_usr1 = "earlier@x.com";
        UserSession::instance()->setAccount(earlier);

        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        QCOMPARE(account.login(user, password), result);
        QCOMPARE(account.loginID(), id);
        QCOMPARE(account.isLogedIn(), !id.isEmpty());
        QCOMPARE(web.service().requests().size(), requests);
        QCOMPARE(calls.invoked, invoked);
        // The song lists are reset once along with the caption change, and not at all when the
        // login fails.
        QCOMPARE(calls.listResets, invoked.isEmpty() ? 0 : 1);
        if (result && !withoutUid) {
            const UserInfo& held = UserSession::instance()->account();
            // The service sends the count as the string "3"; the session holds it as a number.
            QCOMPARE(held.count, 3);
            QCOMPARE(held.f_tit2, QByteArray("Ann Lee"));
            QCOMPARE(held.f_del, QByteArray("1"));
        }
    }

    // Signs in the values cannot change the request, and reach the service whole.
    void queryValuesArriveWhole() {
        WebTestService web(catalogWith({kMember}));
        QVERIFY(web.start());
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        // Sent raw, the "&" would start a second pt parameter, the "#" would cut the query short,
        // the "+" could be read as a space and the "%" as the start of an escape. The login fails
        // because no such member exists; what matters is the request it sent.
        QVERIFY(!account.login("x&pt=31114", "a#b+c%"));
        QVERIFY(account.registerUser("new user@x.com", "p&q", "p&q", "A B", "+1 2"));
        const QList<QJsonObject> requests = web.service().requests();
        QCOMPARE(requests.size(), 2);
        const QString raw = requests.at(0).value("raw").toString();
        // The "=" inside the user name is escaped as well, so the name does not add a second
        // match.
        QCOMPARE(raw.count("pt="), 1);
        QCOMPARE(params(requests.at(0)).value("pt").toString(), QString("11115"));
        QCOMPARE(params(requests.at(0)).value("kkey1").toString(), QString("x&pt=31114"));
        QCOMPARE(params(requests.at(0)).value("f_pwd1").toString(), QString("a#b+c%"));
        // The raw text is checked because the decoded parameters could not show how the space and
        // the "@" were sent.
        QVERIFY2(requests.at(1).value("raw").toString().contains("f_usr1=new%20user%40x.com"),
                 qPrintable(requests.at(1).value("raw").toString()));
        QCOMPARE(params(requests.at(1)).value("f_sbj1").toString(), QString("+1 2"));
        // The caller passes no f_del; registerUser adds it to the request itself.
        QCOMPARE(params(requests.at(1)).value("f_del").toString(), QString("1"));
    }

    void loggedOutOperationsAskNothing() {
        WebTestService web(catalogWith({kMember}));
        QVERIFY(web.start());
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        QVERIFY(!account.logout());
        QVERIFY(!account.isCorrectPassword("pw"));
        QVERIFY(!account.changeProfile("n3w"));
        QVERIFY(calls.invoked.isEmpty());
        // Counted before the login below, so it covers just the three refused calls.
        QCOMPARE(web.service().requests().size(), 0);

        QVERIFY(account.login("u@x.com", "pw"));
        QVERIFY(account.isCorrectPassword("pw"));
        QVERIFY(!account.isCorrectPassword("pw2"));
        // logout() returns false even when it signs the user out, so its effect is read from
        // isLogedIn() and the caption hook.
        QVERIFY(!account.logout());
        QVERIFY(!account.isLogedIn());
        // The logout at the start, with nobody signed in, added no caption call.
        QCOMPARE(calls.invoked, (QStringList{"setBtnLoginCaptionIn", "setBtnLoginCaptionOut"}));
    }

    void registrationAndIdCheck() {
        WebTestService web(catalogWith({kMember}));
        QVERIFY(web.start());
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        // True means that the id is already taken, not that it is free.
        QVERIFY(account.checkUserId("u@x.com"));
        QVERIFY(!account.checkUserId("v@x.com"));
        QVERIFY(account.registerUser("v@x.com", "a#1", "a#1", "Vee", "010"));
        // Registering does not sign the new member in.
        QVERIFY(!account.isLogedIn());
        // The service keeps the new member, so the id is now taken and a second registration with
        // it is refused.
        QVERIFY(account.checkUserId("v@x.com"));
        QVERIFY(!account.registerUser("v@x.com", "a#1", "a#1", "Vee", "010"));
        QVERIFY(account.login("v@x.com", "a#1"));
    }

    // After a restart the record comes from the user file; the change sends it back whole, and
    // the password shows in no debug line.
    void passwordChangeAfterRestart() {
        TestHome home;
        WebTestService web(catalogWith({kMember}));
        QVERIFY(web.start());
        DownloadFile client;
        Calls calls;
        {
            UserAccount account(&client, web.root(), calls.hooks());
            QVERIFY(account.login("u@x.com", "pw"));
            QVERIFY(UserSession::instance()->saveToFile(home.path()));
        }
        // Dropping the singleton stands for the restart: what the new instance knows comes from
        // the saved file alone.
        UserSession::destroyInstance();
        QVERIFY(UserSession::instance()->loadFromFile(home.path()));
        // Removes the login from the record, so that requests().at(0) below is the password
        // change.
        web.service().clearRequests();
        calls.invoked.clear();
        const QString sink = home.path() + "/debug.txt";
        // The variable names the file that receives the debug lines, so it has to be set before
        // the request is made.
        qputenv("NOTARIX_DEBUG", sink.toUtf8());

        // This account object never logged in. It works from the record that loadFromFile() put
        // into the session.
        UserAccount account(&client, web.root(), calls.hooks());
        QVERIFY(account.changeProfile("n3w"));
        qunsetenv("NOTARIX_DEBUG");
        // A successful change ends the session, so the user has to log in again with the new
        // password, as the last step of this test does.
        QVERIFY(!account.isLogedIn());
        QCOMPARE(calls.invoked, QStringList{"setBtnLoginCaptionOut"});
        const QJsonObject sent = params(web.service().requests().at(0));
        QCOMPARE(sent.value("pt").toString(), QString("31114"));
        // The new password goes out twice, as the value and as its confirmation.
        QCOMPARE(sent.value("f_pwd1_1").toString(), QString("n3w"));
        QCOMPARE(sent.value("f_pwd1_2").toString(), QString("n3w"));
        // The name, the phone field and f_del come from the loaded record, so a field lost in
        // saving or loading would show here.
        QCOMPARE(sent.value("f_tit2").toString(), QString("Ann Lee"));
        QCOMPARE(sent.value("f_sbj1").toString(), QString("010-1"));
        QCOMPARE(sent.value("f_del").toString(), QString("1"));
        QFile debug(sink);
        QVERIFY(debug.open(QIODevice::ReadOnly));
        const QByteArray lines = debug.readAll();
        // The masked fields must be present first. In an empty file the next check, that the
        // password is absent, would pass without proving anything.
        QVERIFY2(lines.contains("f_pwd1_1=***") && lines.contains("f_pwd1_2=***"), lines.constData());
        QVERIFY(!lines.contains("n3w"));
        QVERIFY(account.login("u@x.com", "n3w"));
    }

    void passwordChangeWithoutStateSendsNothing() {
        WebTestService web(catalogWith({kMember}));
        QVERIFY(web.start());
        // f_uid and f_usr1 are enough to count as signed in, but f_del and the rest of the record
        // stay unset. The change is then refused before anything is sent, and the session remains.
        UserInfo held;
        held.f_uid = "7";
        held.f_usr1 = "u@x.com";
        UserSession::instance()->setAccount(held);
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        QVERIFY(!account.changeProfile("n3w"));
        QVERIFY(account.isLogedIn());
        QCOMPARE(web.service().requests().size(), 0);
    }

    // "shown" is the text that findPassword() returns and "notice" is the text handed to the
    // showNotice hook. No row has both, and the blank row has neither.
    void passwordRecovery_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("requests");
        const QString known = "u@x.com", unknown = "who@x.com";
        // An address of spaces alone counts as empty, so no request is made.
        QTest::newRow("blank") << int(QLocale::English) << "   " << "" << "" << 0;
        QTest::newRow("sent, Korean") << int(QLocale::Korean) << known
                                      << QString::fromUtf8("임시비밀번호를 메일로 전송하였습니다.") << "" << 1;
        QTest::newRow("sent, English") << int(QLocale::English) << known
                                       << "A temporary password has been sent to your email address." << "" << 1;
        QTest::newRow("sent, Chinese") << int(QLocale::Chinese) << known
                                       << QString::fromUtf8("临时密码已发送到您的电子邮件地址。") << "" << 1;
        QTest::newRow("sent, French") << int(QLocale::French) << known
                                      << QString::fromUtf8("Un mot de passe temporaire a été envoyé à votre adresse e-mail.")
                                      << "" << 1;
        QTest::newRow("unknown, Korean") << int(QLocale::Korean) << unknown
                                         << QString::fromUtf8("비밀번호찾기에 실패하였습니다.") << "" << 1;
        QTest::newRow("unknown, Chinese") << int(QLocale::Chinese) << unknown << QString::fromUtf8("查找失败的密码。")
                                          << "" << 1;
        // A language without a text of its own gets the English one.
        QTest::newRow("unknown, German") << int(QLocale::German) << unknown << "Failed to find password." << "" << 1;
        // French is the exception among the failures: the message goes to the notice hook and the
        // returned text is empty.
        QTest::newRow("unknown, French") << int(QLocale::French) << unknown << ""
                                         << "Impossible de trouver le mot de passe." << 1;
    }
    void passwordRecovery() {
        QFETCH(int, language);
        QFETCH(QString, email);
        QFETCH(QString, shown);
        QFETCH(QString, notice);
        QFETCH(int, requests);
        WebTestService web(catalogWith({kMember}));
        QVERIFY(web.start());
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        QCOMPARE(account.findPassword(email, language), shown);
        QCOMPARE(calls.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(web.service().requests().size(), requests);
    }

    void recoveryPassesOtherResultsThrough() {
        // This f_result reports neither outcome that the account puts into its own words, so it
        // comes back unchanged and without a notice, even in French, where a failure would raise
        // one.
        FixedReplyServer server("<result><row><f_result>Try later.</f_result></row></result>");
        QVERIFY(server.isListening());
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, server.root(), calls.hooks());
        QCOMPARE(account.findPassword("u@x.com", QLocale::French), QString("Try later."));
        QVERIFY(calls.notices.isEmpty());
    }

    // A request the service does not answer in time, one the user cancels, and replies that
    // cannot be read: false, with the problem in words.
    void requestsThatGetNoAnswer_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("problem");
        QTest::newRow("silent server") << "hang" << false << int(UserAccount::Problem::NoAnswer);
        // The server is just as silent as in the row above; the cancel alone must change the
        // reported problem.
        QTest::newRow("cancelled") << "hang" << true << int(UserAccount::Problem::Cancelled);
        QTest::newRow("service error") << "status:500" << false << int(UserAccount::Problem::Unreachable);
        QTest::newRow("nested reply") << "nested:307200" << false << int(UserAccount::Problem::Unreadable);
        // The reply keeps coming, so the problem is Unreadable and not NoAnswer: something other
        // than the time-out has to end the reading.
        QTest::newRow("endless reply") << "endless" << false << int(UserAccount::Problem::Unreadable);
        // The control row: with no fault set, the same steps log in and report no problem.
        QTest::newRow("answered") << "" << false << int(UserAccount::Problem::None);
    }
    void requestsThatGetNoAnswer() {
        QFETCH(QString, fault);
        QFETCH(bool, cancel);
        QFETCH(int, problem);
        WebTestService web(catalogWith({kMember}));
        QVERIFY(web.start());
        // The fault applies to member.jsp, the page that the login asks.
        if (!fault.isEmpty()) web.service().setFault("member.jsp", fault);
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        // Pins the standard time-out before the next call replaces it for this account.
        QCOMPARE(UserAccount::kTimeoutMs, 30000);
        // A short time-out where nothing comes; where a reply comes, however slowly a busy
        // machine reads it, it ends the wait.
        const bool silent = fault == "hang";
        // The silent rows wait 1000 ms, the others up to 4 * 30000 = 120000 ms.
        account.setTimeout(silent ? 1000 : 4 * UserAccount::kTimeoutMs);
        // login() does not return until the request is over, so the cancel has to come from a
        // timer that fires during the wait. At 100 ms it is well ahead of the 1000 ms time-out.
        if (cancel) QTimer::singleShot(100, &client, [&account] { account.cancelRequest(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(account.login("u@x.com", "pw"), problem == int(UserAccount::Problem::None));
        // The time-out set, not the standard one, ended the silent wait.
        if (silent) QVERIFY2(clock.elapsed() < UserAccount::kTimeoutMs / 2, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(int(account.lastProblem()), problem);
        QCOMPARE(account.problemText(QLocale::English).isEmpty(), problem == int(UserAccount::Problem::None));
        // A "%" in the text would be a placeholder such as %1 that was never filled in.
        QVERIFY(!account.problemText(QLocale::Korean).contains("%"));
    }

    // The service's own log shows passwords as the program's debug log does.
    void theServiceLogMasksPasswords() {
        WebTestService web(catalogWith({kMember}));
        QStringList logged;
        // Set before the service starts, so that the first request is logged too.
        web.service().setRequestLog([&logged](const QJsonObject& entry) {
            // Compact JSON has no spaces after the colons, which the exact search for the masked
            // f_pwd1 below relies on.
            logged << QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        });
        QVERIFY(web.start());
        DownloadFile client;
        Calls calls;
        UserAccount account(&client, web.root(), calls.hooks());
        QVERIFY(account.login("u@x.com", "pw"));
        QVERIFY(account.registerUser("v@x.com", "s3cret", "s3cret", "V", "1"));
        QCOMPARE(logged.size(), 2);
        // The search is for "=pw" because "pw" alone would match the field name f_pwd1 in every
        // line.
        for (const QString& line : logged) QVERIFY2(!line.contains("s3cret") && !line.contains("=pw"), qPrintable(line));
        // The password appears twice in an entry, in the raw query and in the decoded parameters,
        // and both have to be masked.
        QVERIFY2(logged.at(0).contains("f_pwd1=***") && logged.at(0).contains("\"f_pwd1\":\"***\""), qPrintable(logged.at(0)));
        QVERIFY(logged.at(1).contains("f_pwd1_1=***") && logged.at(1).contains("f_pwd1_2=***"));
        // What the service was sent is still what the user typed.
        QCOMPARE(web.service().requests().at(0).value("params").toObject().value("f_pwd1").toString(), QString("pw"));
    }

    void refreshConnection_data() {
        QTest::addColumn<bool>("up");
        QTest::newRow("service up") << true;
        QTest::newRow("service down") << false;
    }
    void refreshConnection() {
        QFETCH(bool, up);
        // One category gives the manager something to load when the service is up.
        const QJsonObject category{{"f_gid", "1"}, {"f_the", "00001"}, {"f_num1", "1"}, {"f_tit1", "One"}};
        WebTestService web(QJsonObject{{"categories", QJsonArray{category}}});
        QVERIFY(web.start());
        TestHome home;
        // Set before the manager is built, so the address is in place whenever it is read. The
        // closed root is one where nothing answers.
        qputenv("LUMETTO_SERVICE_ROOT", (up ? web.root() : WebTestService::closedRoot()).toUtf8());
        PstMgr mgr;
        MainPage page;
        mgr.setMainObject(&page);
        mgr.refreshConnection();
        // Calls that were queued for the page are delivered here, before the record is compared.
        QCoreApplication::processEvents();
        // The loading popup is hidden in both cases, or a failed retry would leave it standing.
        // Only success adds networkConnected, and showFailGetSongList is expected in neither.
        const QStringList expected = up ? QStringList{"showLoadingPopup", "hideLoadingPopup", "networkConnected"}
                                        : QStringList{"showLoadingPopup", "hideLoadingPopup"};
        QCOMPARE(page.calls, expected);
        QCOMPARE(mgr.netConnectionState(), up);
    }
};

// The moc file included below carries the meta-objects of both MainPage and UserAccountTest, since
// both are declared in a source file and not in a header.
QTEST_MAIN(UserAccountTest)
#include "user_account_test.moc"
