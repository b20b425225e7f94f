// The start-up picture shown while the main window is made. A close that lands on it is the
// user's quit, as a close of the main window is.
#ifndef LUMETTO_SHELL_START_PICTURE_H
#define LUMETTO_SHELL_START_PICTURE_H

#include <QSplashScreen>

class StartPicture : public QSplashScreen {
    Q_OBJECT
public:
    explicit StartPicture(const QPixmap& picture);
    // Set once a close has landed on the picture, also after it was hidden.
    bool closed() const { return closed_; }

signals:
    void closeTaken();

protected:
    bool event(QEvent* event) override;

private:
    bool closed_ = false;
};

#endif
