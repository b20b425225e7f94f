// Tells once the root scene's main page is built, or failed to build. The page is built in
// steps between which the window keeps taking the window system's events (a close among them),
// so work that needs the page waits for this.
#ifndef LUMETTO_SHELL_MAIN_PAGE_WATCH_H
#define LUMETTO_SHELL_MAIN_PAGE_WATCH_H

#include <QObject>
#include <QPointer>

class MainPageWatch : public QObject {
    Q_OBJECT
public:
    // `rootScene`: the root item of main1.qml, whose Loader "mainLoader" builds the page. Without
    // one there is no page to wait for: done() comes from the event loop.
    explicit MainPageWatch(QObject* rootScene, QObject* parent = nullptr);
    bool isDone() const { return done_; }

signals:
    // Once: the page is there (or its build failed).
    void done();

private slots:
    void loaderStatusChanged();

private:
    void finish();

    QPointer<QObject> loader_;
    bool done_ = false;
};

#endif
