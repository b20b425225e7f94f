// The main window: a QML view that refuses to close while the sound library downloads, and
// remembers and reports a close it took.
#ifndef LUMETTO_SHELL_PST_VIEWER_H
#define LUMETTO_SHELL_PST_VIEWER_H

#include <QQuickView>

class PstMgr;

class Pst_Viewer : public QQuickView {
    Q_OBJECT
public:
    explicit Pst_Viewer(QWindow* parent = nullptr) : QQuickView(parent) {}
    ~Pst_Viewer() override;
    void setManager(PstMgr* manager) { manager_ = manager; }
    // Set once a close has been taken: the window is gone for good.
    bool closed() const { return closed_; }

signals:
    // The first close taken: the user's quit, whatever other windows still show.
    void closeTaken();

protected:
    bool event(QEvent* event) override;

private:
    PstMgr* manager_ = nullptr;
    bool closed_ = false;
};

#endif
