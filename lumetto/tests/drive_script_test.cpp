// Scripts driving an object and a small window line by line, answers read from standard output.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "shell/drive_script.h"
#include "sonteq_test.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// The patch covers x 40 to 99 and y 30 to 79 of the panel. Its single green pixel sits in the last
// column and row, so a crop that is off by one misses it. ticks grows only while the event loop
// runs.
const char* const kWindowQml = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    width: 320; height: 200; visible: true
    property int ticks: 0
    Timer { interval: 10; repeat: true; running: true; onTriggered: ticks++ }
    Rectangle { objectName: "panel"; anchors.fill: parent; color: "#336699"
        Text { objectName: "label"; text: "hello" }
        Rectangle { objectName: "patch"; x: 40; y: 30; width: 60; height: 50; color: "#cc3300"
            Rectangle { x: 59; y: 49; width: 1; height: 1; color: "#00ff00" }
        }
    }
}
)";

// Standard output into a file for a while.
class CapturedOutput {
public:
    // The flush comes before the switch, so text still buffered goes to the old output and not
    // into the file.
    CapturedOutput() {
        QVERIFY(file_.open());
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(file_.handle(), STDOUT_FILENO);
    }
    // Puts the old output back and returns what was written meanwhile. Call it once per object: it
    // closes the saved descriptor. The flush has to come first, or buffered text would land in the
    // restored output.
    QByteArray finish() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        // Writing through descriptor 1 moved the offset that both descriptors share, so reading
        // has to go back to the start.
        file_.seek(0);
        return file_.readAll();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// Standard input from a pipe that a thread fills with the text and then closes.
class PipedInput {
public:
    // The text is written from a thread because a pipe holds only a limited amount: a long script
    // would block the writer until someone reads, and the reader runs on the test's own thread.
    explicit PipedInput(const QByteArray& text) {
        int ends[2];
        QVERIFY(pipe(ends) == 0);
        saved_ = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        writer_ = std::thread([text, fd = ends[1]] {
            // write() may take only part of the text, so the loop goes on from what is done.
            for (qsizetype done = 0; done < text.size();) {
                const ssize_t n = write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
                if (n <= 0) break;
                done += n;
            }
            // Closing the last write end gives the reader its end of file, which is all that ends
            // a last line without a line break.
            close(fd);
        });
    }
    // The join comes first: restoring descriptor 0 earlier could close the last read end while the
    // thread still writes, and that raises SIGPIPE.
    ~PipedInput() {
        writer_.join();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

private:
    int saved_ = -1;
    std::thread writer_;
};

// Blank lines are dropped, but a line that is not JSON becomes an empty object, so stray output
// still shows in the count.
QList<QJsonObject> jsonLines(const QByteArray& text) {
    QList<QJsonObject> out;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
    return out;
}

// Defined after the test class: moc does not read raw strings inside a class.
void addScriptRows();

}  // namespace

// What the scripts call.
class Target : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE int add(int a, int b) const { return a + b; }
    Q_INVOKABLE QString describe(const QString& text, bool flag, double value) const {
        return QString("%1 %2 %3").arg(text).arg(flag ? "yes" : "no").arg(value);
    }
    Q_INVOKABLE void touch() { ++touches_; }
    Q_INVOKABLE int touches() const { return touches_; }
    // moc also registers a one-argument form for the default, which is how a script can leave
    // factor out: 2.5 gives 5, and 2.5 with 4 gives 10.
    Q_INVOKABLE double scaled(double value, double factor = 2) const { return value * factor; }
    // A script passes an item by its name, and JSON null arrives as nullptr.
    Q_INVOKABLE QString nameOf(QObject* item) const { return item == nullptr ? "none" : item->objectName(); }
    Q_INVOKABLE QColor colour() const { return QColor(0x33, 0x66, 0x99); }
    Q_INVOKABLE QVariantList list() const { return {1, "two", true}; }
    // Makes three sound calls for soundCallsSinceTheLastAsking, which expects them in this order.
    // The expected metronome entry holds five of the seven values, without the 9 and the 0 after
    // it; the score parts are logged as their count alone.
    Q_INVOKABLE void playMetronome() {
        SQ_NotifyMidiInMsg(1, 2);
        const MetronomeInfo info{1, 9, 0, 37, 100, 0, 2000};
        SQ_SetMetronomeInfo(&info);
        const ScorePartInfo parts[3] = {};
        SQ_SetScorePartInfo(parts, 3);
    }

public slots:
    // Shares the counter with touch(), so one call of each makes touches() answer 2.
    void slotPing() { ++touches_; }

signals:
    // Declared so that a script can try to call a signal, which must be refused as no operation.
    void changed();

private:
    int touches_ = 0;
};

