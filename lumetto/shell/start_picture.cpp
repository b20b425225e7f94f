/*
 * Lets the base class handle each event, then records the first close and emits closeTaken for it;
 * later closes emit nothing.
 */
#include "shell/start_picture.h"

#include <QEvent>

StartPicture::StartPicture(const QPixmap& picture) : QSplashScreen(picture) {
    setWindowTitle(QStringLiteral("Lumetto"));
}

bool StartPicture::event(QEvent* event) {
    const bool handled = QSplashScreen::event(event);
    if (event->type() == QEvent::Close && !closed_) {
        closed_ = true;
        emit closeTaken();
    }
    return handled;
}
