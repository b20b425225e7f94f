// The built program run under --drive on the null sound back end, offscreen or under Xvfb: a
// command line in, its answer line out, for tests that click through it as a user would. Every
// wait is bound by the program's work (its answers, its turns), not by the clock: a loaded
// machine slows a session down but does not fail it.
#ifndef LUMETTO_TESTS_DRIVE_SESSION_H
#define LUMETTO_TESTS_DRIVE_SESSION_H

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <functional>

#include <signal.h>

// One running program: a command line in, its answer line out (event lines are kept apart).
class DriveSession {
public:
    // On the offscreen platform, or with a SCREEN such as "1366x768" under Xvfb on a screen of that size,
    // there with a window manager (openbox, which frames the window with a title bar) when asked.
    DriveSession(const QString& home, const QStringList& arguments, const QMap<QString, QString>& extra = {},
                 const QString& screen = {}, bool windowManager = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMETTO_HOME", home);
        env.insert("LUMETTO_SERVICE_ROOT", "http://127.0.0.1:9/");
        env.insert("LUMETTO_MSGBOX", "reject");
        env.insert("LUMETTO_SOUND", "null");
        if (screen.isEmpty()) env.insert("QT_QPA_PLATFORM", "offscreen");
        else env.remove("QT_QPA_PLATFORM");
        env.insert("QT_QUICK_BACKEND", "software");
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList drive = QStringList{"--drive", "-"} + arguments;
        const QStringList xvfb{"-a", "-s", "-screen 0 " + screen + "x24"};
        // The program starts once the window manager has taken the screen.
        const QString managed = QStringLiteral(
            "openbox >/dev/null 2>&1 & for i in $(seq 100); do "
            "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done; "
            "exec \"$0\" \"$@\"");
        if (screen.isEmpty())
            process_.start(LUMETTO_BINARY, drive);
        else if (windowManager)
            process_.start("xvfb-run", xvfb + QStringList{"sh", "-c", managed, LUMETTO_BINARY} + drive);
        else
            process_.start("xvfb-run", xvfb + QStringList{LUMETTO_BINARY} + drive);
        process_.waitForStarted();
    }
    ~DriveSession() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("{\"quit\": 0}\n");
        process_.closeWriteChannel();
        process_.waitForFinished(-1);
    }

    QJsonObject send(const QJsonObject& command) {
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
        while (true) {
            // Until the line comes or the program has ended.
            while (!process_.canReadLine()) {
                if (!process_.waitForReadyRead(-1)) return QJsonObject{{"error", "no answer"}};
            }
            const QJsonObject line = QJsonDocument::fromJson(process_.readLine()).object();
            if (line.contains("event")) events << line;
            else if (!line.isEmpty()) return line;
        }
    }
    QJsonValue call(const QString& name, const QJsonArray& args = {}) {
        return send(QJsonObject{{"call", name}, {"args", args}}).value("result");
    }
    QJsonObject state() { return send(QJsonObject{{"state", true}}).value("result").toObject(); }
    QJsonObject set(const QString& path, const QJsonValue& value) {
        return send(QJsonObject{{"set", path}, {"value", value}});
    }
    // A left click a few pixels inside the named item, as a user's.
    QJsonObject click(const QString& item) {
        return send(QJsonObject{{"drag", item}, {"points", QJsonArray{QJsonArray{6, 6}}}});
    }
    // Runs the program's event loop in turns of kTurnMs until the condition holds; false after
    // as many turns as `ms` holds (each turn lasts at least that long, longer on a loaded machine).
    static constexpr int kTurnMs = 50;
    bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
        for (int turn = 0; !condition(); ++turn) {
            if (turn >= ms / kTurnMs) return false;
            send(QJsonObject{{"wait", kTurnMs}});
        }
        return true;
    }
    // Sends the signal to the program (run offscreen) and waits for its end: true when it ended
    // by itself with code 0, as a quit does, not by the signal's default action.
    bool endBySignal(int signal) {
        if (process_.state() != QProcess::Running || ::kill(static_cast<pid_t>(process_.processId()), signal) != 0)
            return false;
        if (!process_.waitForFinished(-1)) return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QJsonArray soundCalls(const QString& name) {
        QJsonArray named;
        for (const QJsonValue& call : send(QJsonObject{{"sq", true}}).value("result").toArray())
            if (call.toArray().at(0).toString() == name) named.append(call);
        return named;
    }

    QList<QJsonObject> events;

private:
    QProcess process_;
};

#endif