// Each test hands a script to run() and compares the JSON lines it printed. All of them share one
// window, while each run gets a fresh Target, so counts do not carry over.
class DriveScriptTest : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application. The back end has to be chosen
    // before the first Quick window exists.
    static void initMain() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

private slots:
    void initTestCase() {
        engine_.loadData(kWindowQml);
        QCOMPARE(engine_.rootObjects().size(), 1);
        window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().first());
        QVERIFY(window_ != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void scripts_data() { addScriptRows(); }
    // Runs each row twice and compares answer by answer. An expected error need only be part of
    // the message, whereas an expected result must match the whole object, so an extra key fails.
    void scripts() {
        QFETCH(QString, script);
        QFETCH(QString, answers);
        QFETCH(int, exitCode);
        // Through a file, then through standard input; the last line has no line break.
        for (const bool fromStandardInput : {false, true}) {
            const QByteArray text = script.toUtf8();
            Target target;
            int code = -1;
            const QByteArray output = run(&target, text, fromStandardInput, &code);
            QCOMPARE(code, exitCode);
            const QList<QJsonObject> got = jsonLines(output);
            const QList<QJsonObject> wanted = jsonLines(answers.toUtf8());
            // A differing count ends the test here, which keeps the indexing below within both
            // lists.
            QCOMPARE(got.size(), wanted.size());
            for (int i = 0; i < got.size(); ++i) {
                const QJsonObject& w = wanted.at(i);
                const QJsonObject& g = got.at(i);
                if (w.contains("error")) {
                    QVERIFY2(g.value("error").toString().contains(w.value("error").toString()), output.constData());
                } else if (w.value("result") == QJsonValue("<ticks>")) {
                    // A result that is no whole number turns into -1 and fails the next check.
                    ticks_ = g.value("result").toInt(-1);
                    QVERIFY(ticks_ >= 0);
                } else if (w.value("result") == QJsonValue("<more ticks>")) {
                    QVERIFY2(g.value("result").toInt() > ticks_, output.constData());
                } else {
                    QVERIFY2(g == w, output.constData());
                }
            }
        }
    }

    void grabSavesTheWindow() {
        QTemporaryDir dir;
        const QString path = dir.filePath("window.png");
        Target target;
        int code = -1;
        const QByteArray output = run(&target, QJsonDocument(QJsonObject{{"grab", path}}).toJson(QJsonDocument::Compact), false, &code);
        QVERIFY2(jsonLines(output) == QList<QJsonObject>({QJsonObject{{"result", path}}}), output.constData());
        const QImage picture(path, "PNG");
        QCOMPARE(picture.size(), QSize(320, 200));
        // The point (300, 150) lies outside the patch and shows the panel's own colour.
        QCOMPARE(picture.pixelColor(300, 150), QColor("#336699"));
        const QByteArray failed =
            run(&target, R"({"grab": "/nonexistent-folder/x.png"})", false, &code);
        QVERIFY(jsonLines(failed).value(0).contains("error"));
    }

    void grabOfAnItemCropsToIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("patch.png");
        Target target;
        int code = -1;
        const QByteArray output =
            run(&target, QJsonDocument(QJsonObject{{"grab", path}, {"item", "patch"}}).toJson(QJsonDocument::Compact),
                false, &code);
        QVERIFY2(jsonLines(output) == QList<QJsonObject>({QJsonObject{{"result", path}}}), output.constData());
        const QImage picture(path, "PNG");
        QCOMPARE(picture.size(), QSize(60, 50));
        QCOMPARE(picture.pixelColor(0, 0), QColor("#cc3300"));
        // The last pixel of a 60 by 50 picture is (59, 49), where the green one must appear.
        QCOMPARE(picture.pixelColor(59, 49), QColor("#00ff00"));
        // Neither a name that matches no item nor a number in place of a name may fall back to the
        // whole window.
        for (const char* line : {R"({"grab": "x.png", "item": "nothing"})", R"({"grab": "x.png", "item": 3})"}) {
            const QByteArray failed = run(&target, line, false, &code);
            QVERIFY2(jsonLines(failed).value(0).contains("error"), failed.constData());
        }
    }

    void soundCallsSinceTheLastAsking() {
        // Drops calls logged by earlier tests, which would otherwise head the first answer.
        SQT_ClearLog();
        Target target;
        int code = -1;
        const QByteArray output =
            run(&target, "{\"call\": \"playMetronome\"}\n{\"sq\": true}\n{\"sq\": true}\n", false, &code);
        const QList<QJsonObject> lines = jsonLines(output);
        QCOMPARE(lines.size(), 3);
        const QJsonArray calls = lines.at(1).value("result").toArray();
        const QJsonArray expected = QJsonDocument::fromJson(R"([["SQ_NotifyMidiInMsg", 1, 2],
            ["SQ_SetMetronomeInfo", [1, 37, 100, 0, 2000]], ["SQ_SetScorePartInfo", 3]])").array();
        QCOMPARE(calls, expected);
        // Asking empties the log, so the second answer is an empty list and not the same three
        // calls.
        QCOMPARE(lines.at(2), QJsonObject({{"result", QJsonArray()}}));
    }

    void eventsPrintOnlyWhileDriven() {
        CapturedOutput capture;
        printDriveEvent({{"event", "open"}, {"url", "https://example.invalid/"}});
        setDriveEventsEnabled(true);
        printDriveEvent({{"event", "msgbox"}, {"text", "Hello"}, {"info", ""}, {"answer", "accept"}});
        setDriveEventsEnabled(false);
        printDriveEvent({{"event", "invoke"}, {"function", "showLoadingPopup"}});
        // QJsonObject keeps its keys sorted, hence "answer" first although "event" was given
        // first. The events printed before enabling and after disabling leave no trace.
        QCOMPARE(capture.finish(), QByteArray(R"({"answer":"accept","event":"msgbox","info":"","text":"Hello"})"
                                              "\n"));
    }

    void overlongLineIsSkipped() {
        Target target;
        // 3 << 20 is 3145728 characters in one line. It must yield a single error, and the line
        // after it must still be answered.
        const QByteArray script = "{\"get\": \"" + QByteArray(3 << 20, 'x') + "\"}\n{\"call\": \"add\", \"args\": [1, 1]}\n";
        for (const bool fromStandardInput : {false, true}) {
            int code = -1;
            const QList<QJsonObject> lines = jsonLines(run(&target, script, fromStandardInput, &code));
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines.at(0).value("error").toString().contains("longer than"));
            QCOMPARE(lines.at(1), QJsonObject({{"result", 2}}));
            QCOMPARE(code, 0);
        }
    }

    void missingScriptIsRefused() {
        Target target;
        DriveScript script(&target, nullptr, nullptr);
        QVERIFY(!script.open("/nonexistent-folder/script.jsonl"));
    }

