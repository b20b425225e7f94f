// The user's quit, once asked: a close of the main window or of the start-up picture, or a quit
// signal. It lasts: every wait of the start (the windows, the engine start, a song's load) and
// the main loop look at it, whether or not an event loop ran when it came.
#ifndef LUMETTO_SHELL_QUIT_REQUEST_H
#define LUMETTO_SHELL_QUIT_REQUEST_H

#include <QObject>

class QuitRequest : public QObject {
    Q_OBJECT
public:
    explicit QuitRequest(QObject* parent = nullptr) : QObject(parent) {}
    bool asked() const { return asked_; }
    // Sets the request and ends every event loop running now; one started later looks at
    // asked() first. The first call reports it.
    void ask();

signals:
    void quitAsked();

private:
    bool asked_ = false;
};

#endif
