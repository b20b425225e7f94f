// SIGTERM, SIGINT and SIGHUP end the program as closing its window does. The handler only
// writes the signal's number to a socket pair; the event loop reads it and reports it, so the
// normal quit runs on the GUI thread. A second such signal ends the program at once.
#ifndef LUMETTO_SHELL_QUIT_SIGNALS_H
#define LUMETTO_SHELL_QUIT_SIGNALS_H

#include <QObject>

#include <vector>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // The signals handled.
    static const std::vector<int>& handled();
    // Those of them left ignored when the program inherits them ignored (a hang-up under nohup,
    // an interrupt in a background job).
    static bool keptIgnored(int signal);

    // One at a time: the handlers write to this object's socket pair. Made first thing, before
    // the application exists, so that a signal sent while the program starts is not its end;
    // then it lets through the signals that the program's front held back while the program
    // loaded, and one of them that came meanwhile arrives at once.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the socket pair or a handler could not be set up (the signals then end the
    // program as they do by default).
    bool installed() const { return installed_; }
    // Once the application exists: its event loops report each signal as it comes.
    void watch();
    // The first signal that came, 0 before any; the ones no event loop has seen yet count too.
    int received();

signals:
    void arrived(int signal);

private:
    void readSignal();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
    int received_ = 0;
    // The signals given a handler here.
    std::vector<int> caught_;
};

#endif