private:
    // Runs one script to its end and returns what it printed. When it gives up early it returns a
    // marker that is no JSON and leaves exitCode as the caller set it, so callers start from -1.
    QByteArray run(Target* target, const QByteArray& text, bool fromStandardInput, int* exitCode) {
        QTemporaryDir dir;
        const QString path = dir.filePath("script.jsonl");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return "<no script>";
        file.write(text);
        file.close();
        // "main" stands for the window itself; other names are looked up by objectName, and an
        // unknown one gives null.
        const auto items = [this](const QString& name) -> QObject* {
            if (name == "main") return window_;
            return window_->findChild<QObject*>(name);
        };
        // Declared before the script, so it is destroyed after it and standard input stays on the
        // pipe for the script's whole life.
        std::unique_ptr<PipedInput> input;
        if (fromStandardInput) input = std::make_unique<PipedInput>(text);
        DriveScript script(target, items, window_);
        if (!script.open(fromStandardInput ? "-" : path)) return "<not opened>";
        QSignalSpy finished(&script, &DriveScript::finished);
        CapturedOutput capture;
        script.start();
        // wait() runs the event loop and counts only signals that come after it began, so finished
        // has to arrive from the loop and not from within start().
        const bool ended = finished.wait(kCeilingMs);
        // Output is restored before returning, so that the callers' own test messages do not end
        // up in the capture.
        const QByteArray output = capture.finish();
        *exitCode = ended ? finished.first().first().toInt() : -1;
        return output;
    }

    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
    // The last "<ticks>" answer, kept for the "<more ticks>" answer later in the same script.
    int ticks_ = 0;
};

