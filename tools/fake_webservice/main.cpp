// fake_webservice --catalog DIR [--port N] [--log FILE] [--fault PAGE=KIND]... [--sound-file NAME=PATH]...
// Serves a catalogue folder as the maker's web service on 127.0.0.1 until it is stopped.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <mutex>

#include "fake_web_service.h"

namespace {

// Returns the exit code 2, so that main can report a problem and leave in one statement.
int usage(const char* problem) {
    std::fprintf(stderr, "fake_webservice: %s\nusage: fake_webservice --catalog DIR [--port N] [--log FILE] "
                 "[--fault PAGE=KIND]... [--sound-file NAME=PATH]...\n", problem);
    return 2;
}

void writeLine(FILE* out, const QJsonObject& object) {
    // One mutex serves both streams, and stdout may itself be the log, so two calls at once cannot
    // mix their lines.
    static std::mutex mutex;
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
    // Flushed line by line, so that a program reading the pipe or the log sees an entry at once
    // and not when the buffer fills.
    std::fflush(out);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Qt's list is used instead of argv because it is already decoded to QString; the first entry,
    // the program's name, is dropped.
    QStringList args = QCoreApplication::arguments().mid(1);
    QString catalog, logPath;
    int port = 0;
    QList<QPair<QString, QString>> faults;
    QList<QPair<QString, QString>> soundFiles;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        // Each option takes exactly one value, so an option at the end of the line is an error,
        // even an unknown one.
        if (args.isEmpty()) return usage(qPrintable(option + " needs a value"));
        const QString value = args.takeFirst();
        if (option == "--catalog") {
            catalog = value;
        } else if (option == "--port") {
            bool ok = false;
            port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535) return usage("--port needs a number from 0 to 65535");
        } else if (option == "--log") {
            logPath = value;
        } else if (option == "--fault") {
            // The first "=" after which a fault kind follows: a page may name a record ("PAGE?KEY=VALUE").
            int eq = value.indexOf('=');
            while (eq > 0 && !parseFaultKind(value.mid(eq + 1)) && value.indexOf('=', eq + 1) > 0) eq = value.indexOf('=', eq + 1);
            // For "list?id=7=KIND" the first "=" leaves "7=KIND", which is no fault kind, so the
            // split moves to the next one and the page becomes "list?id=7". If no "=" fits, the
            // last one is kept and the parser's own message is shown.
            QString problem;
            if (eq <= 0 || !parseFaultKind(value.mid(eq + 1), &problem))
                return usage(qPrintable(problem.isEmpty() ? "--fault needs PAGE=KIND" : problem));
            faults.append({value.left(eq), value.mid(eq + 1)});
        } else if (option == "--sound-file") {
            const int eq = value.indexOf('=');
            // Splits at the first "=", so the path may contain more of them but the name may not;
            // an empty name is refused.
            if (eq <= 0) return usage("--sound-file needs NAME=PATH");
            soundFiles.append({value.left(eq), value.mid(eq + 1)});
        } else {
            return usage(qPrintable("unknown option " + option));
        }
    }
    if (catalog.isEmpty()) return usage("--catalog is needed");

    FILE* log = stdout;
    // Declared before the service and so destroyed after it: the request log's callback holds the
    // bare pointer, which has to stay open as long as the service can call it. stdout is not put
    // in here, so it is not closed.
    std::unique_ptr<FILE, int (*)(FILE*)> logFile(nullptr, &std::fclose);
    if (!logPath.isEmpty() && logPath != "-") {
        // Append mode keeps the entries of earlier runs.
        logFile.reset(std::fopen(QFile::encodeName(logPath).constData(), "a"));
        if (logFile == nullptr) return usage(qPrintable("cannot write " + logPath));
        log = logFile.get();
    }

    FakeWebService service(catalog);
    // The log, faults and sound files are all set before start, so the first request already meets
    // them.
    service.setRequestLog([log](const QJsonObject& entry) { writeLine(log, entry); });
    for (const auto& fault : faults) service.setFault(fault.first, fault.second);
    for (const auto& file : soundFiles) {
        QString problem;
        if (!service.addSoundFile(file.first, file.second, &problem)) return usage(qPrintable(problem));
    }
    QString error;
    if (!service.start(static_cast<quint16>(port), &error)) {
        std::fprintf(stderr, "fake_webservice: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after start has succeeded, so whoever launched the program can wait for this
    // line and take the address from it. It goes to stdout even when requests are logged to a
    // file.
    writeLine(stdout, QJsonObject{{"root", service.root()}});
    return app.exec();
}