namespace {

// Script lines and the answers they get; "<ticks>" rows compare growing counts.
void addScriptRows() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("exitCode");
    // Joins the lines with breaks between them and none after the last, so every row also tests a
    // last line ended by the end of input.
    const auto row = [](const char* name, std::initializer_list<const char*> script,
                        std::initializer_list<const char*> answers, int exitCode = 0) {
        QStringList s, a;
        for (const char* line : script) s << line;
        for (const char* line : answers) a << line;
        QTest::newRow(name) << s.join('\n') << a.join('\n') << exitCode;
    };
    row("call with arguments",
        {R"({"call": "add", "args": [2, 3]})", R"({"call": "describe", "args": ["x", true, 1.5]})"},
        {R"({"result": 5})", R"({"result": "x yes 1.5"})"});
    row("void call, then its effect", {R"({"call": "touch"})", R"({"call": "slotPing", "args": []})", R"({"call": "touches"})"},
        {R"({"result": null})", R"({"result": null})", R"({"result": 2})"});
    row("default argument", {R"({"call": "scaled", "args": [2.5]})", R"({"call": "scaled", "args": [2.5, 4]})"},
        {R"({"result": 5})", R"({"result": 10})"});
    row("item arguments", {R"({"call": "nameOf", "args": ["label"]})", R"({"call": "nameOf", "args": [null]})"},
        {R"({"result": "label"})", R"({"result": "none"})"});
    row("values that are not plain JSON", {R"({"call": "colour"})", R"({"call": "list"})"},
        {R"({"result": "#336699"})", R"({"result": [1, "two", true]})"});
    // Arguments are not converted: "1" and 1.5 are both refused for an int. The closing add shows
    // that errors do not stop the script.
    row("calls that do not fit",
        {R"({"call": "nope"})", R"({"call": "add", "args": [1]})", R"({"call": "add", "args": ["1", 2]})",
         R"({"call": "add", "args": [1.5, 2]})", R"({"call": "changed"})", R"({"call": "add", "args": 3})",
         R"({"call": "add", "args": [2, 2]})"},
        {R"({"error": "no operation nope"})", R"({"error": "add takes 2 arguments"})",
         R"({"error": "add argument 1: a whole number"})", R"({"error": "add argument 1: a whole number"})",
         R"({"error": "no operation changed"})", R"({"error": "args is a list"})", R"({"result": 4})"});
    row("properties", {R"({"get": "main.width"})", R"({"get": "label.text"})", R"({"get": "panel.color"})"},
        {R"({"result": 320})", R"({"result": "hello"})", R"({"result": "#336699"})"});
    row("missing properties",
        {R"({"get": "main.nope"})", R"({"get": "ghost.width"})", R"({"get": "main"})", R"({"get": 3})"},
        {R"({"error": "main has no property nope"})", R"({"error": "no item ghost"})",
         R"({"error": "ITEM.PROPERTY"})", R"({"error": "ITEM.PROPERTY"})"});
    // The timer fires every 10 ms, so a wait of 300 leaves room for about 30 ticks; a wait that
    // blocked the loop would leave the count unchanged.
    row("wait runs the loop", {R"({"get": "main.ticks"})", R"({"wait": 300})", R"({"get": "main.ticks"})"},
        {R"({"result": "<ticks>"})", R"({"result": null})", R"({"result": "<more ticks>"})"});
    // Seven lines get six answers, since the empty one is passed over in silence.
    row("lines that are no command",
        {"not json", "[1, 2]", R"({"frob": 1})", R"({"call": "touches", "get": "main.width"})",
         R"({"wait": -5})", "", R"({"call": "add", "args": [1, 1]})"},
        {R"({"error": "not JSON"})", R"({"error": "a command is a JSON object"})",
         R"({"error": "unknown command frob"})", R"({"error": "one command a line"})",
         R"({"error": "wait needs milliseconds"})", R"({"result": 2})"});
    // The touch after quit gets no answer, and the 3 comes back as the exit code.
    row("quit ends the script", {R"({"quit": 3})", R"({"call": "touch"})"}, {R"({"result": null})"}, 3);
}

}  // namespace

QTEST_MAIN(DriveScriptTest)
#include "drive_script_test.moc"
